#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::routes {

// The home page of the client's frame and the counter page that records page events.
void RegisterPageRoutes(http::Router& router, Context& context);

}  // namespace server::routes
