#pragma once

#include "orders/OrderRecord.h"

#include <string>

namespace server::orders {

// A digest of everything an order asks for except its form id: two requests with the same digest
// under the same form id are the same order sent twice. Hex SHA-256 of a length-prefixed encoding,
// so no field's text can run into the next one.
std::string OrderDigest(const OrderRequest& order);

}  // namespace server::orders
