#pragma once

#include "store/Database.h"
#include "wallet/Money.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server::wallet {

// The wallet transaction types, numbered as the page's catalogue numbers them.
enum class BargainType : int { Payment = 1, Gift = 2, Recharge = 3, Refund = 4 };

// The name the page shows for a type; "" for a number that is none.
const char* BargainTypeName(std::int64_t type);

// One movement of a company's wallet: positive amounts come in, negative ones go out.
struct Movement {
  std::int64_t organisationId = 0;
  BargainType type = BargainType::Recharge;
  std::string bargainNo;
  std::string content;
  Fen amount = 0;
  std::optional<std::int64_t> orderId;
};

// Moves the balance and writes the entry with the balance after it. The caller holds the
// database's lock and an open transaction, so the balance and its entries change together.
// WalletError when the amount is zero or the balance would leave 0 … kMaxBalance.
// Returns the new balance.
Fen Post(store::Database& db, const Movement& movement, std::int64_t now);

// Gives back what the wallet paid for an order (its payments less any refund already made) with
// a refund entry, under the caller's lock and transaction; nothing for an order the wallet did
// not pay. Returns the amount refunded.
Fen RefundOrder(store::Database& db, std::int64_t orderId, std::int64_t now);

// The balance, under a lock the caller holds (0 for a company that never had a wallet).
Fen BalanceLocked(store::Database& db, std::int64_t organisationId);

// The balance, taking the lock itself.
Fen Balance(store::Database& db, std::int64_t organisationId);

// An operator's credit to the company with this name, in one transaction; returns the new
// balance. WalletError for an unknown company or a balance past kMaxBalance.
Fen CreditCompany(store::Database& db, const std::string& companyName, Fen amount, const std::string& content,
                  std::int64_t now);

// A work number: the prefix, the platform's local date of creation and the id ("CZ20261130000007").
std::string WorkNumber(const char* prefix, std::int64_t id, std::int64_t createdAt);

}  // namespace server::wallet
