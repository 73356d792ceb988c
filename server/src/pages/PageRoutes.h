#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::pages {

// The home page of the client's frame and the counter page that records page events.
void RegisterPageRoutes(http::Router& router, http::Context& context);

}  // namespace server::pages
