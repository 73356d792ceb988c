// The stand-in cashier: the page the recharge window opens shows the trade with its QR code and a
// button that pays it, as a payment provider's page would once the user paid. Only a signed-in
// user of the trade's company sees or pays it.
#include "accounts/SessionRoutes.h"
#include "http/SameOrigin.h"
#include "http/Text.h"
#include "wallet/QrCode.h"
#include "wallet/Trades.h"
#include "wallet/WalletRoutes.h"

namespace server::wallet {

namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kPayPath = "/wx/pay.html";
constexpr int kQrPixels = 220;

// Ties a page to the fill type whose trades it may show; OwnTrade refuses a trade of any other
// type.
struct Cashier {
  FillType type;
  const char* path;
  const char* title;
};
constexpr Cashier kAlipay{FillType::Alipay, "/wx/alipay_pay.html", "支付宝收银台"};
constexpr Cashier kWeChatPay{FillType::WeChatPay, "/wx/weixin_pay.html", "微信支付收银台"};

// Only the title is escaped here. The body goes in as markup, so callers escape the text they put
// into it.
std::string PageOf(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + http::HtmlText(title) +
         "</title><style>body{font:14px sans-serif;color:#333;text-align:center;margin:40px}"
         "table{margin:16px auto;border-collapse:collapse}td{padding:6px 12px;text-align:left}"
         "td:first-child{color:#888;text-align:right}button{font-size:16px;padding:8px 40px;background:#1a8cff;"
         "color:#fff;border:0;border-radius:4px;cursor:pointer}.paid{color:#2a2;font-size:18px}</style></head><body>" +
         body + "</body></html>";
}

void Answer(http::Call& call, const std::string& title, const std::string& body) {
  // A trade turns from unpaid to paid under the same address, so a stored copy could show a pay
  // button for a paid trade.
  call.Response().set_header("Cache-Control", "no-store");
  call.Response().set_content(PageOf(title, body), kHtmlType);
}

// The trade of the signed-in user's company, paid through this cashier; none otherwise.
std::optional<Trade> OwnTrade(http::Call& call, http::Context& context, const std::string& tradeNo,
                              const Cashier& cashier) {
  std::int64_t organisationId = 0;
  try {
    organisationId = accounts::RequireUser(call, context).organisationId;
  } catch (const http::RouteFailure&) {
    // A visitor who is not signed in gets the same empty result as one asking for a foreign trade,
    // so the caller answers with its own page instead of the route's failure.
    return std::nullopt;
  }
  auto trade = FindTrade(context.db, tradeNo);
  // An unknown number, another company's trade and one for the other cashier end alike, so the
  // reply does not tell which trades exist.
  if (!trade || trade->organisationId != organisationId || trade->fillType != cashier.type) {
    return std::nullopt;
  }
  return trade;
}

std::string TradeTable(const Trade& trade) {
  return "<table><tr><td>收款方</td><td>驰港平台</td></tr><tr><td>充值公司</td><td>" + http::HtmlText(trade.companyName) +
         "</td></tr><tr><td>充值金额</td><td>" + YuanText(trade.amount) + " 元</td></tr><tr><td>赠送金额</td><td>" +
         YuanText(trade.gift) + " 元</td></tr><tr><td>交易号</td><td id=\"trade_no\">" + http::HtmlText(trade.tradeNo) +
         "</td></tr></table>";
}

void ShowCashier(http::Call& call, http::Context& context, const Cashier& cashier) {
  const auto trade = OwnTrade(call, context, call.Param("WIDout_trade_no"), cashier);
  if (!trade) {
    Answer(call, cashier.title, "<p>交易不存在或您无权查看</p>");
    return;
  }
  std::string body = "<h2>" + std::string(cashier.title) + "</h2>" + TradeTable(*trade);
  // A paid trade gets neither code nor button, so reloading the page after payment offers no
  // second one.
  if (trade->paid) {
    body += "<p class=\"paid\">已支付</p>";
  } else {
    // The code carries the cashier's address of the trade, as a provider's code carries its own.
    const auto address = std::string(DRAYKO_PLATFORM_URL) + cashier.path + "?WIDout_trade_no=" + trade->tradeNo;
    // The hidden fields carry what Pay needs to find the trade again: its number and the fill type
    // as an integer.
    body += "<div id=\"qr_code\">" + QrCodeSvg(address, kQrPixels) + "</div><p>请扫码支付，或点击下方按钮完成支付</p>" +
            "<form method=\"post\" action=\"" + kPayPath + "\"><input type=\"hidden\" name=\"WIDout_trade_no\" value=\"" +
            http::HtmlText(trade->tradeNo) + "\"><input type=\"hidden\" name=\"cashier\" value=\"" +
            std::to_string(static_cast<int>(cashier.type)) + "\"><button id=\"pay_button\" type=\"submit\">立即支付 " +
            YuanText(trade->amount) + " 元</button></form>";
  }
  Answer(call, cashier.title, body);
}

void Pay(http::Call& call, http::Context& context) {
  http::Params form;
  http::ParseQuery(call.Request().body, form);
  const auto field = [&form](const char* name) {
    const auto found = form.find(name);
    return found == form.end() ? std::string() : found->second;
  };
  // The posted value is the fill type number written by ShowCashier. Anything but "4", a missing
  // field included, selects Alipay, and OwnTrade then refuses a trade whose type differs.
  const auto& cashier = field("cashier") == "4" ? kWeChatPay : kAlipay;
  // A page of another site posting here must not pay with this user's cookie.
  if (!http::SameOrigin(call.Request())) {
    call.Response().status = 403;
    Answer(call, cashier.title, "<p>交易不存在或您无权支付</p>");
    return;
  }
  // The posted fields can hold any trade number, so user, company and type are checked again here.
  const auto trade = OwnTrade(call, context, field("WIDout_trade_no"), cashier);
  if (!trade) {
    Answer(call, cashier.title, "<p>交易不存在或您无权支付</p>");
    return;
  }
  ConfirmTrade(context.db, trade->tradeNo, context.clock());
  // The trade was read before it was confirmed and its paid flag is not refreshed, so the success
  // text is written out directly.
  Answer(call, cashier.title,
         "<h2>" + std::string(cashier.title) + "</h2>" + TradeTable(*trade) +
             "<p class=\"paid\" id=\"paid\">支付成功</p><p>请关闭本窗口，充值页面将自动返回公司钱包</p>");
}

}  // namespace

void RegisterCashierPages(http::Router& router, http::Context& context) {
  // The lambda copies the pointer, which stays valid because both cashiers are namespace
  // constants; the context is held by reference and must outlive the handlers.
  for (const auto* cashier : {&kAlipay, &kWeChatPay}) {
    router.Page(cashier->path, [&context, cashier](http::Call& call) { ShowCashier(call, context, *cashier); });
  }
  router.Post(kPayPath, [&context](http::Call& call) { Pay(call, context); });
}

}  // namespace server::wallet
