#pragma once

#include "http/Context.h"
#include "http/ListRequest.h"

namespace server::wallet {

// The company wallet: its list, the transaction-type maps, online recharges with their stand-in
// cashier pages and payment queries, bank-transfer registrations, red packets and the client
// download the invitation page links to.
void RegisterWalletRoutes(http::Router& router, routes::Context& context);

// The wallet list's filters (search.createDate, createDateEnd, bargainNo, bargainTypeId) for the
// company's entries, as conditions on wallet_entries; a bad filter is a RouteFailure.
lists::Conditions WalletEntryConditions(const http::Call& call, std::int64_t organisationId);
// The member-point list's filters (search.bonusDate, bonusDateEnd, bargainNo) for the user's
// entries, as conditions on bonus_entries; a bad filter is a RouteFailure.
lists::Conditions PointEntryConditions(const http::Call& call, std::int64_t userId);

void RegisterWalletListRoutes(http::Router& router, routes::Context& context);
void RegisterRechargeRoutes(http::Router& router, routes::Context& context);
void RegisterCashierPages(http::Router& router, routes::Context& context);
void RegisterInvitationRoutes(http::Router& router, routes::Context& context);
void RegisterWalletExport(http::Router& router, routes::Context& context);

}  // namespace server::wallet
