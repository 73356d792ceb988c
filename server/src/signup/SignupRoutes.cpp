/*
 * Builds the one Signup that all routes of this area share, and reads from a request's cookies
 * which sign-in to keep.
 */
#include "signup/SignupRoutes.h"

#include "accounts/DeviceSignIn.h"
#include "http/Text.h"

#include <memory>

namespace server::signup {

accounts::KeptSignIn CallersSignIn(http::Call& call) {
  const auto cookies = call.Request().get_header_value("Cookie");
  return {http::Sessions::IdFromCookieHeader(cookies), http::CookieValue(cookies, accounts::DeviceSignIn::kCookieName)};
}

void RegisterSignupRoutes(http::Router& router, http::Context& context) {
  // The registration and recovery handlers capture this pointer by value, which keeps it alive
  // after this function returns.
  const auto signup = std::make_shared<Signup>(context);
  RegisterCodeRoutes(router, signup);
  RegisterRegistrationRoutes(router, signup);
  RegisterRecoveryRoutes(router, signup);
  RegisterPasswordChangeRoutes(router, signup);
}

}  // namespace server::signup
