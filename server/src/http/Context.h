#pragma once

#include "accounts/Accounts.h"
#include "accounts/PasswordKeyRing.h"
#include "base/Clock.h"
#include "http/Jsonp.h"
#include "http/Sessions.h"
#include "sms/SmsSender.h"
#include "store/Database.h"

#include <filesystem>

namespace server::routes {

// What route handlers reach: the store, the accounts, the sessions, the password keys with which
// clients encrypt every password they send, the text-message sender and the data folder.
struct Context {
  store::Database& db;
  accounts::Accounts& accounts;
  http::Sessions& sessions;
  accounts::PasswordKeyRing& keys;
  sms::SmsSender& sms;
  std::filesystem::path dataFolder;
  Clock clock;
};

// The signed-in user of the call; a RouteFailure asking to sign in when there is none.
accounts::User RequireUser(http::Call& call, Context& context);

// One registration function per area; each adds its routes to the router.
void RegisterSessionRoutes(http::Router& router, Context& context);
void RegisterCatalogueRoutes(http::Router& router, Context& context);
void RegisterPageRoutes(http::Router& router, Context& context);
void RegisterUpdateRoutes(http::Router& router, Context& context);

}  // namespace server::routes
