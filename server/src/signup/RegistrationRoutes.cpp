#include "accounts/HashingGate.h"
#include "accounts/PasswordKeyRing.h"
#include "accounts/PasswordRule.h"
#include "signup/SignupRoutes.h"
#include "store/EmbeddedFiles.h"

namespace server::signup {

namespace {

// The refusals the registration page tells apart by result.errorCode.
constexpr int kRegistrationFailed = 2006;
constexpr int kWrongCode = 2001;
constexpr int kAlreadyRegistered = 9002;
// The form's limit of the QQ number, which registration keeps for the personal data.
constexpr std::size_t kQqLength = 15;

nlohmann::json Refusal(int errorCode) {
  return {{"returnCode", 0}, {"result", {{"errorCode", errorCode}}}};
}

nlohmann::json Register(http::Call& call, Signup& signup) {
  const auto mobile = call.Param("mobile");
  if (call.Param("orgNature") != "1001" || !accounts::IsMobileNumber(mobile) || call.Param("loginMobile") != mobile ||
      call.Param("qq").size() > kQqLength) {
    return Refusal(kRegistrationFailed);
  }
  const auto password = signup.context.keys.Decrypt(call.Param("loginPwd"));
  const auto repeated = signup.context.keys.Decrypt(call.Param("loginRePwd"));
  if (!password || !repeated || *password != *repeated || !accounts::IsStrongEnough(*password)) {
    return Refusal(kRegistrationFailed);
  }
  // The code first: whether a number is registered is told only to the one who has its code.
  if (!signup.codes.Check("register", mobile, call.Param("mobileVerifyNo"))) {
    return Refusal(kWrongCode);
  }
  try {
    const auto user = signup.context.accounts.AddSelfRegistered(
        {mobile, *password, call.Param("qq"), call.Param("inviteCode")}, signup.context.clock());
    if (!user) {
      return Refusal(kAlreadyRegistered);
    }
    return http::Ok({{"loginid", user->mobile}});
  } catch (const accounts::HashingBusy&) {
    return http::Fail("服务器繁忙，请稍后再试");
  }
}

}  // namespace

void RegisterRegistrationRoutes(http::Router& router, const std::shared_ptr<Signup>& signup) {
  router.Jsonp("/restful/regservice/wxstep1", [signup](http::Call& call) { return Register(call, *signup); }, http::Work::kBlocking);
  router.Page("/v2/views/register/registeragree.html", [](http::Call& call) {
    call.Response().set_content(std::string(*EmbeddedFile("www/registeragree.html")), "text/html; charset=utf-8");
  });
}

}  // namespace server::signup
