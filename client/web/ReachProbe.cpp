/*
 * Hands out waits of 1000, 2000, 4000, 8000, then 10000 ms until Reset.
 */
#include "ReachProbe.h"

#include <algorithm>

namespace drayko::client {

unsigned ReachProbe::NextDelayMs() {
  const unsigned delay = m_next;
  m_next = std::min(m_next * 2, kLongestProbeMs);
  return delay;
}

}  // namespace drayko::client
