#pragma once

#include "http/Jsonp.h"
#include "routes/Context.h"

namespace server::routes {

// Sign-in, automatic sign-in and sign-out: the public key, the sign-in check in both modes, the
// single-sign-on token and the sign-out.
void RegisterLoginRoutes(http::Router& router, Context& context);

}  // namespace server::routes
