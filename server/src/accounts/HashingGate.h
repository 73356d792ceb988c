#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>

namespace server::accounts {

// Refused because as many hashes as allowed are running and as many callers as allowed wait.
class HashingBusy : public std::runtime_error {
 public:
  HashingBusy() : std::runtime_error("password hashing is busy") {}
};

// Bounds the password hashes that run at once. Each takes 64 MiB and a core's worth of work for a
// moment, so more of them at once than there are cores only adds memory and makes every one
// slower; a few callers more may wait their turn, anyone beyond them is told the server is busy.
class HashingGate {
 public:
  // Holds one of the running places until destroyed.
  class Pass {
   public:
    explicit Pass(HashingGate& gate) : m_gate(&gate) {}
    Pass(Pass&& other) noexcept : m_gate(other.m_gate) { other.m_gate = nullptr; }
    Pass& operator=(Pass&&) = delete;
    ~Pass();

   private:
    HashingGate* m_gate;
  };

  HashingGate(std::size_t running, std::size_t waiting) : m_maxRunning(running), m_maxWaiting(waiting) {}

  // The process' gate: as many running places as cores, four waiting places per running one.
  static HashingGate& Shared();

  // Waits for a running place; throws HashingBusy when all waiting places are taken.
  Pass Enter();

  std::size_t MaxRunning() const { return m_maxRunning; }
  std::size_t MaxWaiting() const { return m_maxWaiting; }
  std::size_t Waiting() const;

 private:
  void Leave();

  const std::size_t m_maxRunning;
  const std::size_t m_maxWaiting;
  mutable std::mutex m_mutex;
  std::condition_variable m_free;
  std::size_t m_running = 0;
  std::size_t m_waiting = 0;
};

}  // namespace server::accounts
