/*
 * Runs threads against a gate to show that only its number of running holders get in, that later
 * callers wait up to its second number, and that the next one is refused with an exception.
 */
#include "accounts/HashingGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using server::accounts::HashingBusy;
using server::accounts::HashingGate;

void AwaitWaiting(const HashingGate& gate, std::size_t count) {
  while (gate.Waiting() != count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(HashingGate, BeyondTheRunningAndWaitingPlacesTheAnswerIsBusy) {
  HashingGate gate(1, 1);
  std::optional<HashingGate::Pass> first(gate.Enter());
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    const auto pass = gate.Enter();
    entered = true;
  });
  // The thread must be queued first, or the next call would take the one waiting place itself
  // instead of throwing.
  AwaitWaiting(gate, 1);
  EXPECT_THROW(gate.Enter(), HashingBusy);
  EXPECT_FALSE(entered.load());
  first.reset();
  waiter.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(gate.Waiting(), 0u);
  const auto again = gate.Enter();  // every place was given back
}

TEST(HashingGate, NoMoreRunAtOnceThanItsRunningPlaces) {
  HashingGate gate(2, 64);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      const auto pass = gate.Enter();
      const int now = ++running;
      int seen = most.load();
      // A failed exchange reloads seen, so the loop ends once most is at least now.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      --running;
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), 2);
}

}  // namespace
