/*
 * Changes the signed-in user's password: the three fields are decrypted, the new password is
 * checked, then the old one is tried under the throttle, and only after that is the new one stored
 * and EndSignIns called. The checks on the new password come before the attempt begins, so a
 * mistyped repeat does not count as a guess.
 */
#include "accounts/HashingGate.h"
#include "accounts/PasswordKeyRing.h"
#include "accounts/PasswordRule.h"
#include "accounts/SessionRoutes.h"
#include "signup/SignupRoutes.h"

namespace server::signup {

namespace {

// The three passwords come encrypted like the sign-in's. The old one is a guess like any
// sign-in's, so it counts against the same brake.
nlohmann::json ChangePassword(http::Call& call, Signup& signup) {
  const auto user = accounts::RequireUser(call, signup.context);
  auto& keys = signup.context.keys;
  const auto old = keys.Decrypt(call.Param("oldPassword"));
  const auto fresh = keys.Decrypt(call.Param("newPassword"));
  const auto repeated = keys.Decrypt(call.Param("rePassword"));
  if (!old || !fresh || !repeated) {
    return http::Fail("密码无法识别，请重新输入");
  }
  if (!accounts::IsStrongEnough(*fresh)) {
    return http::Fail("密码强度不够，请使用数字大小写字母组合(最少6位)");
  }
  if (*fresh != *repeated) {
    return http::Fail("密码不相等");
  }
  const auto& address = call.Request().remote_addr;
  const auto attempt = signup.throttle.Begin(user.mobile, address);
  if (!attempt.admitted) {
    return http::Fail(attempt.busy ? "服务器繁忙，请稍后再试" : "密码错误次数过多，请稍后再试");
  }
  std::optional<accounts::User> checked;
  try {
    checked = signup.context.accounts.CheckPassword(user.mobile, *old);
  } catch (const accounts::HashingBusy&) {
    // With hashing busy the old password was never judged, so the attempt is taken back.
    signup.throttle.Withdraw(user.mobile, address);
    return http::Fail("服务器繁忙，请稍后再试");
  }
  if (!checked) {
    // Neither Withdraw nor Succeed runs on this path, so the wrong guess stays counted.
    return http::Fail("旧密码不正确");
  }
  signup.throttle.Succeed(user.mobile, address);
  signup.context.accounts.SetPassword(user.id, *fresh);
  signup.context.accounts.EndSignIns(user.id, CallersSignIn(call));
  return http::Ok();
}

}  // namespace

void RegisterPasswordChangeRoutes(http::Router& router, const std::shared_ptr<Signup>& signup) {
  // Password hashing takes a while, hence the blocking kind of work. The handler's own shared_ptr
  // keeps the signup state alive as long as the route.
  router.Jsonp("/aperm/vendor/userpassword/8076HG21.chs",
               [signup](http::Call& call) { return ChangePassword(call, *signup); }, http::Work::kBlocking);
}

}  // namespace server::signup
