/*
 * Applies the embedded SQL scripts in the order of the numbers in their names. Migrate collects
 * and checks the names first, then holds the store's lock while it reads the stored version and
 * runs the scripts above it.
 */
#include "store/Migrations.h"

#include "store/EmbeddedFiles.h"

#include <charconv>
#include <map>
#include <string>

namespace server::store {

namespace {

constexpr std::string_view kFolder = "migrations/";

// "migrations/0002_reference_data.sql" → 2
int VersionOf(std::string_view name) {
  name.remove_prefix(kFolder.size());
  int version = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), version);
  if (error != std::errc() || end == name.data() || *end != '_') {
    throw DatabaseError("migration without a number: " + std::string(name));
  }
  return version;
}

int CurrentVersion(Database& db) {
  auto statement = db.Prepare("PRAGMA user_version");
  statement.Step();
  return static_cast<int>(statement.Int(0));
}

}  // namespace

int Migrate(Database& db, int upTo) {
  // The map sorts by number, and a shared number is refused before any script has run.
  std::map<int, std::string_view> scripts;
  for (const auto name : EmbeddedFileNames(kFolder)) {
    if (!scripts.emplace(VersionOf(name), name).second) {
      throw DatabaseError("two migrations share a number: " + std::string(name));
    }
  }
  const auto lock = db.Lock();
  int version = CurrentVersion(db);
  for (const auto& [number, name] : scripts) {
    // At version 3 with upTo 5, only 4 and 5 run.
    if (number <= version || number > upTo) {
      continue;
    }
    // Script and version number commit together, so a failing script leaves the version at the
    // last finished one and a later call resumes there.
    Transaction transaction(db);
    db.Execute(*EmbeddedFile(name));
    // The number comes from our own file name, not from outside input.
    db.Execute("PRAGMA user_version=" + std::to_string(number));
    transaction.Commit();
    version = number;
  }
  return version;
}

}  // namespace server::store
