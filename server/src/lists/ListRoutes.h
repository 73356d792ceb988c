#pragma once

#include "http/Context.h"

namespace server::lists {

// The account centre's paged lists (orders and statements, usual addresses, wallet entries,
// workmates, invitations, member points), the welcome page's balances and the order statistics.
// Every row belongs to the signed-in user's company or, for invitations and points, to the user.
void RegisterListRoutes(http::Router& router, http::Context& context);

void RegisterOrderListRoutes(http::Router& router, http::Context& context);
void RegisterAccountListRoutes(http::Router& router, http::Context& context);
void RegisterFrontRoutes(http::Router& router, http::Context& context);

}  // namespace server::lists
