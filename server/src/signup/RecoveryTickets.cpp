/*
 * Keeps recovery tickets as rows found by the ticket's hash and the user id together, so a ticket
 * presented for another account matches nothing. A row goes from issued to checked to deleted:
 * Issue inserts it, MarkChecked flags it and Redeem removes it. The lifetime runs from issued_at,
 * and no later step extends it.
 */
#include "signup/RecoveryTickets.h"

#include "accounts/DeviceSignIn.h"
#include "http/Sessions.h"

namespace server::signup {

std::string RecoveryTickets::Issue(std::int64_t userId) {
  const std::string ticket = http::RandomHex(32);
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  // The lookups use the opposite test, so both agree on the second: a ticket issued at 1000 is
  // live through 1599 and gone at 1600.
  m_db.Prepare("DELETE FROM recovery_tickets WHERE issued_at <= ?1").BindAll(now - kLifetimeSeconds).Run();
  // A user has at most kMaxLivePerUser tickets: a new one ends the oldest.
  m_db.Prepare(
          "DELETE FROM recovery_tickets WHERE user_id = ?1 AND rowid NOT IN "
          "(SELECT rowid FROM recovery_tickets WHERE user_id = ?1 ORDER BY issued_at DESC, rowid DESC LIMIT ?2)")
      .BindAll(userId, std::int64_t{kMaxLivePerUser - 1})
      .Run();
  m_db.Prepare("INSERT INTO recovery_tickets(ticket_hash, user_id, issued_at) VALUES (?1, ?2, ?3)")
      .BindAll(accounts::StorageHash(ticket), userId, now)
      .Run();
  return ticket;
}

bool RecoveryTickets::IsLive(std::string_view ticket, std::int64_t userId) {
  const auto lock = m_db.Lock();
  auto found = m_db.Prepare("SELECT 1 FROM recovery_tickets WHERE ticket_hash = ?1 AND user_id = ?2 AND issued_at > ?3");
  found.BindAll(accounts::StorageHash(ticket), userId, m_clock() - kLifetimeSeconds);
  return found.Step();
}

void RecoveryTickets::MarkChecked(std::string_view ticket, std::int64_t userId) {
  const auto lock = m_db.Lock();
  m_db.Prepare("UPDATE recovery_tickets SET checked = 1 WHERE ticket_hash = ?1 AND user_id = ?2")
      .BindAll(accounts::StorageHash(ticket), userId)
      .Run();
}

bool RecoveryTickets::Redeem(std::string_view ticket, std::int64_t userId) {
  const auto lock = m_db.Lock();
  m_db.Prepare(
          "DELETE FROM recovery_tickets WHERE ticket_hash = ?1 AND user_id = ?2 AND checked = 1 AND issued_at > ?3")
      .BindAll(accounts::StorageHash(ticket), userId, m_clock() - kLifetimeSeconds)
      .Run();
  // Read under the same lock, so the count is that of the DELETE above; a second request with the
  // same ticket deletes nothing and gets false.
  return m_db.Changes() == 1;
}

}  // namespace server::signup
