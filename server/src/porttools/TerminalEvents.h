#pragma once

#include "store/Database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server::porttools {

// What a container terminal reports about a container arrives as events, each setting some
// fields of the container's record there (gate-in, release, loading, departure ...). The record
// a query answers is every event of the container applied in the order they were recorded.

class TerminalEventError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fields a terminal record may carry, by the names the terminal query answers with.
bool IsTerminalField(std::string_view name);

// Records one event; the caller holds the database lock. Refuses (TerminalEventError) a number
// that fails the check digit, a field outside the record and an event without fields.
void AddTerminalEvent(store::Database& db, const std::string& containerNo,
                      const std::map<std::string, std::string>& fields, std::int64_t now);

// The container's record, its number always included; nullopt when no terminal reported it.
// The caller holds the database lock.
std::optional<nlohmann::json> TerminalRecord(store::Database& db, const std::string& containerNo);

struct TerminalContainer {
  std::string containerNo;
  std::int64_t events = 0;
  std::int64_t lastRecordedAt = 0;
};

// Every container with events, by number. The caller holds the database lock.
std::vector<TerminalContainer> TerminalContainers(store::Database& db);

}  // namespace server::porttools
