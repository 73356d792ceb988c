#pragma once

#include <string_view>

namespace server::sms {

// Delivers a text message to a mobile number. The platform's one way out to phones: codes,
// default passwords of new workmates. Safe from any thread.
class SmsSender {
 public:
  virtual ~SmsSender() = default;
  virtual void Send(std::string_view mobile, std::string_view text) = 0;
};

}  // namespace server::sms
