#pragma once

#include "base/Clock.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server::signup {

// The brake on the recovery form's lookup, which tells whether a number has an account: counted
// per client address (an IPv6 address with the rest of its /64) and per number, each within a
// window of kWindowSeconds from its first lookup, as sign-in counts its attempts. Kept in memory,
// with at most kMaxKept counts of each kind; when that many are running, further lookups wait
// for the oldest to end.
class LookupThrottle {
 public:
  // A user who forgot a password looks up their number a few times, not dozens.
  static constexpr int kPerAddress = 10;
  static constexpr int kPerMobile = 5;
  static constexpr std::int64_t kWindowSeconds = 15 * 60;
  static constexpr std::size_t kMaxKept = 100'000;

  explicit LookupThrottle(base::Clock clock) : m_clock(std::move(clock)) {}

  // Counts a lookup of the number from the address; false when either has had its share.
  bool Admit(std::string_view mobile, std::string_view address);

 private:
  struct Count {
    std::int64_t since = 0;
    int lookups = 0;
  };
  using Counts = std::unordered_map<std::string, Count>;

  // The key's count within its window, made when there is room; null when there is none.
  Count* Current(Counts& counts, const std::string& key, std::int64_t now);

  base::Clock m_clock;
  std::mutex m_mutex;
  Counts m_addresses;
  Counts m_mobiles;
};

}  // namespace server::signup
