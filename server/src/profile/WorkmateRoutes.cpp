// Workmates: the role catalogue, and for a company's administrators (role 11) adding users to the
// company, setting their role and stopping their accounts.
#include "accounts/HashingGate.h"
#include "accounts/PasswordHash.h"
#include "accounts/SessionRoutes.h"
#include "profile/FormFields.h"
#include "profile/ProfileRoutes.h"
#include "sms/SmsSender.h"

#include <sodium.h>

#include <algorithm>

namespace server::profile {

namespace {

using nlohmann::json;

constexpr int kAdministrator = 11;
constexpr std::size_t kDefaultPasswordLength = 10;
// Each workmate added sends a text message signed by the platform, so the messages one company,
// and all of them together, can have sent in a day are limited.
constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kWorkmatesPerCompanyPerDay = 10;
constexpr std::int64_t kWorkmatesPerDay = 500;

accounts::User RequireAdministrator(http::Call& call, http::Context& context) {
  auto user = accounts::RequireUser(call, context);
  if (std::find(user.roleIds.begin(), user.roleIds.end(), kAdministrator) == user.roleIds.end()) {
    throw http::RouteFailure("没有权限");
  }
  return user;
}

std::int64_t RoleOf(const http::Call& call, http::Context& context) {
  const auto role = OptionalId(call, "roleId", "角色不存在");
  if (!role) {
    throw http::RouteFailure("角色不为空");
  }
  const auto lock = context.db.Lock();
  auto known = context.db.Prepare("SELECT 1 FROM roles WHERE id = ?1");
  known.BindAll(*role);
  if (!known.Step()) {
    throw http::RouteFailure("角色不存在");
  }
  return *role;
}

// A workmate of the administrator's own company; any other id reads as unknown.
std::int64_t WorkmateOf(const http::Call& call, http::Context& context, const accounts::User& administrator) {
  const auto id = OptionalId(call, "userId", "用户不存在");
  if (!id) {
    throw http::RouteFailure("用户不存在");
  }
  const auto lock = context.db.Lock();
  auto known = context.db.Prepare("SELECT 1 FROM users WHERE id = ?1 AND organisation_id = ?2");
  known.BindAll(*id, administrator.organisationId);
  if (!known.Step()) {
    throw http::RouteFailure("用户不存在");
  }
  return *id;
}

// Workmates are added, and their messages sent, within a day's allowance for the company and
// for all companies together: the users that joined a company someone else had made in the
// last day count. The caller holds the store's lock.
void RequireMessageAllowance(http::Context& context, std::int64_t organisationId) {
  const auto since = context.clock() - kDay;
  constexpr const char* kJoined =
      "SELECT COUNT(*) FROM users u WHERE u.created_at > ?1 AND (?2 = 0 OR u.organisation_id = ?2) AND "
      "EXISTS (SELECT 1 FROM users first WHERE first.organisation_id = u.organisation_id AND first.id < u.id)";
  auto company = context.db.Prepare(kJoined);
  company.BindAll(since, organisationId);
  auto all = context.db.Prepare(kJoined);
  all.BindAll(since, std::int64_t{0});
  if ((company.Step() && company.Int(0) >= kWorkmatesPerCompanyPerDay) || (all.Step() && all.Int(0) >= kWorkmatesPerDay)) {
    throw http::RouteFailure("今日添加同事的次数已达上限，请明天再试");
  }
}

// Letters and digits from libsodium's generator, with at least one of each, so that the password
// passes the page's strength rule when the workmate later changes it to something of their own.
std::string DefaultPassword() {
  constexpr std::string_view kLetters = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ";
  constexpr std::string_view kDigits = "23456789";
  std::string password;
  while (password.find_first_of(kLetters) == std::string::npos ||
         password.find_first_of(kDigits) == std::string::npos) {
    password.clear();
    for (std::size_t i = 0; i < kDefaultPasswordLength; ++i) {
      const auto pick = randombytes_uniform(static_cast<std::uint32_t>(kLetters.size() + kDigits.size()));
      password += pick < kLetters.size() ? kLetters[pick] : kDigits[pick - kLetters.size()];
    }
  }
  return password;
}

json AddWorkmate(http::Call& call, http::Context& context) {
  const auto administrator = RequireAdministrator(call, context);
  const auto name = Field(call, {"username", 20, "姓名", true});
  const auto mobile = Field(call, {"mobile", 11, "手机号", true});
  if (!accounts::IsMobileNumber(mobile)) {
    throw http::RouteFailure("手机号格式不正确");
  }
  const auto email = Field(call, {"email", 50, "邮箱", true});
  if (!IsEmailAddress(email)) {
    throw http::RouteFailure("邮箱格式不正确");
  }
  const auto role = RoleOf(call, context);
  if (context.accounts.FindByMobile(mobile)) {
    throw http::RouteFailure("该手机号已注册");
  }
  {
    // Before the password's hash, which takes a while.
    const auto lock = context.db.Lock();
    RequireMessageAllowance(context, administrator.organisationId);
  }
  const auto password = DefaultPassword();
  std::string hash;
  try {
    hash = accounts::HashPassword(password);
  } catch (const accounts::HashingBusy&) {
    throw http::RouteFailure("系统繁忙,请稍后重试");
  }
  {
    const auto lock = context.db.Lock();
    auto taken = context.db.Prepare("SELECT 1 FROM users WHERE mobile = ?1");
    taken.BindAll(mobile);
    if (taken.Step()) {
      throw http::RouteFailure("该手机号已注册");
    }
    RequireMessageAllowance(context, administrator.organisationId);
    context.db
        .Prepare(
            "INSERT INTO users(mobile, name, organisation_id, password_hash, reg_type, role_ids, email, created_at) "
            "VALUES (?1, ?2, ?3, ?4, '1001', ?5, ?6, ?7)")
        .BindAll(mobile, name, administrator.organisationId, hash, std::to_string(role), email, context.clock())
        .Run();
  }
  // The platform signs the message, so it carries no text a user wrote: the company's name only
  // once the platform has certified it.
  const auto company = administrator.orgStatus == "1" ? administrator.companyName + "的" : std::string();
  context.sms.Send(mobile, "【驰港】您已被添加为" + company + "同事。登录账号为本手机号，默认密码：" + password +
                               "，请登录后修改密码。");
  return http::Ok();
}

// The page sends the old role ids too; the store's are the ones that count. A company keeps at
// least one active administrator, since only an administrator can give the role.
json SetUserRole(http::Call& call, http::Context& context) {
  const auto administrator = RequireAdministrator(call, context);
  const auto workmate = WorkmateOf(call, context, administrator);
  const auto role = RoleOf(call, context);
  const auto lock = context.db.Lock();
  if (role != kAdministrator) {
    auto others = context.db.Prepare("SELECT role_ids FROM users WHERE organisation_id = ?1 AND id <> ?2 AND status = 1");
    others.BindAll(administrator.organisationId, workmate);
    bool another = false;
    while (!another && others.Step()) {
      const auto roles = accounts::ParseRoleIds(others.Text(0));
      another = std::find(roles.begin(), roles.end(), kAdministrator) != roles.end();
    }
    if (!another) {
      throw http::RouteFailure("公司至少需要一名管理员");
    }
  }
  context.db.Prepare("UPDATE users SET role_ids = ?2 WHERE id = ?1 AND organisation_id = ?3")
      .BindAll(workmate, std::to_string(role), administrator.organisationId)
      .Run();
  return http::Ok();
}

// A stopped account can no longer sign in, and whatever it is signed in with ends now.
json StopUser(http::Call& call, http::Context& context) {
  const auto administrator = RequireAdministrator(call, context);
  const auto workmate = WorkmateOf(call, context, administrator);
  if (workmate == administrator.id) {
    throw http::RouteFailure("不能停用自己的账号");
  }
  {
    const auto lock = context.db.Lock();
    context.db.Prepare("UPDATE users SET status = 0 WHERE id = ?1 AND organisation_id = ?2")
        .BindAll(workmate, administrator.organisationId)
        .Run();
  }
  context.accounts.EndSignIns(workmate);
  return http::Ok();
}

}  // namespace

void RegisterWorkmateRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.role.list", [&context](http::Call& call) {
    accounts::RequireUser(call, context);
    const auto lock = context.db.Lock();
    auto rows = context.db.Prepare("SELECT id, name FROM roles ORDER BY id");
    json roles = json::array();
    while (rows.Step()) {
      roles.push_back({{"id", rows.Int(0)}, {"name", rows.Text(1)}});
    }
    return http::Ok(std::move(roles));
  });
  router.Jsonp("/aperm/vendor/addworkmate/095I223.chs", [&context](http::Call& call) { return AddWorkmate(call, context); },
               http::Work::kBlocking);
  router.Jsonp("/aperm/vendor/setuserrole/079K53.chs", [&context](http::Call& call) { return SetUserRole(call, context); });
  router.Jsonp("/aperm/vendor/stopuser/9073U25.chs", [&context](http::Call& call) { return StopUser(call, context); });
}

}  // namespace server::profile
