#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace server::base {

// Seconds since the epoch. Stores take the clock as a function so tests can move time.
using Clock = std::function<std::int64_t()>;

// The platform runs on China Standard Time, without summer time: order numbers and the dates
// lists show and filter by are its local dates.
inline constexpr std::int64_t kPlatformUtcOffset = 8 * 3600;

inline std::int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace server::base
