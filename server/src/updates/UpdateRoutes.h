#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::updates {

// The update files: the version file and the files it lists.
void RegisterUpdateRoutes(http::Router& router, http::Context& context);

}  // namespace server::updates
