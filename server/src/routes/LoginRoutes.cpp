/*
 * Adds no routes; the casts only keep unused-parameter warnings quiet.
 */
#include "routes/LoginRoutes.h"

namespace server::routes {

void RegisterLoginRoutes(http::Router& router, Context& context) {
  (void)router;
  (void)context;
}

}  // namespace server::routes
