#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::routes {

// The region, option and terminal lists and the price list.
void RegisterCatalogueRoutes(http::Router& router, Context& context);

}  // namespace server::routes
