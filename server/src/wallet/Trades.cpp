/*
 * Stores online recharges and turns a confirmed one into wallet money. CreateTrade fixes the
 * amount and gift when the trade is made; ConfirmTrade later marks it paid and posts those stored
 * values to the ledger. The row's status decides whether money still has to be credited. The
 * public functions take the database lock, and FindLocked expects it to be held.
 */
#include "wallet/Trades.h"

#include "wallet/GiftRule.h"
#include "wallet/Ledger.h"

namespace server::wallet {

namespace {

// TradeOf reads these columns by position, so both must change together. The trailing space lets a
// WHERE clause be appended.
constexpr const char* kTradeColumns =
    "SELECT t.id, t.trade_no, t.organisation_id, o.name, t.fill_type, t.amount_fen, t.gift_fen, t.status, t.created_at "
    "FROM recharge_trades t JOIN organisations o ON o.id = t.organisation_id ";

Trade TradeOf(const store::Statement& row) {
  return {row.Int(0), row.Text(1), row.Int(2),      row.Text(3),     static_cast<FillType>(row.Int(4)),
          row.Int(5), row.Int(6),  row.Int(7) == 1, row.Int(8)};
}

std::optional<Trade> FindLocked(store::Database& db, const std::string& tradeNo) {
  auto statement = db.Prepare(std::string(kTradeColumns) + "WHERE t.trade_no = ?1");
  statement.BindAll(tradeNo);
  if (!statement.Step()) {
    return std::nullopt;
  }
  return TradeOf(statement);
}

}  // namespace

const char* FillTypeText(FillType type) {
  return type == FillType::WeChatPay ? "微信充值" : "支付宝充值";
}

Trade CreateTrade(store::Database& db, const accounts::User& user, FillType type, Fen amount, std::int64_t now) {
  if (type != FillType::Alipay && type != FillType::WeChatPay) {
    throw WalletError("充值方式不正确");
  }
  if (amount <= 0 || amount > kMaxDeposit) {
    throw WalletError("充值金额不正确");
  }
  const Fen gift = GiftFor(amount, kRechargeGift);
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  // The id is chosen before the insert because the trade number contains it. Lock and transaction
  // must cover both steps, or two trades could pick the same id.
  auto next = db.Prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM recharge_trades");
  next.Step();
  const auto id = next.Int(0);
  const auto tradeNo = WorkNumber("CZ", id, now);
  db.Prepare(
        "INSERT INTO recharge_trades(id, trade_no, organisation_id, user_id, fill_type, amount_fen, gift_fen, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .BindAll(id, tradeNo, user.organisationId, user.id, static_cast<int>(type), amount, gift, now)
      .Run();
  transaction.Commit();
  return {id, tradeNo, user.organisationId, user.companyName, type, amount, gift, false, now};
}

std::optional<Trade> FindTrade(store::Database& db, const std::string& tradeNo) {
  const auto lock = db.Lock();
  return FindLocked(db, tradeNo);
}

bool ConfirmTrade(store::Database& db, const std::string& tradeNo, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto trade = FindLocked(db, tradeNo);
  if (!trade) {
    throw WalletError("no trade " + tradeNo);
  }
  // The status condition makes payment a one-time step: a second confirmation matches no row, and
  // the function returns before posting anything.
  auto mark = db.Prepare("UPDATE recharge_trades SET status = 1, paid_at = ?2 WHERE id = ?1 AND status = 0");
  mark.BindAll(trade->id, now).Run();
  if (db.Changes() == 0) {
    return false;
  }
  const std::string content = FillTypeText(trade->fillType);
  // Recharge and gift become two entries under one trade number. A trade of 1,000,000 fen posts
  // that and then a gift of 100,000. If either is refused, Commit is not reached, so the paid mark
  // is not committed either.
  Post(db, {trade->organisationId, BargainType::Recharge, trade->tradeNo, content, trade->amount, std::nullopt}, now);
  if (trade->gift > 0) {
    Post(db, {trade->organisationId, BargainType::Gift, trade->tradeNo, content + "赠送", trade->gift, std::nullopt},
         now);
  }
  transaction.Commit();
  return true;
}

bool IsPaidFor(store::Database& db, const std::string& tradeNo, std::int64_t organisationId) {
  const auto lock = db.Lock();
  // Unknown, unpaid and another company's trades all yield no row and so answer false alike.
  auto statement =
      db.Prepare("SELECT 1 FROM recharge_trades WHERE trade_no = ?1 AND organisation_id = ?2 AND status = 1");
  statement.BindAll(tradeNo, organisationId);
  return statement.Step();
}

}  // namespace server::wallet
