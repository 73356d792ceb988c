// The signed-in user's own personal data.
#include "accounts/SessionRoutes.h"
#include "profile/FormFields.h"
#include "profile/ProfileRoutes.h"

namespace server::profile {

namespace {

using nlohmann::json;

json UserInfo(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto lock = context.db.Lock();
  auto row = context.db.Prepare("SELECT mobile, name, eng_name, office_phone, qq, email FROM users WHERE id = ?1");
  row.BindAll(user.id);
  row.Step();
  return http::Ok({{"loginid", row.Text(0)},
                   {"username", row.Text(1)},
                   {"engName", row.Text(2)},
                   {"officephone", row.Text(3)},
                   {"qq", row.Text(4)},
                   {"email", row.Text(5)}});
}

// The page also sends the login id; the session alone says whose data this is.
json SaveUserInfo(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  // The fields are checked in this order, and the first refusal ends the call before the lock is
  // taken, so a refused form changes nothing. Only engName may be empty, and an empty one
  // overwrites the stored value.
  const auto name = Field(call, {"username", 50, "用户名", true});
  const auto engName = Field(call, {"engName", 20, "英文姓名"});
  const auto officePhone = Field(call, {"officephone", 50, "固定电话", true});
  const auto qq = Field(call, {"qq", 25, "办公QQ", true});
  const auto email = Field(call, {"email", 50, "电子邮箱", true});
  const auto lock = context.db.Lock();
  // The id is bound first, as ?1, although the WHERE clause comes last; ?2 to ?6 then follow the
  // order of the SET list. The mobile number, which UserInfo returns as the login id, is left as
  // it is.
  context.db
      .Prepare("UPDATE users SET name = ?2, eng_name = ?3, office_phone = ?4, qq = ?5, email = ?6 WHERE id = ?1")
      .BindAll(user.id, name, engName, officePhone, qq, email)
      .Run();
  return http::Ok();
}

}  // namespace

// Both handlers hold the context by reference, so it must outlive them.
void RegisterPersonRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.user.info", [&context](http::Call& call) { return UserInfo(call, context); });
  router.Jsonp("/aperm/vendor/filldetail/683O2733625.chs",
               [&context](http::Call& call) { return SaveUserInfo(call, context); });
}

}  // namespace server::profile
