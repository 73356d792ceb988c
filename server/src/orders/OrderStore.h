#pragma once

#include "accounts/Accounts.h"
#include "orders/OrderRecord.h"
#include "store/Database.h"
#include "wallet/Money.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server::orders {

// Order amounts are fen, as the wallet's are, bounded as a wallet balance is by what the page shows
// to the fen; the store refuses anything beyond it as well.
using Amount = wallet::Fen;
inline constexpr Amount kMaxAmount = wallet::kMaxBalance;

// What a company must keep in its wallet after paying an order from it: 200 yuan.
inline constexpr Amount kWalletDeposit = 20'000;

// How long an order sent again under the same form id with the same content is answered with the
// first one instead of being placed again. The page's form id lives as long as the page, so a
// different order under it is still a new order.
inline constexpr std::int64_t kRepeatWindowSeconds = 10 * 60;

struct PlacedOrder {
  std::int64_t id = 0;
  std::string orderNo;
  Amount totalFee = 0;
};

struct OrderSummary {
  std::string orderNo;
  std::string companyName;
  std::string userMobile;
  std::string terminalName;
  std::string containers;  // "20GPx2 40HQx1"
  Amount totalFee = 0;
  int payType = 0;
  int status = 0;
  std::int64_t createdAt = 0;
};

// Checks everything the order names against the store, prices it with the platform's own
// model, and stores it with its containers, fee, addresses and first status in one
// transaction, together with the wallet payment. The user must be a certified shipper. The same
// order sent again within kRepeatWindowSeconds answers the first one and charges nothing.
PlacedOrder PlaceOrder(store::Database& db, const accounts::User& user, const OrderRequest& order, std::int64_t now);

// Every order, newest first.
std::vector<OrderSummary> ListOrders(store::Database& db);

// The order number of an order: "DK", the platform's local date of creation and the order's id.
std::string OrderNumber(std::int64_t id, std::int64_t createdAt);

}  // namespace server::orders
