#pragma once

#include "http/Context.h"

namespace server::orders {

// The order request, the company wallet, the usual-address search and the agreement page.
void RegisterOrderRoutes(http::Router& router, http::Context& context);

// The order form's upload page and its form posts (uploads, removals).
void RegisterUploadRoutes(http::Router& router, http::Context& context);

}  // namespace server::orders
