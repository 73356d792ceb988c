/*
 * Names an order status; 13 is tested apart because it lies beyond the table, whose empty slot 0
 * keeps index and status equal.
 */
#include "orders/OrderStatus.h"

#include <array>

namespace server::orders {

std::string StatusName(std::int64_t status) {
  static constexpr std::array<const char*, 10> kNames{"",       "待接收", "已接收", "已打单", "已派车",
                                                     "提柜中", "在途中", "已到厂", "返程中", "已完成"};
  if (status == kCancelled) {
    return "已取消";
  }
  return status >= kWaiting && status <= kFinished ? kNames[static_cast<std::size_t>(status)] : "";
}

}  // namespace server::orders
