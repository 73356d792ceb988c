#include "accounts/SignInThrottle.h"

#include <algorithm>

namespace server::accounts {

std::int64_t SignInThrottle::LockedFor(std::string_view mobile) {
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  auto row = m_db.Prepare("SELECT locked_until FROM sign_in_failures WHERE mobile = ?1");
  row.BindAll(std::string(mobile));
  if (!row.Step()) {
    return 0;
  }
  return std::max<std::int64_t>(0, row.Int(0) - now);
}

int SignInThrottle::Fail(std::string_view mobile) {
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  store::Transaction transaction(m_db);
  int failures = 0;
  {
    auto row = m_db.Prepare("SELECT failures, last_failure_at FROM sign_in_failures WHERE mobile = ?1");
    row.BindAll(std::string(mobile));
    if (row.Step() && row.Int(1) > now - kLockSeconds) {
      failures = static_cast<int>(row.Int(0));
    }
  }
  failures = failures >= kMaxFailures ? 1 : failures + 1;
  const std::int64_t lockedUntil = failures >= kMaxFailures ? now + kLockSeconds : 0;
  m_db.Prepare(
          "INSERT INTO sign_in_failures(mobile, failures, last_failure_at, locked_until) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(mobile) DO UPDATE SET failures = ?2, last_failure_at = ?3, locked_until = ?4")
      .BindAll(std::string(mobile), failures, now, lockedUntil)
      .Run();
  // Entries of ids nobody has tried for a while are of no use any more.
  m_db.Prepare("DELETE FROM sign_in_failures WHERE last_failure_at <= ?1 AND locked_until <= ?2")
      .BindAll(now - kLockSeconds, now)
      .Run();
  transaction.Commit();
  return kMaxFailures - failures;
}

void SignInThrottle::Succeed(std::string_view mobile) {
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM sign_in_failures WHERE mobile = ?1").BindAll(std::string(mobile)).Run();
}

}  // namespace server::accounts
