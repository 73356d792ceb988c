#pragma once

#include "accounts/Accounts.h"
#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::accounts {

// The signed-in user of the call; a RouteFailure asking to sign in when there is none.
User RequireUser(http::Call& call, http::Context& context);

// The session of the signed-in user.
void RegisterSessionRoutes(http::Router& router, http::Context& context);

}  // namespace server::accounts
