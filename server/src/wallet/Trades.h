#pragma once

#include "accounts/Accounts.h"
#include "store/Database.h"
#include "wallet/Money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server::wallet {

// How a recharge is paid, numbered as the page sends vo.fillType.
enum class FillType : int { BankTransfer = 0, Alipay = 2, WeChatPay = 4 };

// An online recharge: made when the user asks for it, paid at the cashier.
struct Trade {
  std::int64_t id = 0;
  std::string tradeNo;
  std::int64_t organisationId = 0;
  std::string companyName;
  FillType fillType = FillType::Alipay;
  Fen amount = 0;
  Fen gift = 0;
  bool paid = false;
  std::int64_t createdAt = 0;
};

// "支付宝充值" or "微信充值".
const char* FillTypeText(FillType type);

// A waiting trade for the user's company; its gift comes from the platform's rule alone.
Trade CreateTrade(store::Database& db, const accounts::User& user, FillType type, Fen amount, std::int64_t now);

std::optional<Trade> FindTrade(store::Database& db, const std::string& tradeNo);

// Records the payment of a trade. The first confirmation credits the amount and the gift with
// their entries in one transaction and answers true; every later one changes nothing and
// answers false. WalletError for an unknown trade.
bool ConfirmTrade(store::Database& db, const std::string& tradeNo, std::int64_t now);

// Whether the trade is paid and belongs to the company.
bool IsPaidFor(store::Database& db, const std::string& tradeNo, std::int64_t organisationId);

}  // namespace server::wallet
