/*
 * Resolves a call's session to its user and reports that user's details with the session's
 * PRETOKEN. RequireUser either returns an active user or throws, so its callers need no check of
 * their own.
 */
#include "accounts/SessionRoutes.h"

namespace server::accounts {

namespace {

nlohmann::json SessionResult(const User& user, const http::Session& session) {
  return {
      {"loginid", user.mobile},
      {"name", user.name},
      {"orgStatus", user.orgStatus},
      {"regType", user.regType},
      {"companyName", user.companyName},
      {"roleids", RoleIdsText(user.roleIds)},
      {"PRETOKEN", session.pretoken},
  };
}

}  // namespace

User RequireUser(http::Call& call, http::Context& context) {
  const auto& session = call.CurrentSession();
  if (session) {
    // Looked up on each call, so a user whose status is no longer 1 is refused despite an open
    // session.
    auto user = context.accounts.FindById(session->userId);
    if (user && user->status == 1) {
      return *user;
    }
  }
  throw http::RouteFailure("请先登录");
}

void RegisterSessionRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.user.session", [&context](http::Call& call) {
    const auto user = RequireUser(call, context);
    // The session can be dereferenced because RequireUser throws without one.
    return http::Ok(SessionResult(user, *call.CurrentSession()));
  });
}

}  // namespace server::accounts
