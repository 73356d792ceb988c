#pragma once

#include "http/Context.h"
#include "http/ListRequest.h"

namespace server::wallet {

// The company wallet: its list, the transaction-type maps, online recharges with their stand-in
// cashier pages and payment queries, bank-transfer registrations, red packets and the client
// download the invitation page links to.
void RegisterWalletRoutes(http::Router& router, http::Context& context);

// The wallet list's filters (search.createDate, createDateEnd, bargainNo, bargainTypeId) for the
// company's entries, as conditions on wallet_entries; a bad filter is a RouteFailure.
http::Conditions WalletEntryConditions(const http::Call& call, std::int64_t organisationId);
// The member-point list's filters (search.bonusDate, bonusDateEnd, bargainNo) for the user's
// entries, as conditions on bonus_entries; a bad filter is a RouteFailure.
http::Conditions PointEntryConditions(const http::Call& call, std::int64_t userId);

void RegisterWalletListRoutes(http::Router& router, http::Context& context);
void RegisterRechargeRoutes(http::Router& router, http::Context& context);
void RegisterCashierPages(http::Router& router, http::Context& context);
void RegisterInvitationRoutes(http::Router& router, http::Context& context);
void RegisterWalletExport(http::Router& router, http::Context& context);

}  // namespace server::wallet
