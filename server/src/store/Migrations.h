#pragma once

#include "store/Database.h"

namespace server::store {

// Brings the schema up to date with the numbered scripts of server/migrations. The schema
// version is SQLite's user_version; each script runs in its own transaction.
// Returns the version reached.
int Migrate(Database& db);

}  // namespace server::store
