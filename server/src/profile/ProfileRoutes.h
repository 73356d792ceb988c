#pragma once

#include "http/Context.h"
#include "http/Jsonp.h"

namespace server::profile {

// The account centre's own data: usual addresses, personal and company data, workmates.
void RegisterProfileRoutes(http::Router& router, http::Context& context);

void RegisterAddressRoutes(http::Router& router, http::Context& context);
void RegisterPersonRoutes(http::Router& router, http::Context& context);
void RegisterCompanyRoutes(http::Router& router, http::Context& context);
void RegisterWorkmateRoutes(http::Router& router, http::Context& context);

}  // namespace server::profile
