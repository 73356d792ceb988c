#pragma once

#include "base/Clock.h"
#include "sms/SmsSender.h"
#include "store/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::sms {

struct OutboxMessage {
  std::string mobile;
  std::string text;
  std::int64_t sentAt = 0;
};

// The stand-in's sender: no phone network, every message is kept in the store, where the
// operator command `sms list` shows it on the same machine.
class OutboxSender : public SmsSender {
 public:
  OutboxSender(store::Database& db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  void Send(std::string_view mobile, std::string_view text) override;

  // The messages in the order they were sent, all or those to one mobile number.
  std::vector<OutboxMessage> List(const std::optional<std::string>& mobile);

 private:
  store::Database& m_db;
  Clock m_clock;
};

}  // namespace server::sms
