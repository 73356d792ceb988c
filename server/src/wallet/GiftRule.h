#pragma once

#include "wallet/Money.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace server::wallet {

// The gift an online recharge earns: amount × rate, to the nearest fen (halves up), when the
// amount is at least the minimum; otherwise nothing. The rate is in thousandths.
struct GiftRule {
  std::int64_t ratePerMille = 0;
  Fen minimum = 0;
};

// The platform's rule: 10 % on a recharge of 10,000 yuan or more. The recharge page shows it
// (rprate, rpmin) and the server credits by it, whatever a client sends.
inline constexpr GiftRule kRechargeGift{100, 1'000'000};

Fen GiftFor(Fen amount, const GiftRule& rule);

// The rule as the recharge page reads it: {"rprate": 0.1, "rpmin": 10000}.
nlohmann::json GiftRuleForPage(const GiftRule& rule);

}  // namespace server::wallet
