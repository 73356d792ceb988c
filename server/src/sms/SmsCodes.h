#pragma once

#include "base/Clock.h"
#include "sms/SmsSender.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server::sms {

enum class SendOutcome {
  Sent,
  // A code went to this number less than kResendSeconds ago.
  TooSoon,
  // The number or the client address has had its codes for the last 24 hours.
  DailyLimit,
};

// Six-digit verification codes by text message. One live code per mobile number and purpose: a
// new one replaces the old. The store keeps only a keyed hash of it; a code is good for
// kLifetimeSeconds, for one right answer, and is void after kMaxWrongTries wrong ones. Sending is
// limited per number and per client address (an IPv6 address with the rest of its /64), so that
// nobody floods a phone or our bill.
class SmsCodes {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 10 * 60;
  static constexpr int kMaxWrongTries = 5;
  static constexpr std::int64_t kResendSeconds = 60;
  static constexpr int kDailyPerMobile = 10;
  static constexpr int kDailyPerAddress = 30;

  SmsCodes(store::Database& db, SmsSender& sender, base::Clock clock)
      : m_db(db), m_sender(sender), m_clock(std::move(clock)) {}

  // Makes a code for the purpose and sends it to the mobile number, unless a limit says no.
  SendOutcome Send(std::string_view purpose, std::string_view mobile, std::string_view address);
  // Records a send that did not happen for the limits' sake, as a refused recovery for an
  // unknown number: the reply must not tell such a number from a known one.
  SendOutcome CountOnly(std::string_view mobile, std::string_view address);
  // True when the code is the number's live code for the purpose; it is then spent. A wrong
  // code counts towards voiding the live one.
  bool Check(std::string_view purpose, std::string_view mobile, std::string_view code);

 private:
  // Applies the limits and records the send; called with the store locked.
  SendOutcome Admit(std::string_view mobile, std::string_view address, std::int64_t now);

  store::Database& m_db;
  SmsSender& m_sender;
  base::Clock m_clock;
};

}  // namespace server::sms
