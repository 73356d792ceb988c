#pragma once

#include "app/Clock.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server::accounts {

// The brake on guessing passwords: after kMaxFailures wrong passwords in a row for one login id
// (known or not, so that the answer tells nothing about which ids exist) the id is locked for
// kLockSeconds. Failures older than kLockSeconds are forgotten; a right password clears them.
class SignInThrottle {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr std::int64_t kLockSeconds = 15 * 60;

  SignInThrottle(store::Database& db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  // Seconds the id stays locked, 0 when it may try.
  std::int64_t LockedFor(std::string_view mobile);
  // Counts a wrong password; returns the attempts left before the lock (0: now locked).
  int Fail(std::string_view mobile);
  void Succeed(std::string_view mobile);

 private:
  store::Database& m_db;
  Clock m_clock;
};

}  // namespace server::accounts
