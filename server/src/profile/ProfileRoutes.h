#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::profile {

// The account centre's own data: usual addresses, personal and company data, workmates.
void RegisterProfileRoutes(http::Router& router, routes::Context& context);

void RegisterAddressRoutes(http::Router& router, routes::Context& context);
void RegisterPersonRoutes(http::Router& router, routes::Context& context);
void RegisterCompanyRoutes(http::Router& router, routes::Context& context);
void RegisterWorkmateRoutes(http::Router& router, routes::Context& context);

}  // namespace server::profile
