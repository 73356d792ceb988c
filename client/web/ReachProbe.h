// How often the client asks whether the platform answers again while it does not: soon after
// the first failure, then at doubling intervals up to a ceiling, so a long outage costs one
// small request every few seconds and a short one is noticed at once.
#pragma once

namespace drayko::client {

inline constexpr unsigned kFirstProbeMs = 1000;
inline constexpr unsigned kLongestProbeMs = 10000;

class ReachProbe {
 public:
  // The wait before the next probe; each call doubles the following one up to the ceiling.
  unsigned NextDelayMs();
  // The platform answered, or the user asked to try now: the next wait is the first one again.
  void Reset() { m_next = kFirstProbeMs; }

 private:
  unsigned m_next = kFirstProbeMs;
};

}  // namespace drayko::client
