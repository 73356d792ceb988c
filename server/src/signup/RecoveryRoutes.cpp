#include "accounts/PasswordKeyRing.h"
#include "accounts/PasswordRule.h"
#include "http/Text.h"
#include "signup/SignupRoutes.h"
#include "wallet/GiftRule.h"

namespace server::signup {

namespace {

// The ticket also travels as a cookie of the client that asked for it, so that the code check,
// whose request names no ticket, checks the code for this client's ticket and no other.
constexpr std::string_view kTicketCookie = "drayko_recovery";

std::string TicketCookie(std::string_view ticket, std::int64_t maxAge) {
  return std::string(kTicketCookie) + "=" + std::string(ticket) + "; Path=/; HttpOnly; Max-Age=" +
         std::to_string(maxAge);
}

std::optional<accounts::User> ActiveUser(Signup& signup, std::string_view mobile) {
  auto user = accounts::IsMobileNumber(mobile) ? signup.context.accounts.FindByMobile(mobile) : std::nullopt;
  if (!user || user->status != 1) {
    return std::nullopt;
  }
  return user;
}

// A recovery starts: a ticket for the number's account (returnCode 0, the ticket as message), or
// returnCode -1 when the number has no account. Since the answer tells which numbers have
// accounts, lookups are limited per address and per number; beyond them the answer is -3 with
// the busy text, which the page shows nothing for and lets the user send again.
nlohmann::json IssueTicket(http::Call& call, Signup& signup) {
  const auto mobile = call.Param("mobile");
  if (!signup.lookups.Admit(mobile, call.Request().remote_addr)) {
    return {{"returnCode", -3}, {"result", nullptr}, {"message", "服务器繁忙，请稍后再试"}};
  }
  const auto user = ActiveUser(signup, mobile);
  if (!user) {
    return {{"returnCode", -1}, {"result", nullptr}, {"message", "用户不存在"}};
  }
  const auto ticket = signup.tickets.Issue(user->id);
  call.Response().set_header("Set-Cookie", TicketCookie(ticket, RecoveryTickets::kLifetimeSeconds));
  return {{"returnCode", 0}, {"result", nullptr}, {"message", ticket}};
}

nlohmann::json CodeRefusal(std::string_view message) {
  return {{"returnCode", 0}, {"result", {{"message", message}}}};
}

nlohmann::json CheckCode(http::Call& call, Signup& signup) {
  if (call.Param("type") != "forgetpwd") {
    return CodeRefusal("验证码用途不正确");
  }
  const auto mobile = call.Param("mobile");
  const auto user = ActiveUser(signup, mobile);
  const auto ticket = http::CookieValue(call.Request().get_header_value("Cookie"), kTicketCookie);
  // Without a live ticket of this client for this number the code is not even looked at, so
  // it can neither be guessed at nor spent from elsewhere.
  if (!user || !signup.tickets.IsLive(ticket, user->id)) {
    return CodeRefusal("找回密码已超时，请重新提交");
  }
  if (!signup.codes.Check("forgetpwd", mobile, call.Param("mobileVerifyNo"))) {
    return CodeRefusal("手机验证码错误");
  }
  signup.tickets.MarkChecked(ticket, user->id);
  return http::Ok({{"message", "验证通过"}});
}

nlohmann::json ChangeForgottenPassword(http::Call& call, Signup& signup) {
  const auto user = ActiveUser(signup, call.Param("mobile"));
  const auto password = signup.context.keys.Decrypt(call.Param("newpass"));
  if (!user || !password || !accounts::IsStrongEnough(*password)) {
    return http::Fail("修改失败");
  }
  if (!signup.tickets.Redeem(call.Param("uuid"), user->id)) {
    return http::Fail("校验失败");
  }
  signup.context.accounts.SetPassword(user->id, *password);
  signup.context.accounts.EndSignIns(user->id, CallersSignIn(call));
  call.Response().set_header("Set-Cookie", TicketCookie("", 0));
  return http::Ok();
}

}  // namespace

void RegisterRecoveryRoutes(http::Router& router, const std::shared_ptr<Signup>& signup) {
  // Two callers share this path: the recovery form sends a mobile number (and an always empty
  // picture code), the recharge page sends no parameter at all and reads the gift rule.
  router.Jsonp("/v/ajaxCheckMobile", [signup](http::Call& call) {
    if (!call.HasParam("mobile")) {
      return http::Ok(wallet::GiftRuleForPage(wallet::kRechargeGift));
    }
    return IssueTicket(call, *signup);
  });
  router.Jsonp("/restful/regservice/checkPath", [signup](http::Call& call) { return CheckCode(call, *signup); });
  router.Jsonp("/restful/regservice/modifyForgetPwd",
               [signup](http::Call& call) { return ChangeForgottenPassword(call, *signup); }, http::Work::kBlocking);
}

}  // namespace server::signup
