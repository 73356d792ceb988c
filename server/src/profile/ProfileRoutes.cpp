/*
 * Puts the account centre's four groups of routes on one router, all sharing the same context.
 */
#include "profile/ProfileRoutes.h"

namespace server::profile {

void RegisterProfileRoutes(http::Router& router, http::Context& context) {
  RegisterAddressRoutes(router, context);
  RegisterPersonRoutes(router, context);
  RegisterCompanyRoutes(router, context);
  RegisterWorkmateRoutes(router, context);
}

}  // namespace server::profile
