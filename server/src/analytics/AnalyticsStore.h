#pragma once

#include "store/Database.h"

#include <cstdint>
#include <string>

namespace server::analytics {

// One click event of the page's tracking frame.
struct Event {
  std::string token;
  std::string category;
  std::string action;
  std::string label;
  std::string value;
};

// Anyone can send events without signing in, so the store keeps them bounded: at most
// kEventsPerClientHour from one client address in any hour (a busy user clicks far fewer tracked
// elements), and nothing older than kRetentionSeconds.
inline constexpr std::int64_t kEventsPerClientHour = 600;
inline constexpr std::int64_t kRetentionSeconds = 90 * 24 * 3600;

// Stores the event of this client address unless the client has used its share of the last hour;
// drops the events past the retention period. Returns whether the event was stored.
bool RecordEvent(store::Database& db, const Event& event, const std::string& client, std::int64_t now);

}  // namespace server::analytics
