#pragma once

#include "store/Database.h"

#include <cstdint>
#include <string>

namespace server::orderlife {

// The map page of an order: a drawing of its own (no map tiles from anywhere) of the road from
// the terminal to the factory addresses, with the container where its status puts it. The
// caller holds the store's lock.
std::string MapPage(store::Database& db, std::int64_t orderId);

}  // namespace server::orderlife
