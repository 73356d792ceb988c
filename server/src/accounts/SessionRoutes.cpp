#include "accounts/SessionRoutes.h"

namespace server::routes {

namespace {

nlohmann::json SessionResult(const accounts::User& user, const http::Session& session) {
  return {
      {"loginid", user.mobile},
      {"name", user.name},
      {"orgStatus", user.orgStatus},
      {"regType", user.regType},
      {"companyName", user.companyName},
      {"roleids", accounts::RoleIdsText(user.roleIds)},
      {"PRETOKEN", session.pretoken},
  };
}

}  // namespace

accounts::User RequireUser(http::Call& call, Context& context) {
  const auto& session = call.CurrentSession();
  if (session) {
    auto user = context.accounts.FindById(session->userId);
    if (user && user->status == 1) {
      return *user;
    }
  }
  throw http::RouteFailure("请先登录");
}

void RegisterSessionRoutes(http::Router& router, Context& context) {
  router.Jsonp("/api/get.user.session", [&context](http::Call& call) {
    const auto user = RequireUser(call, context);
    return http::Ok(SessionResult(user, *call.CurrentSession()));
  });
}

}  // namespace server::routes
