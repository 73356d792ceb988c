/*
 * Keeps each company's balance together with the entries that explain it. Movements go through
 * Post, which checks the new balance, stores it and adds an entry; RefundOrder and CreditCompany
 * work out a movement and hand it on. Post, RefundOrder and BalanceLocked rely on the caller
 * holding the store's lock, while Balance and CreditCompany take it themselves and must not be
 * called with it held.
 */
#include "wallet/Ledger.h"

#include "base/Clock.h"

#include <cstdio>
#include <ctime>

namespace server::wallet {

const char* BargainTypeName(std::int64_t type) {
  switch (type) {
    case 1:
      return "付款";
    case 2:
      return "赠送";
    case 3:
      return "充值";
    case 4:
      return "退款";
    default:
      return "";
  }
}

Fen BalanceLocked(store::Database& db, std::int64_t organisationId) {
  auto statement = db.Prepare("SELECT balance_fen FROM wallets WHERE organisation_id = ?1");
  statement.BindAll(organisationId);
  // A company without a wallet row counts as 0; Post creates the row with the first movement.
  return statement.Step() ? statement.Int(0) : 0;
}

Fen Balance(store::Database& db, std::int64_t organisationId) {
  const auto lock = db.Lock();
  return BalanceLocked(db, organisationId);
}

Fen Post(store::Database& db, const Movement& movement, std::int64_t now) {
  if (movement.amount == 0) {
    throw WalletError("金额不能为0");
  }
  Fen after = 0;
  // The sum is tested for 64-bit overflow before it is compared with the limit. A debit arrives as
  // a negative amount and may bring the balance to exactly 0.
  if (__builtin_add_overflow(BalanceLocked(db, movement.organisationId), movement.amount, &after) || after > kMaxBalance) {
    throw WalletError("钱包余额超出范围");
  }
  if (after < 0) {
    throw WalletError("钱包余额不足");
  }
  // This writes the finished total, not a difference, and the entry follows as a second statement,
  // so it takes a transaction around the call to keep the two in step.
  db.Prepare(
        "INSERT INTO wallets(organisation_id, balance_fen, updated_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(organisation_id) DO UPDATE SET balance_fen = excluded.balance_fen, updated_at = excluded.updated_at")
      .BindAll(movement.organisationId, after, now)
      .Run();
  auto entry = db.Prepare(
      "INSERT INTO wallet_entries(organisation_id, bargain_type, bargain_no, content, amount_fen, balance_after_fen, "
      "order_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  entry.BindAll(movement.organisationId, static_cast<int>(movement.type), movement.bargainNo, movement.content,
                movement.amount, after);
  if (movement.orderId) {
    entry.Bind(7, *movement.orderId);
  } else {
    entry.BindNull(7);
  }
  entry.Bind(8, now).Run();
  return after;
}

Fen RefundOrder(store::Database& db, std::int64_t orderId, std::int64_t now) {
  // Payments are negative entries, so the negated sum is what remains paid: -50000 gives a refund
  // of 50000. The refund is booked on the same order and brings the sum to 0, so a second call
  // returns 0.
  auto paid = db.Prepare(
      "SELECT o.organisation_id, o.order_no, -COALESCE(SUM(e.amount_fen), 0) FROM orders o "
      "LEFT JOIN wallet_entries e ON e.order_id = o.id WHERE o.id = ?1 GROUP BY o.id");
  paid.BindAll(orderId);
  if (!paid.Step() || paid.Int(2) <= 0) {
    return 0;
  }
  const Fen amount = paid.Int(2);
  Post(db, {paid.Int(0), BargainType::Refund, paid.Text(1), "拖车订单取消退款", amount, orderId}, now);
  return amount;
}

Fen CreditCompany(store::Database& db, const std::string& companyName, Fen amount, const std::string& content,
                  std::int64_t now) {
  // Post would take a negative amount as a debit, so it is refused here.
  if (amount <= 0) {
    throw WalletError("the amount must be positive");
  }
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  auto company = db.Prepare("SELECT id FROM organisations WHERE name = ?1");
  company.BindAll(companyName);
  if (!company.Step()) {
    throw WalletError("no company named " + companyName);
  }
  const Fen balance =
      Post(db, {company.Int(0), BargainType::Recharge, "", content, amount, std::nullopt}, now);
  transaction.Commit();
  return balance;
}

std::string WorkNumber(const char* prefix, std::int64_t id, std::int64_t createdAt) {
  // Shifting the time first makes gmtime_r give the platform's date, whatever the server's time
  // zone. The id is padded to six digits, 42 to 000042, and a longer one is kept whole.
  const std::time_t local = static_cast<std::time_t>(createdAt + base::kPlatformUtcOffset);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char text[48];
  std::snprintf(text, sizeof text, "%s%04d%02d%02d%06lld", prefix, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                static_cast<long long>(id));
  return text;
}

}  // namespace server::wallet
