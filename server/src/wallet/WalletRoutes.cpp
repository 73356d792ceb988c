/*
 * Registers the wallet's routes by handing one router and one context to each group's own register
 * function.
 */
#include "wallet/WalletRoutes.h"

namespace server::wallet {

void RegisterWalletRoutes(http::Router& router, http::Context& context) {
  RegisterWalletListRoutes(router, context);
  RegisterRechargeRoutes(router, context);
  RegisterCashierPages(router, context);
  RegisterInvitationRoutes(router, context);
  RegisterWalletExport(router, context);
}

}  // namespace server::wallet
