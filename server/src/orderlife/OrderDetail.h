#pragma once

#include "store/Database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace server::orderlife {

// An order of the company, found by its number; nullopt for an unknown order and for another
// company's alike, so that neither can be told from the other.
struct CompanyOrder {
  std::int64_t id = 0;
  std::string orderNo;
  int status = 0;
};
std::optional<CompanyOrder> FindCompanyOrder(store::Database& db, std::int64_t organisationId,
                                             const std::string& orderNo);

// One order as its detail shows it: order (its fields), orderStatusTransfer (the status
// changes in order), addresses, orderFee (the charges by fee) and attaches (the documents filed
// with the order form). The caller holds the store's lock.
nlohmann::json OrderDetail(store::Database& db, std::int64_t orderId);

}  // namespace server::orderlife
