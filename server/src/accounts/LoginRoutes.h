#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::accounts {

// Sign-in, automatic sign-in and sign-out: the public key, the sign-in check in both modes, the
// single-sign-on token and the sign-out.
void RegisterLoginRoutes(http::Router& router, http::Context& context);

}  // namespace server::accounts
