#pragma once

#include "base/Clock.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server::accounts {

// The brake on guessing passwords. An attempt is counted before its password is checked, in one
// transaction with the look at the lock, so guesses sent in parallel are counted like guesses
// sent one after another. Counts are kept per login id and client address and per login id from
// all addresses together (known ids or not, so that the answer tells nothing about which ids
// exist). A count that reaches its limit locks until kLockSeconds after its last attempt; refused
// attempts are not counted, so they neither extend nor lift a lock. Counts are forgotten
// kLockSeconds after their last attempt; a right password clears its address' count.
class SignInThrottle {
 public:
  // Five tries for one id from one address: the owner's own typing mistakes lock as before.
  static constexpr int kAttemptsPerAddress = 5;
  // Twenty for one id from all addresses together: a stranger needs four addresses' worth of
  // guesses to lock the owner out elsewhere, and no number of addresses buys more than twenty
  // guesses per id in kLockSeconds.
  static constexpr int kAttemptsPerMobile = 20;
  static constexpr std::int64_t kLockSeconds = 15 * 60;

  struct Attempt {
    bool admitted = false;
    // Refused: seconds the lock still holds. Admitted: 0.
    std::int64_t lockedFor = 0;
    // Admitted: tries left after this one before a lock (0: this was the last).
    int left = 0;
  };

  SignInThrottle(store::Database& db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  // Counts an attempt of the id from the address, or refuses it while a lock holds.
  Attempt Begin(std::string_view mobile, std::string_view address);
  // The admitted attempt's password was right: the address' count no longer counts, here or in
  // the id's count from all addresses.
  void Succeed(std::string_view mobile, std::string_view address);
  // The admitted attempt was never checked (the server was too busy): it is taken back.
  void Withdraw(std::string_view mobile, std::string_view address);

 private:
  store::Database& m_db;
  Clock m_clock;
};

}  // namespace server::accounts
