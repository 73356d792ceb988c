#pragma once

#include <cstdint>
#include <string>

namespace server::orders {

// An order moves from 1 (waiting to be accepted) up to 9 (finished), or ends cancelled.
inline constexpr int kWaiting = 1;
inline constexpr int kTruckAssigned = 4;
inline constexpr int kPickingUp = 5;
inline constexpr int kFinished = 9;
inline constexpr int kCancelled = 13;

// "待接收" ... "已完成" for 1 to 9, "已取消" for 13, "" for any other number.
std::string StatusName(std::int64_t status);

}  // namespace server::orders
