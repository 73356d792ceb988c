#pragma once

#include "orders/OrderStore.h"
#include "store/Database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server::orderlife {

// What the dispatcher records about an order on its way; a field left out keeps its value.
struct Dispatch {
  std::optional<std::string> containerNo{};
  std::optional<std::string> sealNo{};
  std::optional<std::string> pickYard{};
  std::optional<std::string> truckNumber{};
  std::optional<std::string> driverName{};
  std::optional<std::string> driverPhone{};
  std::optional<std::string> truckRemark{};
  // kilograms
  std::optional<std::string> containerWeight{};
  std::optional<std::string> netWeight{};
  std::optional<std::string> vgmWeight{};
};

// The operator's moves in the life of an order, named by its order number. Each runs in one
// transaction and throws orders::OrderError, with a message for the operator, for a move the
// order cannot make: an unknown order, a status that is not later than the current one, any
// move of a finished or cancelled order, dispatch data missing for the status reached (truck,
// driver and phone from 4 on, container and seal number from 5 on) or malformed.

// Moves the order on to status 2 to 9 and keeps the change with its time.
void AdvanceOrder(store::Database& db, const std::string& orderNo, int status, const Dispatch& dispatch,
                  std::int64_t now);

// Cancels an order that is not yet finished.
void CancelOrder(store::Database& db, const std::string& orderNo, std::int64_t now);

// Sets one charge of the order (fee types as in the fee_kinds table) to an amount in fen from 0
// to orders::kMaxAmount; the order's total follows. Refused once the order is cancelled or settled.
void SetCharge(store::Database& db, const std::string& orderNo, const std::string& feeType, orders::Amount amount);

// The remark on the order's charges.
void SetIncomeRemark(store::Database& db, const std::string& orderNo, const std::string& remark);

// Marks a finished order settled.
void SettleOrder(store::Database& db, const std::string& orderNo, std::int64_t now);

}  // namespace server::orderlife
