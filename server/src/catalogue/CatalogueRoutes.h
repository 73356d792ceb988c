#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::catalogue {

// The region, option and terminal lists and the price list.
void RegisterCatalogueRoutes(http::Router& router, http::Context& context);

}  // namespace server::catalogue
