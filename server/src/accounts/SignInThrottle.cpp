/*
 * Keeps two kinds of counts for each id: attempts in the database, and attempts still being
 * checked in process memory. Begin raises both and decides from their difference whether wrong
 * attempts have reached a limit. Succeed and Withdraw correct the database, while the InFlight
 * object lowers the memory count when it is destroyed. The outcome therefore has to be recorded
 * before that object goes.
 */
#include "accounts/SignInThrottle.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace server::accounts {

namespace {

// The count of all addresses together is kept under this address, which no client has.
constexpr std::string_view kAllAddresses = "*";

// Attempts being checked, per id and address and per id from all addresses, of every throttle of
// the process (the sign-in and the password change count into the same store).
class InFlightCounts {
 public:
  void Add(std::string_view mobile, std::string_view address, int step) {
    const std::lock_guard lock(m_mutex);
    for (const auto where : {address, kAllAddresses}) {
      const auto key = std::make_pair(std::string(mobile), std::string(where));
      // A count that falls to zero is erased, so the map holds only ids with a check under way.
      if ((m_counts[key] += step) <= 0) {
        m_counts.erase(key);
      }
    }
  }

  int Of(std::string_view mobile, std::string_view address) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_counts.find(std::make_pair(std::string(mobile), std::string(address)));
    return found == m_counts.end() ? 0 : found->second;
  }

 private:
  mutable std::mutex m_mutex;
  std::map<std::pair<std::string, std::string>, int> m_counts;
};

InFlightCounts& Checking() {
  static InFlightCounts counts;
  return counts;
}

struct Count {
  int attempts = 0;
  std::int64_t lastAttemptAt = 0;
};

Count Read(store::Database& db, std::string_view mobile, std::string_view address) {
  auto row = db.Prepare("SELECT attempts, last_attempt_at FROM sign_in_attempts WHERE mobile = ?1 AND address = ?2");
  row.BindAll(mobile, address);
  if (!row.Step()) {
    return {};
  }
  return {static_cast<int>(row.Int(0)), row.Int(1)};
}

// Attempts still being checked are taken off first, since they may yet prove right. With 5
// counted, 2 in flight and a limit of 5, only 3 are known wrong and nothing locks; once both fail,
// the lock runs 900 seconds from the last attempt.
std::int64_t LockedFor(const Count& count, int inFlight, int limit, std::int64_t now) {
  return count.attempts - inFlight >= limit
             ? std::max<std::int64_t>(0, count.lastAttemptAt + SignInThrottle::kLockSeconds - now)
             : 0;
}

void Add(store::Database& db, std::string_view mobile, std::string_view address, int attempts, std::int64_t now) {
  db.Prepare(
        "INSERT INTO sign_in_attempts(mobile, address, attempts, last_attempt_at) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT(mobile, address) DO UPDATE SET attempts = attempts + ?3, last_attempt_at = ?4")
      .BindAll(mobile, address, attempts, now)
      .Run();
}

// An UPDATE alone, so a row already deleted is not brought back, and MAX keeps a count from going
// below zero.
void Subtract(store::Database& db, std::string_view mobile, std::string_view address, int attempts) {
  db.Prepare(
        "UPDATE sign_in_attempts SET attempts = MAX(0, attempts - ?3) WHERE mobile = ?1 AND address = ?2")
      .BindAll(mobile, address, attempts)
      .Run();
}

}  // namespace

SignInThrottle::Attempt SignInThrottle::Begin(std::string_view mobile, std::string_view address) {
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  store::Transaction transaction(m_db);
  // Counts of ids nobody has tried for a while are of no use any more.
  m_db.Prepare("DELETE FROM sign_in_attempts WHERE last_attempt_at <= ?1").BindAll(now - kLockSeconds).Run();
  const auto fromAddress = Read(m_db, mobile, address);
  const auto fromAll = Read(m_db, mobile, kAllAddresses);
  const int checkingFromAddress = Checking().Of(mobile, address);
  const int checkingFromAll = Checking().Of(mobile, kAllAddresses);
  const auto lockedFor = std::max(LockedFor(fromAddress, checkingFromAddress, kAttemptsPerAddress, now),
                                  LockedFor(fromAll, checkingFromAll, kAttemptsPerMobile, now));
  // The tries left once this one is counted, by whichever limit is nearer: 2 attempts from the
  // address and 18 from all give min(5 - 2 - 1, 20 - 18 - 1) = 1. Below zero, not even this
  // attempt fits.
  const int left =
      std::min(kAttemptsPerAddress - fromAddress.attempts - 1, kAttemptsPerMobile - fromAll.attempts - 1);
  // No tries left without a lock means that some are still being checked, which is reported as
  // busy. The commit keeps the deletion of old counts although the attempt is refused.
  if (lockedFor > 0 || left < 0) {
    transaction.Commit();
    return {false, lockedFor == 0, lockedFor, 0, {}};
  }
  Add(m_db, mobile, address, 1, now);
  Add(m_db, mobile, kAllAddresses, 1, now);
  transaction.Commit();
  // The InFlight is built before the local database lock is released. Otherwise another Begin
  // could see the new attempt in the database but not in flight, and take it for a wrong one.
  return {true, false, 0, left, InFlight(mobile, address)};
}

SignInThrottle::InFlight::InFlight(std::string_view mobile, std::string_view address)
    : m_mobile(mobile), m_address(address), m_held(true) {
  Checking().Add(m_mobile, m_address, 1);
}

SignInThrottle::InFlight::~InFlight() { Release(); }

// The source's m_held becomes false, so the place is given up once, by the object that now holds
// it.
SignInThrottle::InFlight::InFlight(InFlight&& other) noexcept
    : m_mobile(std::move(other.m_mobile)), m_address(std::move(other.m_address)), m_held(std::exchange(other.m_held, false)) {}

SignInThrottle::InFlight& SignInThrottle::InFlight::operator=(InFlight&& other) noexcept {
  if (this != &other) {
    Release();
    m_mobile = std::move(other.m_mobile);
    m_address = std::move(other.m_address);
    m_held = std::exchange(other.m_held, false);
  }
  return *this;
}

void SignInThrottle::InFlight::Release() {
  if (std::exchange(m_held, false)) {
    Checking().Add(m_mobile, m_address, -1);
  }
}

// The address' whole count, this attempt included, also leaves the id's total: with 3 from here
// and 7 in all, 4 from other addresses remain. It must be read before its row is deleted.
void SignInThrottle::Succeed(std::string_view mobile, std::string_view address) {
  const auto lock = m_db.Lock();
  store::Transaction transaction(m_db);
  const auto fromAddress = Read(m_db, mobile, address);
  Subtract(m_db, mobile, kAllAddresses, fromAddress.attempts);
  m_db.Prepare("DELETE FROM sign_in_attempts WHERE mobile = ?1 AND address = ?2").BindAll(mobile, address).Run();
  transaction.Commit();
}

void SignInThrottle::Withdraw(std::string_view mobile, std::string_view address) {
  const auto lock = m_db.Lock();
  store::Transaction transaction(m_db);
  Subtract(m_db, mobile, address, 1);
  Subtract(m_db, mobile, kAllAddresses, 1);
  transaction.Commit();
}

}  // namespace server::accounts
