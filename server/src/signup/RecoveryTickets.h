#pragma once

#include "base/Clock.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server::signup {

// Password-recovery tickets. A ticket is handed out for an account before anything is proved;
// it becomes worth something only when the code sent to the account's number has been checked
// for it, and then allows one password change within kLifetimeSeconds of being handed out. The
// store keeps a hash of each ticket.
class RecoveryTickets {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 10 * 60;
  static constexpr int kMaxLivePerUser = 3;

  RecoveryTickets(store::Database& db, base::Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  std::string Issue(std::int64_t userId);
  // True when the ticket is the user's, unspent and within its lifetime.
  bool IsLive(std::string_view ticket, std::int64_t userId);
  // Records that the code for the user's number was checked for this ticket.
  void MarkChecked(std::string_view ticket, std::int64_t userId);
  // True once for a live, checked ticket of the user, which is then spent.
  bool Redeem(std::string_view ticket, std::int64_t userId);

 private:
  store::Database& m_db;
  base::Clock m_clock;
};

}  // namespace server::signup
