/*
 * Answers the requests by which a client fetches the RSA public key, signs in by password or
 * device token, obtains a token and signs out. A password is decrypted by the key ring, counted by
 * the throttle and checked against the accounts; only then do a session and a new device
 * credential follow. The token way rests on the credential in the device cookie, which the
 * password way issues and the sign-out revokes.
 */
#include "accounts/LoginRoutes.h"

#include "accounts/Accounts.h"
#include "accounts/DeviceSignIn.h"
#include "accounts/HashingGate.h"
#include "accounts/PasswordKeyRing.h"
#include "accounts/SignInThrottle.h"
#include "http/Text.h"

#include <memory>
#include <optional>
#include <string>

namespace server::accounts {

namespace {

// Shared by the handlers through a shared_ptr, so it lives as long as they do. The context is held
// by reference and has to outlive them.
struct SignIn {
  SignIn(http::Context& context)
      : context(context),
        devices(context.db, context.clock),
        throttle(context.db, context.clock) {}

  http::Context& context;
  DeviceSignIn devices;
  SignInThrottle throttle;
};

// The sign-in check answers with its own fields instead of the common reply object. The page
// shows errorMsg as markup, so the texts here are our own and never echo what was sent.
nlohmann::json Refusal(const std::string& message) { return {{"success", false}, {"errorMsg", message}}; }

// Rounds up to whole minutes, so a running lock is not shown as 0: 1 to 60 seconds give 1, 61 give
// (61 + 59) / 60 = 2, the full 900 give 15.
std::string LockedMessage(std::int64_t seconds) {
  return "密码错误次数过多，请<b>" + std::to_string((seconds + 59) / 60) + "</b>分钟后再试";
}

std::string DeviceCredential(http::Call& call) {
  return http::CookieValue(call.Request().get_header_value("Cookie"), DeviceSignIn::kCookieName);
}

nlohmann::json SignedIn(http::Call& call, const User& user) {
  call.OpenSession(user.id);
  return {
      {"success", true},         {"errorMsg", ""},           {"loginid", user.mobile},
      {"regType", user.regType}, {"orgStatus", user.orgStatus}, {"name", user.name},
      {"companyName", user.companyName},
  };
}

nlohmann::json PasswordSignIn(http::Call& call, SignIn& signIn) {
  const auto mobile = call.Param("j_username");
  if (!IsMobileNumber(mobile)) {
    return Refusal("手机号或密码错误");
  }
  // Decrypted before the throttle is asked, so a text that no accepted key can read costs the id
  // no try.
  const auto password = signIn.context.keys.Decrypt(call.Param("j_password"));
  if (!password) {
    return Refusal("登录信息无法识别，请重新登录");
  }
  const auto& address = call.Request().remote_addr;
  // Has to stay in scope during the check: its inFlight member marks the attempt as undecided
  // until this function returns. Succeed or Withdraw must run before that, or the attempt stands
  // as a wrong one.
  const auto attempt = signIn.throttle.Begin(mobile, address);
  if (!attempt.admitted) {
    return Refusal(attempt.busy ? "服务器繁忙，请稍后再试" : LockedMessage(attempt.lockedFor));
  }
  std::optional<User> user;
  try {
    user = signIn.context.accounts.CheckPassword(mobile, *password);
  } catch (const HashingBusy&) {
    // Not checked, so not a guess: the attempt is taken back. The text is the server's usual
    // busy answer, in the fields the sign-in reply is read by.
    signIn.throttle.Withdraw(mobile, address);
    return Refusal("服务器繁忙，请稍后再试");
  }
  if (!user) {
    // With left at 0 this attempt used the last try, so the reply names the full lock instead of a
    // number of tries.
    return Refusal(attempt.left > 0 ? "手机号或密码错误，还可尝试<b>" + std::to_string(attempt.left) + "</b>次"
                                    : LockedMessage(SignInThrottle::kLockSeconds));
  }
  signIn.throttle.Succeed(mobile, address);
  auto reply = SignedIn(call, *user);
  // After the session cookie, which OpenSession sets in place of any earlier one.
  const auto credential = signIn.devices.Issue(user->id, DeviceCredential(call));
  call.Response().set_header("Set-Cookie", DeviceSignIn::CookieFor(credential));
  return reply;
}

nlohmann::json TokenSignIn(http::Call& call, SignIn& signIn) {
  const auto userId = signIn.devices.Redeem(DeviceCredential(call), call.Param("j_username"), call.Param("j_password"));
  const auto user = userId ? signIn.context.accounts.FindById(*userId) : std::nullopt;
  if (!user || user->status != 1) {
    return Refusal("自动登录已失效，请重新登录");
  }
  return SignedIn(call, *user);
}

}  // namespace

void RegisterLoginRoutes(http::Router& router, http::Context& context) {
  auto signIn = std::make_shared<SignIn>(context);

  router.Jsonp("/restful/commonservice/getpubkeysjsonp", [signIn](http::Call&) {
    const auto key = signIn->context.keys.Current();
    return nlohmann::json{{"rsaModulus", key->ModulusHex()}, {"rsaPublicExponent", key->PublicExponentHex()}};
  });

  // Registered as blocking work because the password mode may have to wait for a place in the
  // hashing gate.
  router.Jsonp("/j_login_security_check", [signIn](http::Call& call) {
    const auto mode = call.Param("j_mode");
    if (mode == "static") {
      return PasswordSignIn(call, *signIn);
    }
    if (mode == "wxss") {
      return TokenSignIn(call, *signIn);
    }
    return Refusal("登录方式不正确");
  }, http::Work::kBlocking);

  router.Jsonp("/api/get.wx.sso.token", [signIn](http::Call& call) {
    const auto token = signIn->devices.TokenFor(DeviceCredential(call), call.Param("j_username"));
    if (!token) {
      return http::Fail("请重新登录");
    }
    auto reply = http::Ok();
    reply["wxssotoken"] = *token;
    return reply;
  });

  // Closing the session alone would leave the device credential good for an automatic sign-in, so
  // it is revoked as well and its cookie expired.
  router.Jsonp("/api/exit.sys", [signIn](http::Call& call) {
    call.CloseSession();
    signIn->devices.Revoke(DeviceCredential(call));
    call.Response().set_header("Set-Cookie", DeviceSignIn::ExpiredCookie());
    return http::Ok();
  });
}

}  // namespace server::accounts
