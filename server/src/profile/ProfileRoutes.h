#pragma once

#include "http/Jsonp.h"
#include "routes/Context.h"

namespace server::profile {

// The account centre's own data: usual addresses, personal and company data, workmates.
void RegisterProfileRoutes(http::Router& router, routes::Context& context);

void RegisterAddressRoutes(http::Router& router, routes::Context& context);
void RegisterPersonRoutes(http::Router& router, routes::Context& context);
void RegisterCompanyRoutes(http::Router& router, routes::Context& context);
void RegisterWorkmateRoutes(http::Router& router, routes::Context& context);

}  // namespace server::profile
