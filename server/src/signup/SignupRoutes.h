#pragma once

#include "accounts/Accounts.h"
#include "accounts/SignInThrottle.h"
#include "http/Context.h"
#include "http/Jsonp.h"
#include "signup/LookupThrottle.h"
#include "signup/RecoveryTickets.h"
#include "sms/SmsCodes.h"

namespace server::signup {

// Getting in without an account or without its password: codes by text message, registration,
// password recovery, and the signed-in user's password change.
void RegisterSignupRoutes(http::Router& router, http::Context& context);

// What the routes of this area share.
struct Signup {
  explicit Signup(http::Context& context)
      : context(context),
        codes(context.db, context.sms, context.clock),
        tickets(context.db, context.clock),
        throttle(context.db, context.clock),
        lookups(context.clock) {}

  http::Context& context;
  sms::SmsCodes codes;
  RecoveryTickets tickets;
  accounts::SignInThrottle throttle;
  LookupThrottle lookups;
};

// The caller's own session and automatic-sign-in credential, which a password change or reset
// leaves alive while it ends the user's others.
accounts::KeptSignIn CallersSignIn(http::Call& call);

void RegisterCodeRoutes(http::Router& router, const std::shared_ptr<Signup>& signup);
void RegisterRegistrationRoutes(http::Router& router, const std::shared_ptr<Signup>& signup);
void RegisterRecoveryRoutes(http::Router& router, const std::shared_ptr<Signup>& signup);
void RegisterPasswordChangeRoutes(http::Router& router, const std::shared_ptr<Signup>& signup);

}  // namespace server::signup
