#pragma once

#include "routes/Context.h"

#include <httplib.h>

namespace server::routes {

// The order request, the company wallet, the usual-address search and the agreement page.
void RegisterOrderRoutes(http::Router& router, Context& context);

// The order form's upload page. Uploads are POSTs with a streamed body, which the JSONP layer
// does not carry, so they are registered on the HTTP server itself.
void RegisterUploadRoutes(http::Router& router, httplib::Server& server, Context& context);

}  // namespace server::routes
