#pragma once

#include "http/Context.h"

namespace server::routes {

// The order request, the company wallet, the usual-address search and the agreement page.
void RegisterOrderRoutes(http::Router& router, Context& context);

// The order form's upload page and its form posts (uploads, removals).
void RegisterUploadRoutes(http::Router& router, Context& context);

}  // namespace server::routes
