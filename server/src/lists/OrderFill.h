#pragma once

#include "store/Database.h"

#include <cstdint>

namespace server::lists {

// Adds count orders of the user's company, as a busy company would have them for benchmarks and
// demonstrations: spread evenly over the statuses (1 to 9 and cancelled), the terminals and the
// two years before now, each with a first loading address, in transactions of many orders each.
// Returns the number of orders the company has afterwards.
std::int64_t FillOrders(store::Database& db, std::int64_t userId, std::int64_t count, std::int64_t now);

}  // namespace server::lists
