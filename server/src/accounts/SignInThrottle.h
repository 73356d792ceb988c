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
//
// An attempt whose password is still being checked is counted too, so that no more guesses are
// in flight than tries are left; but it is not yet a wrong one. Only attempts known to be wrong
// (or left unfinished by a server that stopped) lock; an attempt refused because the tries left
// are all in flight is told the server is busy.
class SignInThrottle {
 public:
  // Five tries for one id from one address: the owner's own typing mistakes lock as before.
  static constexpr int kAttemptsPerAddress = 5;
  // Twenty for one id from all addresses together: a stranger needs four addresses' worth of
  // guesses to lock the owner out elsewhere, and no number of addresses buys more than twenty
  // guesses per id in kLockSeconds.
  static constexpr int kAttemptsPerMobile = 20;
  static constexpr std::int64_t kLockSeconds = 15 * 60;

  // An admitted attempt's place among those being checked, given up when it goes: from then on
  // the attempt is a wrong one unless Succeed() or Withdraw() came first.
  class InFlight {
   public:
    InFlight() = default;
    InFlight(std::string_view mobile, std::string_view address);
    ~InFlight();
    InFlight(InFlight&& other) noexcept;
    InFlight& operator=(InFlight&& other) noexcept;

   private:
    void Release();
    std::string m_mobile;
    std::string m_address;
    bool m_held = false;
  };

  struct Attempt {
    bool admitted = false;
    // Refused while all the tries left are being checked: not locked, only busy.
    bool busy = false;
    // Refused for a lock: seconds it still holds. Otherwise 0.
    std::int64_t lockedFor = 0;
    // Admitted: tries left after this one before a lock (0: this was the last).
    int left = 0;
    InFlight inFlight;
  };

  SignInThrottle(store::Database& db, base::Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  // Counts an attempt of the id from the address, or refuses it while a lock holds.
  Attempt Begin(std::string_view mobile, std::string_view address);
  // The admitted attempt's password was right: the address' count no longer counts, here or in
  // the id's count from all addresses.
  void Succeed(std::string_view mobile, std::string_view address);
  // The admitted attempt was never checked (the server was too busy): it is taken back.
  void Withdraw(std::string_view mobile, std::string_view address);

 private:
  store::Database& m_db;
  base::Clock m_clock;
};

}  // namespace server::accounts
