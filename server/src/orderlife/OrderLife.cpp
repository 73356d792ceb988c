/*
 * Moves orders through their life: advancing, cancelling, charging, remarking and settling. Each
 * operation checks what it can from its arguments alone, then takes the store's lock, opens a
 * transaction, reads the order with FindOrder, tests the rules against that state, writes and
 * commits. Because the state is read under the lock, it still holds when the writes happen. A
 * broken rule throws OrderError before Commit is reached. Statuses only go up, finished and
 * cancelled are final, and settling closes the charges.
 */
#include "orderlife/OrderLife.h"

#include "http/Text.h"
#include "orders/OrderRecord.h"
#include "orders/OrderStatus.h"
#include "wallet/Ledger.h"
#include "wallet/Money.h"

#include <regex>

namespace server::orderlife {

namespace {

using orders::OrderError;
using store::Database;

// What the rules need to know of an order. Only the five dispatch fields that AdvanceOrder may
// require are filled in current; yard, weights and dispatch remark are not loaded.
struct OrderState {
  std::int64_t id = 0;
  int status = 0;
  int verification = 0;
  Dispatch current;
};

// Finds the order by number alone, without a company, unlike FindCompanyOrder. Callers hold the
// lock and have a transaction open, so the state returned stays true while they write.
OrderState FindOrder(Database& db, const std::string& orderNo) {
  auto statement = db.Prepare(
      "SELECT id, status, verification, container_no, seal_no, truck_number, driver_name, driver_phone "
      "FROM orders WHERE order_no = ?1");
  statement.BindAll(orderNo);
  if (!statement.Step()) {
    throw OrderError("no order " + orderNo);
  }
  OrderState state{statement.Int(0), static_cast<int>(statement.Int(1)), static_cast<int>(statement.Int(2)), {}};
  state.current.containerNo = statement.Text(3);
  state.current.sealNo = statement.Text(4);
  state.current.truckNumber = statement.Text(5);
  state.current.driverName = statement.Text(6);
  state.current.driverPhone = statement.Text(7);
  return state;
}

// AdvanceOrder and CancelOrder both pass through here. It also keeps a cancelled order from being
// cancelled, and so refunded, a second time.
void RefuseEnded(const std::string& orderNo, const OrderState& order) {
  if (order.status == orders::kFinished) {
    throw OrderError("order " + orderNo + " is finished (9 " + orders::StatusName(orders::kFinished) +
                     ") and moves no further");
  }
  if (order.status == orders::kCancelled) {
    throw OrderError("order " + orderNo + " is cancelled and moves no further");
  }
}

// The value the order will have: the new one when given, otherwise the one it has.
std::string Resulting(const std::optional<std::string>& given, const std::optional<std::string>& current) {
  // An empty text that was given still counts as given: with a driver stored and "" passed, the
  // result is "" and Require throws.
  return given ? *given : current.value_or("");
}

void Require(bool present, const std::string& orderNo, int status, const char* what) {
  if (!present) {
    throw OrderError("order " + orderNo + " needs " + what + " to reach status " + std::to_string(status) + " (" +
                     orders::StatusName(status) + ")");
  }
}

// An absent value and an empty one both pass, the latter because it clears the field. regex_match
// has to cover the whole text, so extra characters at either end are refused.
void CheckShape(const std::optional<std::string>& value, const std::regex& shape, const char* what) {
  if (value && !value->empty() && !std::regex_match(*value, shape)) {
    throw OrderError(std::string(what) + " \"" + *value + "\" is malformed");
  }
}

// One line of text as users type it, of at most this many characters.
bool IsLine(const std::string& text, std::size_t maxCharacters) {
  return http::IsPlainText(text) && http::CharacterCount(text) <= maxCharacters;
}

void CheckLine(const std::optional<std::string>& value, std::size_t maxCharacters, const char* what) {
  if (value && !IsLine(*value, maxCharacters)) {
    throw OrderError(std::string(what) + " is one line of up to " + std::to_string(maxCharacters) + " characters");
  }
}

void CheckDispatch(const Dispatch& dispatch) {
  // Static, so that the patterns are built once. "ABCD1234567" fits the first; for weights
  // "21500.25" fits, while "1234567" (seven digits) and "3.125" (three decimals) do not.
  static const std::regex kContainer("[A-Z]{4}[0-9]{7}");
  static const std::regex kMobile("1[0-9]{10}");
  static const std::regex kWeight("[0-9]{1,6}(\\.[0-9]{1,2})?");
  CheckShape(dispatch.containerNo, kContainer, "container number (4 capital letters and 7 digits)");
  CheckShape(dispatch.driverPhone, kMobile, "driver phone (a mobile number)");
  CheckShape(dispatch.containerWeight, kWeight, "container weight (kilograms)");
  CheckShape(dispatch.netWeight, kWeight, "net weight (kilograms)");
  CheckShape(dispatch.vgmWeight, kWeight, "VGM (kilograms)");
  CheckLine(dispatch.sealNo, 30, "a seal number");
  CheckLine(dispatch.pickYard, 60, "a pick-up yard");
  CheckLine(dispatch.truckNumber, 20, "a truck number");
  CheckLine(dispatch.driverName, 30, "a driver name");
  CheckLine(dispatch.truckRemark, 200, "a dispatch remark");
}

// Writes the fields that were given and leaves the others as stored. A given empty text is written
// too and clears the column. A new Dispatch field needs a line here as well as its check in
// CheckDispatch.
void WriteDispatch(Database& db, std::int64_t orderId, const Dispatch& dispatch) {
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {"UPDATE orders SET container_no = ?1 WHERE id = ?2", &dispatch.containerNo},
      {"UPDATE orders SET seal_no = ?1 WHERE id = ?2", &dispatch.sealNo},
      {"UPDATE orders SET pick_yard = ?1 WHERE id = ?2", &dispatch.pickYard},
      {"UPDATE orders SET truck_number = ?1 WHERE id = ?2", &dispatch.truckNumber},
      {"UPDATE orders SET driver_name = ?1 WHERE id = ?2", &dispatch.driverName},
      {"UPDATE orders SET driver_phone = ?1 WHERE id = ?2", &dispatch.driverPhone},
      {"UPDATE orders SET truck_remark = ?1 WHERE id = ?2", &dispatch.truckRemark},
      {"UPDATE orders SET container_weight = ?1 WHERE id = ?2", &dispatch.containerWeight},
      {"UPDATE orders SET net_weight = ?1 WHERE id = ?2", &dispatch.netWeight},
      {"UPDATE orders SET vgm_weight = ?1 WHERE id = ?2", &dispatch.vgmWeight},
  };
  for (const auto& [sql, value] : fields) {
    // value points at an optional: one star reaches the optional, to test whether it was given,
    // and two reach the text.
    if (*value) {
      db.Prepare(sql).BindAll(**value, orderId).Run();
    }
  }
}

// The order's status and its history row have to change together, since the detail shows both.
// This does no checking and opens no transaction; the callers do both first. The history row names
// no user.
void ChangeStatus(Database& db, std::int64_t orderId, int status, std::int64_t now) {
  db.Prepare("UPDATE orders SET status = ?1 WHERE id = ?2").BindAll(status, orderId).Run();
  db.Prepare("INSERT INTO order_status_history(order_id, status, user_id, changed_at) VALUES (?1, ?2, NULL, ?3)")
      .BindAll(orderId, status, now)
      .Run();
}

}  // namespace

void AdvanceOrder(Database& db, const std::string& orderNo, int status, const Dispatch& dispatch, std::int64_t now) {
  // Status 1 is where an order begins, so nothing advances to it, and cancelling has its own
  // function because it also refunds.
  if (status <= orders::kWaiting || status > orders::kFinished) {
    throw OrderError("an order advances to a status from 2 to 9 (cancel it to end it)");
  }
  CheckDispatch(dispatch);
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto order = FindOrder(db, orderNo);
  RefuseEnded(orderNo, order);
  // The current status is refused too, so repeating a call adds no second history row. Steps may
  // be skipped: going from 2 to 6 is allowed and records only 6.
  if (status <= order.status) {
    throw OrderError("order " + orderNo + " is at status " + std::to_string(order.status) + " (" +
                     orders::StatusName(order.status) + ") and cannot go back to " + std::to_string(status) + " (" +
                     orders::StatusName(status) + ")");
  }
  // The comparisons use >=, so an order that jumps over a stage still has to meet that stage's
  // needs. A value counts whether it comes with this call or is already stored, so a truck given
  // earlier need not be repeated.
  if (status >= orders::kTruckAssigned) {
    Require(!Resulting(dispatch.truckNumber, order.current.truckNumber).empty(), orderNo, status, "--truck");
    Require(!Resulting(dispatch.driverName, order.current.driverName).empty(), orderNo, status, "--driver");
    Require(!Resulting(dispatch.driverPhone, order.current.driverPhone).empty(), orderNo, status, "--driver-phone");
  }
  if (status >= orders::kPickingUp) {
    Require(!Resulting(dispatch.containerNo, order.current.containerNo).empty(), orderNo, status, "--container-no");
    Require(!Resulting(dispatch.sealNo, order.current.sealNo).empty(), orderNo, status, "--seal-no");
  }
  // Written only after the checks above, and committed with the new status, so the order does not
  // show a status without the data it requires.
  WriteDispatch(db, order.id, dispatch);
  ChangeStatus(db, order.id, status, now);
  transaction.Commit();
}

// Allowed from any status that is neither finished nor cancelled. The new status, its history row
// and the refund share one transaction.
void CancelOrder(Database& db, const std::string& orderNo, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto order = FindOrder(db, orderNo);
  RefuseEnded(orderNo, order);
  ChangeStatus(db, order.id, orders::kCancelled, now);
  // What the wallet paid for the order goes back with the cancellation.
  wallet::RefundOrder(db, order.id, now);
  transaction.Commit();
}

// Sets a charge rather than adding to it: 300 followed by 500 for the same fee type leaves 500. An
// amount of 0 keeps its row, so the detail still lists that fee. A finished order can still be
// charged until SettleOrder has marked it.
void SetCharge(Database& db, const std::string& orderNo, const std::string& feeType, orders::Amount amount) {
  if (amount < 0 || amount > orders::kMaxAmount) {
    throw OrderError("a charge is " + wallet::YuanRule(0, orders::kMaxAmount));
  }
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto order = FindOrder(db, orderNo);
  if (order.status == orders::kCancelled) {
    throw OrderError("order " + orderNo + " is cancelled; its charges stay as they are");
  }
  // 2 is the value SettleOrder writes.
  if (order.verification == 2) {
    throw OrderError("order " + orderNo + " is settled; its charges stay as they are");
  }
  auto kind = db.Prepare("SELECT 1 FROM fee_kinds WHERE fee_type = ?1");
  kind.BindAll(feeType);
  if (!kind.Step()) {
    // Gathers the known types for the message, in the same order as the detail lists charges.
    std::string known;
    auto kinds = db.Prepare("SELECT fee_type FROM fee_kinds ORDER BY fee_dict_id");
    while (kinds.Step()) {
      known += (known.empty() ? "" : ", ") + kinds.Text(0);
    }
    throw OrderError("no fee type " + feeType + " (known: " + known + ")");
  }
  // The conflict clause relies on order_id and fee_type being unique together in order_fees.
  db.Prepare(
        "INSERT INTO order_fees(order_id, fee_type, amount_fen) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(order_id, fee_type) DO UPDATE SET amount_fen = excluded.amount_fen")
      .BindAll(order.id, feeType, amount)
      .Run();
  // Summed after the write, so the new amount is included and the sum has at least one row.
  auto total = db.Prepare("SELECT SUM(amount_fen) FROM order_fees WHERE order_id = ?1");
  total.BindAll(order.id);
  total.Step();
  // Each charge may be within the limit while their sum is not. The charge is already written at
  // this point, but the throw leaves before Commit.
  if (total.Int(0) > orders::kMaxAmount) {
    throw OrderError("the order's total would pass " + wallet::YuanFigure(orders::kMaxAmount) + " yuan");
  }
  // Keeps the stored total equal to the sum of the charges; the order list and the detail read
  // this column.
  db.Prepare("UPDATE orders SET total_fee_fen = ?1 WHERE id = ?2").BindAll(total.Int(0), order.id).Run();
  transaction.Commit();
}

// Has no status rule: the remark can also change on a cancelled or settled order, as long as the
// order exists. It replaces the earlier remark.
void SetIncomeRemark(Database& db, const std::string& orderNo, const std::string& remark) {
  CheckLine(remark, 200, "a charge remark");
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto order = FindOrder(db, orderNo);
  db.Prepare("UPDATE orders SET remark_income = ?1 WHERE id = ?2").BindAll(remark, order.id).Run();
  transaction.Commit();
}

// Marks a finished order as settled, after which SetCharge refuses it. Nothing in this code takes
// the mark back.
void SettleOrder(Database& db, const std::string& orderNo, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto order = FindOrder(db, orderNo);
  if (order.status != orders::kFinished) {
    throw OrderError("order " + orderNo + " is at status " + std::to_string(order.status) + " (" +
                     orders::StatusName(order.status) + "); only a finished order is settled");
  }
  // Refusing a repeat keeps the first settled_at from being overwritten.
  if (order.verification == 2) {
    throw OrderError("order " + orderNo + " is settled already");
  }
  db.Prepare("UPDATE orders SET verification = 2, settled_at = ?1 WHERE id = ?2").BindAll(now, order.id).Run();
  transaction.Commit();
}

}  // namespace server::orderlife
