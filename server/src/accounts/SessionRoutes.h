#pragma once

#include "accounts/Accounts.h"
#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::routes {

// The signed-in user of the call; a RouteFailure asking to sign in when there is none.
accounts::User RequireUser(http::Call& call, Context& context);

// The session of the signed-in user.
void RegisterSessionRoutes(http::Router& router, Context& context);

}  // namespace server::routes
