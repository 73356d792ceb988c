#pragma once

#include "http/ListRequest.h"

#include <cstdint>

namespace server::lists {

// The search.<field> filters of the order and statement lists, as the request carries them.
http::ListFilters OrderListFilters(const http::Call& call);

// The company's orders (table alias o) under the filters, without the list category.
http::Conditions OrderFilterConditions(const http::ListFilters& filters, std::int64_t organisationId);

}  // namespace server::lists
