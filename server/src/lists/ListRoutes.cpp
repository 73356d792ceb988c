/*
 * Registers the order, account and front page routes on one router and context.
 */
#include "lists/ListRoutes.h"

namespace server::lists {

void RegisterListRoutes(http::Router& router, routes::Context& context) {
  RegisterOrderListRoutes(router, context);
  RegisterAccountListRoutes(router, context);
  RegisterFrontRoutes(router, context);
}

}  // namespace server::lists
