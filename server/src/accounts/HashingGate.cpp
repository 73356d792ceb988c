#include "accounts/HashingGate.h"

#include "base/Cores.h"

namespace server::accounts {

HashingGate::Pass::~Pass() {
  // A moved-from Pass holds null, so a place is given back once.
  if (m_gate != nullptr) {
    m_gate->Leave();
  }
}

HashingGate& HashingGate::Shared() {
  static const std::size_t cores = base::UsableCores();
  static HashingGate gate(cores, 4 * cores);
  return gate;
}

HashingGate::Pass HashingGate::Enter() {
  std::unique_lock lock(m_mutex);
  if (m_running >= m_maxRunning) {
    if (m_waiting >= m_maxWaiting) {
      throw HashingBusy();
    }
    ++m_waiting;
    // The condition is tested again on waking, since a newcomer may have taken the place first.
    m_free.wait(lock, [this] { return m_running < m_maxRunning; });
    --m_waiting;
  }
  ++m_running;
  return Pass(*this);
}

std::size_t HashingGate::Waiting() const {
  const std::lock_guard lock(m_mutex);
  return m_waiting;
}

void HashingGate::Leave() {
  {
    const std::lock_guard lock(m_mutex);
    --m_running;
  }
  m_free.notify_one();
}

}  // namespace server::accounts
