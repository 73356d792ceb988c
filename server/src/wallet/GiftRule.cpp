#include "wallet/GiftRule.h"

namespace server::wallet {

Fen GiftFor(Fen amount, const GiftRule& rule) {
  if (amount <= 0 || amount < rule.minimum || rule.ratePerMille <= 0) {
    return 0;
  }
  // Amounts stay within kMaxDeposit, so the product is far inside 64 bits for any sensible rate.
  return (amount * rule.ratePerMille + 500) / 1000;
}

nlohmann::json GiftRuleForPage(const GiftRule& rule) {
  return {{"rprate", static_cast<double>(rule.ratePerMille) / 1000.0}, {"rpmin", YuanNumber(rule.minimum)}};
}

}  // namespace server::wallet
