#include "TempFolder.h"
#include "accounts/SignInThrottle.h"
#include "store/Database.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::accounts::SignInThrottle;

constexpr const char* kMobile = "13800138000";
constexpr const char* kOwner = "10.0.0.1";

class Throttle : public ::testing::Test {
 protected:
  Throttle() : m_db(m_folder.Path() / "platform.db") { server::store::Migrate(m_db); }

  // Makes the attempts from the address and returns what each one was told: the tries left, or
  // -1 for a refusal.
  std::vector<int> Try(const std::string& address, int attempts, const char* mobile = kMobile) {
    std::vector<int> told;
    for (int i = 0; i < attempts; ++i) {
      const auto attempt = m_throttle.Begin(mobile, address);
      told.push_back(attempt.admitted ? attempt.left : -1);
    }
    return told;
  }

  std::int64_t LockedFor(const std::string& address, const char* mobile = kMobile) {
    const auto attempt = m_throttle.Begin(mobile, address);
    EXPECT_FALSE(attempt.admitted) << address;
    return attempt.lockedFor;
  }

  logintest::TempFolder m_folder;
  server::store::Database m_db;
  std::atomic<std::int64_t> m_now{1'800'000'000};
  SignInThrottle m_throttle{m_db, [this] { return m_now.load(); }};
};

TEST_F(Throttle, FiveAttemptsLockTheIdForTheirAddressOnly) {
  EXPECT_EQ(Try(kOwner, 6), (std::vector<int>{4, 3, 2, 1, 0, -1}));
  EXPECT_EQ(LockedFor(kOwner), SignInThrottle::kLockSeconds);
  // Another address is held up only by what all addresses together have used (5 of 20).
  EXPECT_EQ(Try("10.0.0.2", 1), std::vector<int>{4});
  EXPECT_EQ(Try(kOwner, 1, "13900139000"), std::vector<int>{4});
}

TEST_F(Throttle, RefusedAttemptsNeitherExtendNorLiftTheLock) {
  Try(kOwner, 5);
  m_now += 600;
  EXPECT_EQ(LockedFor(kOwner), 300);
  m_now += 299;
  EXPECT_EQ(LockedFor(kOwner), 1);
  m_now += 1;
  EXPECT_EQ(Try(kOwner, 1), std::vector<int>{4});  // forgotten once the lock ran out
}

TEST_F(Throttle, TwentyAttemptsFromAllAddressesLockTheIdEverywhere) {
  const std::vector<int> expected[] = {{4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}};
  for (int stranger = 0; stranger < 4; ++stranger) {
    m_now += 60;
    EXPECT_EQ(Try("192.0.2." + std::to_string(stranger), 5), expected[stranger]) << stranger;
  }
  EXPECT_EQ(LockedFor(kOwner), SignInThrottle::kLockSeconds);
  EXPECT_EQ(LockedFor("198.51.100.7"), SignInThrottle::kLockSeconds);
  EXPECT_EQ(Try(kOwner, 1, "13900139000"), std::vector<int>{4});
  m_now += SignInThrottle::kLockSeconds;
  EXPECT_EQ(Try(kOwner, 1), std::vector<int>{4});
}

TEST_F(Throttle, FewerTriesAreLeftWhenAllAddressesHaveUsedMore) {
  for (int stranger = 0; stranger < 3; ++stranger) {
    Try("192.0.2." + std::to_string(stranger), 5);
  }
  Try("192.0.2.3", 3);
  // 18 of 20 used: the owner's own count would leave 4.
  EXPECT_EQ(Try(kOwner, 3), (std::vector<int>{1, 0, -1}));
}

TEST_F(Throttle, ARightPasswordClearsItsAddressInBothCounts) {
  Try("192.0.2.1", 4);
  Try(kOwner, 4);
  m_throttle.Succeed(kMobile, kOwner);
  EXPECT_EQ(Try(kOwner, 1), std::vector<int>{4});
  // The stranger's four still count, the owner's are gone from the count of all addresses: with
  // the owner's last one, 5 of 20 are used, so three more strangers use the rest in full.
  for (int stranger = 2; stranger < 5; ++stranger) {
    EXPECT_EQ(Try("192.0.2." + std::to_string(stranger), 5), (std::vector<int>{4, 3, 2, 1, 0})) << stranger;
  }
  EXPECT_EQ(LockedFor(kOwner), SignInThrottle::kLockSeconds);
}

TEST_F(Throttle, AWithdrawnAttemptIsNotCounted) {
  Try(kOwner, 4);
  m_throttle.Withdraw(kMobile, kOwner);
  EXPECT_EQ(Try(kOwner, 2), (std::vector<int>{1, 0}));
}

TEST_F(Throttle, AttemptsBeingCheckedAreNotWrongOnes) {
  std::vector<SignInThrottle::Attempt> checking;
  for (int i = 0; i < SignInThrottle::kAttemptsPerAddress; ++i) {
    checking.push_back(m_throttle.Begin(kMobile, kOwner));
    ASSERT_TRUE(checking.back().admitted) << i;
  }
  // Every try left is being checked: further attempts wait for them, told the server is busy.
  const auto sixth = m_throttle.Begin(kMobile, kOwner);
  EXPECT_FALSE(sixth.admitted);
  EXPECT_TRUE(sixth.busy);
  EXPECT_EQ(sixth.lockedFor, 0);
  // All of them turn out right: nothing was wrong, nothing locks.
  for (auto& attempt : checking) {
    m_throttle.Succeed(kMobile, kOwner);
    attempt = {};
  }
  EXPECT_EQ(Try(kOwner, 1), std::vector<int>{4});
  // Attempts that end unchecked by Succeed or Withdraw were wrong ones, and lock.
  Try(kOwner, 4);
  const auto locked = m_throttle.Begin(kMobile, kOwner);
  EXPECT_FALSE(locked.busy);
  EXPECT_EQ(locked.lockedFor, SignInThrottle::kLockSeconds);
}

TEST_F(Throttle, ParallelAttemptsAreCountedBeforeAnyOfThemIsChecked) {
  std::atomic<int> admitted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 200; ++i) {
    threads.emplace_back([&] {
      if (m_throttle.Begin(kMobile, kOwner).admitted) {
        ++admitted;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(admitted.load(), SignInThrottle::kAttemptsPerAddress);
  EXPECT_EQ(LockedFor(kOwner), SignInThrottle::kLockSeconds);
}

}  // namespace
