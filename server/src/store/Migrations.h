#pragma once

#include "store/Database.h"

#include <limits>

namespace server::store {

// Brings the schema up to date with the numbered scripts of server/migrations, or only up to the
// script numbered upTo (a store as an older server left it). The schema version is SQLite's
// user_version; each script runs in its own transaction. Returns the version reached.
int Migrate(Database& db, int upTo = std::numeric_limits<int>::max());

}  // namespace server::store
