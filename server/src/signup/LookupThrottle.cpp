/*
 * Admits or refuses a lookup by two counts, one for the address group and one for the number,
 * under one mutex. Admit gets both from Current, which restarts an ended window or finds room for
 * a new key, and raises them only when both are below their limits, so a refused lookup uses up
 * neither share.
 */
#include "signup/LookupThrottle.h"

#include "http/AddressGroup.h"

#include <iterator>

namespace server::signup {

LookupThrottle::Count* LookupThrottle::Current(Counts& counts, const std::string& key, std::int64_t now) {
  auto found = counts.find(key);
  // With a window of 900 seconds, a count begun at 1000 starts afresh from 1900 on.
  if (found != counts.end() && found->second.since <= now - kWindowSeconds) {
    found->second = Count{now, 0};
  }
  if (found == counts.end()) {
    if (counts.size() >= kMaxKept) {
      for (auto it = counts.begin(); it != counts.end();) {
        it = it->second.since <= now - kWindowSeconds ? counts.erase(it) : std::next(it);
      }
      if (counts.size() >= kMaxKept) {
        return nullptr;
      }
    }
    found = counts.emplace(key, Count{now, 0}).first;
  }
  return &found->second;
}

bool LookupThrottle::Admit(std::string_view mobile, std::string_view address) {
  const auto now = m_clock();
  const std::lock_guard lock(m_mutex);
  auto* fromAddress = Current(m_addresses, http::AddressGroup(address), now);
  auto* ofMobile = Current(m_mobiles, std::string(mobile), now);
  if (fromAddress == nullptr || ofMobile == nullptr || fromAddress->lookups >= kPerAddress ||
      ofMobile->lookups >= kPerMobile) {
    return false;
  }
  ++fromAddress->lookups;
  ++ofMobile->lookups;
  return true;
}

}  // namespace server::signup
