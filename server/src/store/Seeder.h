#pragma once

#include "store/Database.h"

#include <string>
#include <vector>

namespace server::store {

// Loads the reference data of server/seed into an empty store. Each set (regions, terminals,
// options, world ports) is loaded once; its name is then kept in seed_sets, so a restart or an
// operator's later edits are never overwritten. Returns the names of the sets loaded now.
std::vector<std::string> Seed(Database& db, std::int64_t now);

}  // namespace server::store
