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
// operator command `sms list` shows it on the same machine, for as long as a code it carries
// lives; then it goes, with the code or default password in it.
class OutboxSender : public SmsSender {
 public:
  static constexpr std::int64_t kKeepSeconds = 10 * 60;

  OutboxSender(store::Database& db, base::Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  void Send(std::string_view mobile, std::string_view text) override;

  // The messages kept, in the order they were sent, all or those to one mobile number.
  std::vector<OutboxMessage> List(const std::optional<std::string>& mobile);

 private:
  store::Database& m_db;
  base::Clock m_clock;
};

}  // namespace server::sms
