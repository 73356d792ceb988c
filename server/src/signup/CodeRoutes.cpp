#include "signup/SignupRoutes.h"

namespace server::signup {

void RegisterCodeRoutes(http::Router& router, const std::shared_ptr<Signup>& signup) {
  // The page ignores this reply; it tells a client only whether a limit stopped the code.
  router.Jsonp("/restful/commonservice/sendSms", [signup](http::Call& call) {
    const auto purpose = call.Param("type");
    const auto mobile = call.Param("mobile");
    if (purpose != "register" && purpose != "forgetpwd") {
      return http::Fail("验证码用途不正确");
    }
    if (!accounts::IsMobileNumber(mobile)) {
      return http::Fail("手机号格式不正确");
    }
    const auto& address = call.Request().remote_addr;
    // A recovery code for a number without an account is never sent, but counted like one, so
    // the reply does not tell which numbers have accounts.
    const bool recoverable = purpose == "register" || signup->context.accounts.FindByMobile(mobile);
    const auto outcome = recoverable ? signup->codes.Send(purpose, mobile, address)
                                     : signup->codes.CountOnly(mobile, address);
    switch (outcome) {
      case sms::SendOutcome::Sent:
        return http::Ok();
      case sms::SendOutcome::TooSoon:
        return http::Fail("验证码发送太频繁，请稍后再试");
      case sms::SendOutcome::DailyLimit:
        break;
    }
    return http::Fail("今日验证码次数已用完，请明天再试");
  });
}

}  // namespace server::signup
