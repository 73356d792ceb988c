#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::routes {

// The update files: the version file and the files it lists.
void RegisterUpdateRoutes(http::Router& router, Context& context);

}  // namespace server::routes
