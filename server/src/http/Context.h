#pragma once

#include "base/Clock.h"
#include "http/Jsonp.h"
#include "http/Sessions.h"
#include "store/Database.h"

#include <filesystem>

// The context names the accounts and the text-message sender without their headers, so the
// http layer stays below the areas that own them.
namespace server::accounts {
class Accounts;
class PasswordKeyRing;
}  // namespace server::accounts

namespace server::sms {
class SmsSender;
}  // namespace server::sms

namespace server::http {

// What route handlers reach: the store, the accounts, the sessions, the password keys with which
// clients encrypt every password they send, the text-message sender and the data folder.
struct Context {
  store::Database& db;
  accounts::Accounts& accounts;
  Sessions& sessions;
  accounts::PasswordKeyRing& keys;
  sms::SmsSender& sms;
  std::filesystem::path dataFolder;
  base::Clock clock;
};

}  // namespace server::http
