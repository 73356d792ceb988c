// Recharges: an online one becomes a waiting trade the cashier page pays; a bank transfer is
// registered for an operator to approve. The server fixes every amount it credits.
#include "accounts/SessionRoutes.h"
#include "wallet/BankTransfers.h"
#include "wallet/Trades.h"
#include "wallet/WalletRoutes.h"

namespace server::wallet {

namespace {

using nlohmann::json;

json SaveOnlineRecharge(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto fillType = call.Param("vo.fillType");
  if (fillType != "2" && fillType != "4") {
    throw http::RouteFailure("充值方式不正确");
  }
  const auto amount = ParseYuan(call.Param("vo.fillMoney"));
  if (!amount) {
    throw http::RouteFailure("充值金额须为大于0、最多两位小数且不超过10000000元的数字");
  }
  // vo.n3, the gift the page computed, is only the page's display: the trade's gift is the
  // platform's own.
  const auto trade = CreateTrade(context.db, user, fillType == "2" ? FillType::Alipay : FillType::WeChatPay, *amount,
                                 context.clock());
  return http::Ok({{"id", trade.id}, {"WIDout_trade_no", trade.tradeNo}});
}

json QueryPayment(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  if (!IsPaidFor(context.db, call.Param("out_trade_no"), user.organisationId)) {
    throw http::RouteFailure("未支付");
  }
  return http::Ok(true);
}

json RegisterBankTransfer(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  if (call.Param("b") != "addSave" || call.Param("vo.fillType") != "0") {
    throw http::RouteFailure("未知的请求");
  }
  try {
    const auto id = RegisterTransfer(context.db, user,
                                     {call.Param("vo.fillMoney"), call.Param("vo.bankAccount"), call.Param("vo.openBank"),
                                      call.Param("vo.accountName"), call.Param("vo.contactTel")},
                                     context.clock());
    return http::Ok({{"id", id}});
  } catch (const WalletError& refused) {
    throw http::RouteFailure(refused.what());
  }
}

}  // namespace

void RegisterRechargeRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/amd/save.wallet.detail.alipay.weixin",
               [&context](http::Call& call) { return SaveOnlineRecharge(call, context); });
  router.Jsonp("/amd/query.weixin.alipay", [&context](http::Call& call) { return QueryPayment(call, context); });
  router.Jsonp("/amd/fill.wallet.detail", [&context](http::Call& call) { return RegisterBankTransfer(call, context); });
}

}  // namespace server::wallet
