/*
 * Writes text messages to the sms_outbox table and lists them from it; both ways first delete what
 * has outlived kKeepSeconds, so old messages also go when nothing new is sent.
 */
#include "sms/OutboxSender.h"

namespace server::sms {

void OutboxSender::Send(std::string_view mobile, std::string_view text) {
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM sms_outbox WHERE sent_at <= ?1").BindAll(now - kKeepSeconds).Run();
  m_db.Prepare("INSERT INTO sms_outbox(mobile, text, sent_at) VALUES (?1, ?2, ?3)").BindAll(mobile, text, now).Run();
}

std::vector<OutboxMessage> OutboxSender::List(const std::optional<std::string>& mobile) {
  const auto lock = m_db.Lock();
  // A message sent at 1000 is listed through 1599; a listing at 1600 deletes it.
  m_db.Prepare("DELETE FROM sms_outbox WHERE sent_at <= ?1").BindAll(m_clock() - kKeepSeconds).Run();
  auto statement = m_db.Prepare(mobile ? "SELECT mobile, text, sent_at FROM sms_outbox WHERE mobile = ?1 ORDER BY id"
                                       : "SELECT mobile, text, sent_at FROM sms_outbox ORDER BY id");
  // The unfiltered statement has no ?1 to bind.
  if (mobile) {
    statement.BindAll(*mobile);
  }
  std::vector<OutboxMessage> messages;
  while (statement.Step()) {
    messages.push_back({statement.Text(0), statement.Text(1), statement.Int(2)});
  }
  return messages;
}

}  // namespace server::sms
