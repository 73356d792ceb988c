// Workmates: only a company's administrators add, change and stop users, and only their own
// company's; a new workmate signs in with the password the text message carried; a stopped
// account loses every sign-in at once.
#include "ProfileServer.h"

#include "sms/OutboxSender.h"

namespace profiletest {
namespace {

// Sends add, role and stop requests as different signed-in users, then checks the reply's outcome
// text and what is left in the database. One administrator, s_own, and a plain colleague,
// s_workmate, share a company, while s_other belongs to another. NewWorkmate and With build the
// request forms, and PasswordSentTo reads the stored text message back to get the generated
// password. The accounts are static, so a test that stops a user adds one of its own first, and
// each test registers mobile numbers no other test uses.
constexpr const char* kAdd = "/aperm/vendor/addworkmate/095I223.chs";
constexpr const char* kSetRole = "/aperm/vendor/setuserrole/079K53.chs";
constexpr const char* kStop = "/aperm/vendor/stopuser/9073U25.chs";

class WorkmateRoutes : public ProfileServer {
 protected:
  // A form the add route accepts as it stands, provided the mobile is valid and not yet
  // registered. Refusal cases start from it and spoil one field.
  static httplib::Params NewWorkmate(const std::string& mobile) {
    return {{"i", "0"}, {"email", "new@example.com"}, {"mobile", mobile}, {"username", "新同事"}, {"roleId", "12"}};
  }

  // Params is a multimap: without the erase, emplace would put a second value beside the old one
  // instead of replacing it. The form is taken by value, so the caller's copy keeps its fields.
  static httplib::Params With(httplib::Params params, const std::string& name, const std::string& value) {
    params.erase(name);
    params.emplace(name, value);
    return params;
  }

  // Expects exactly one message to the number, so a duplicate or a stray message from an earlier
  // refused request fails here too. ADD_FAILURE does not stop the test; the empty result makes the
  // sign-in that follows fail as well.
  static std::string PasswordSentTo(const std::string& mobile) {
    server::sms::OutboxSender outbox(*s_db, [] { return kNow; });
    const auto messages = outbox.List(mobile);
    if (messages.size() != 1) {
      ADD_FAILURE() << messages.size() << " messages to " << mobile;
      return {};
    }
    const std::string marker = "默认密码：";
    // Positions and sizes are bytes, not characters: the marker's five characters take 15 bytes in
    // UTF-8. With start at 40 and the comma at 63, the password is the 63 - 40 - 15 = 8 bytes from
    // 55. If the marker is missing, start is npos, the second find gives npos too, and the check
    // below catches both.
    const auto start = messages[0].text.find(marker);
    const auto end = messages[0].text.find("，", start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << messages[0].text;
      return {};
    }
    return messages[0].text.substr(start + marker.size(), end - start - marker.size());
  }
};

TEST_F(WorkmateRoutes, OnlyAdministratorsManageWorkmates) {
  // Reading the role list needs no administrator, so the refusals below are about the changes and
  // not about the account being signed in.
  EXPECT_EQ(Get("/api/get.role.list", {{"i", "0"}}, s_workmate).at("result").size(), 3u);
  // The target is in the caller's own company, which leaves the caller's role as the only ground
  // for refusal.
  const std::pair<const char*, httplib::Params> calls[] = {
      {kAdd, NewWorkmate("13700137009")},
      {kSetRole, {{"userId", std::to_string(s_own.userId)}, {"oldRoleId", "11"}, {"roleId", "12"}}},
      {kStop, {{"userId", std::to_string(s_own.userId)}}}};
  for (const auto& [path, params] : calls) {
    EXPECT_EQ(Outcome(Get(path, params, s_workmate)), "没有权限") << path;
  }
  // Joins roles and status so one comparison covers both. A reply alone would not show a change
  // written before the refusal.
  EXPECT_EQ(Text("SELECT role_ids || '|' || status FROM users WHERE id = ?1", s_own.userId), "11|1");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM users WHERE mobile = ?1", std::string("13700137009")), "0");
}

TEST_F(WorkmateRoutes, ANewWorkmateSignsInWithThePasswordFromTheTextMessage) {
  // Each form breaks one rule, and the expected text tells which check refused it. The last four
  // use the number that is registered successfully afterwards.
  const std::pair<httplib::Params, const char*> refused[] = {
      {NewWorkmate(s_other.mobile), "该手机号已注册"},
      {NewWorkmate("12345678901"), "手机号格式不正确"},
      {With(NewWorkmate("13700137001"), "email", "not-an-address"), "邮箱格式不正确"},
      {With(NewWorkmate("13700137001"), "roleId", "99"), "角色不存在"},
      {With(NewWorkmate("13700137001"), "roleId", ""), "角色不为空"},
      {With(NewWorkmate("13700137001"), "username", " "), "姓名不为空"},
  };
  for (const auto& [params, outcome] : refused) {
    EXPECT_EQ(Outcome(Get(kAdd, params, s_own)), outcome);
  }
  // Also proves that the refusals stored nothing: had one of them created the user, this would
  // answer that the number is already registered.
  ASSERT_EQ(Outcome(Get(kAdd, NewWorkmate("13700137001"), s_own)), "ok");

  const auto password = PasswordSentTo("13700137001");
  server::accounts::Accounts accounts(*s_db);
  const auto user = accounts.CheckPassword("13700137001", password);
  ASSERT_TRUE(user) << password;
  // The form names no company; the new user gets that of the administrator who sent it.
  EXPECT_EQ(user->organisationId, s_own.companyId);
  EXPECT_EQ(user->roleIds, std::vector<int>{12});
  EXPECT_EQ(user->status, 1);

  // The new user has to appear among the first eight rows, because only page one is read.
  const httplib::Params page = {{"pager.pageSize", "8"}, {"pager.currentPage", "1"}};
  // Each reply is kept whole: a range-for over a member of a temporary would outlive it.
  const auto own = Get("/aperm/vendor/getUserList/hil", page, s_own);
  bool listed = false;
  for (const auto& row : own.at("result")) {
    listed = listed || (row.at("loginid") == "13700137001" && row.at("email") == "new@example.com");
  }
  EXPECT_TRUE(listed) << own.dump();
  const auto others = Get("/aperm/vendor/getUserList/hil", page, s_other);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(others.at("result").empty());
  for (const auto& row : others.at("result")) {
    EXPECT_NE(row.at("loginid"), "13700137001");
  }
}

TEST_F(WorkmateRoutes, TheMessageCarriesNoTextAUserWroteButACertifiedCompanyName) {
  const auto unnamed = Add("13600136001", "未命名", {11});
  Execute("UPDATE organisations SET name = '' WHERE id = ?1", unnamed.companyId);
  const auto certified = Add("13600136002", "认证物流", {11});
  Execute("UPDATE organisations SET org_status = '1' WHERE id = ?1", certified.companyId);
  ASSERT_EQ(Outcome(Get(kAdd, NewWorkmate("13700137011"), unnamed)), "ok");
  ASSERT_EQ(Outcome(Get(kAdd, NewWorkmate("13700137012"), s_own)), "ok");
  ASSERT_EQ(Outcome(Get(kAdd, NewWorkmate("13700137013"), certified)), "ok");
  server::sms::OutboxSender outbox(*s_db, [] { return kNow; });
  // Neither the administrator's name nor a company name nobody has checked.
  EXPECT_EQ(outbox.List("13700137011").at(0).text.rfind("【驰港】您已被添加为同事。登录账号为本手机号", 0), 0u);
  EXPECT_EQ(outbox.List("13700137012").at(0).text.rfind("【驰港】您已被添加为同事。登录账号为本手机号", 0), 0u);
  EXPECT_EQ(outbox.List("13700137013").at(0).text.rfind("【驰港】您已被添加为认证物流的同事。", 0), 0u);
}

TEST_F(WorkmateRoutes, AddingWorkmatesStopsAtTheCompanysDailyAllowance) {
  const auto busy = Add("13600136100", "招人公司", {11});
  int added = 0;
  std::string refused;
  for (int i = 0; i < 12 && refused.empty(); ++i) {
    const auto outcome = Outcome(Get(kAdd, NewWorkmate("1350013" + std::to_string(6100 + i)), busy));
    if (outcome == "ok") {
      ++added;
    } else {
      refused = outcome;
    }
  }
  EXPECT_EQ(added, 10);
  EXPECT_EQ(refused, "今日添加同事的次数已达上限，请明天再试");
  server::sms::OutboxSender outbox(*s_db, [] { return kNow; });
  EXPECT_TRUE(outbox.List("13500136110").empty());
  EXPECT_EQ(Text("SELECT COUNT(*) FROM users WHERE mobile = '13500136110'"), "0");
  // Another company still has its own allowance.
  EXPECT_EQ(Outcome(Get(kAdd, NewWorkmate("13500136200"), s_other)), "ok");
}

TEST_F(WorkmateRoutes, TheLastAdministratorKeepsTheRole) {
  const auto alone = Add("13600136300", "独管公司", {11});
  const auto self = std::to_string(alone.userId);
  EXPECT_EQ(Outcome(Get(kSetRole, {{"userId", self}, {"oldRoleId", "11"}, {"roleId", "12"}}, alone)),
            "公司至少需要一名管理员");
  EXPECT_EQ(Text("SELECT role_ids FROM users WHERE id = ?1", alone.userId), "11");
  // With a second administrator, either may hand the role on.
  const auto second = Add("13600136301", "独管公司", {11});
  ASSERT_EQ(second.companyId, alone.companyId);
  EXPECT_EQ(Outcome(Get(kSetRole, {{"userId", self}, {"roleId", "12"}}, alone)), "ok");
  EXPECT_EQ(Outcome(Get(kSetRole, {{"userId", std::to_string(second.userId)}, {"roleId", "13"}}, second)),
            "公司至少需要一名管理员");
}

TEST_F(WorkmateRoutes, AnotherCompanysUsersAreNeverChanged) {
  const auto foreign = std::to_string(s_other.userId);
  // The reply is the one for a user that does not exist, not the one for missing permission.
  EXPECT_EQ(Outcome(Get(kSetRole, {{"userId", foreign}, {"oldRoleId", "11"}, {"roleId", "13"}}, s_own)), "用户不存在");
  EXPECT_EQ(Outcome(Get(kStop, {{"userId", foreign}}, s_own)), "用户不存在");
  EXPECT_EQ(Text("SELECT role_ids || '|' || status FROM users WHERE id = ?1", s_other.userId), "11|1");
  EXPECT_EQ(Outcome(Get("/api/get.user.info", {{"i", "0"}}, s_other)), "ok");

  // The same call succeeds inside the company, so the refusals above come from the target's
  // company and not from a malformed request.
  EXPECT_EQ(Outcome(Get(kSetRole, {{"userId", std::to_string(s_workmate.userId)}, {"oldRoleId", "12"}, {"roleId", "13"}},
                        s_own)),
            "ok");
  EXPECT_EQ(Text("SELECT role_ids FROM users WHERE id = ?1", s_workmate.userId), "13");
  // Puts the shared workmate's role back to 12, and shows that oldRoleId may be left out.
  EXPECT_EQ(Outcome(Get(kSetRole, {{"userId", std::to_string(s_workmate.userId)}, {"roleId", "12"}}, s_own)), "ok");
}

TEST_F(WorkmateRoutes, AStoppedWorkmateLosesEverySignInAtOnce) {
  EXPECT_EQ(Outcome(Get(kStop, {{"userId", std::to_string(s_own.userId)}}, s_own)), "不能停用自己的账号");

  // A user made for this test, since stopping one of the shared accounts would spoil it for the
  // others.
  const auto target = Add("13700137002", "本公司", {12});
  const auto secondSession = SignIn(target.userId);
  // Expires a day (86400 seconds) after kNow, so its disappearance below is due to the stop and
  // not to its age.
  Execute("INSERT INTO device_credentials(id_hash, user_id, created_at, expires_at) VALUES ('d1', ?1, ?2, ?3)",
          target.userId, kNow, kNow + 86400);
  // Shows that the session works beforehand; otherwise the refusal after the stop would prove
  // nothing.
  ASSERT_EQ(Outcome(Get("/api/get.user.info", {{"i", "0"}}, target)), "ok");

  ASSERT_EQ(Outcome(Get(kStop, {{"userId", std::to_string(target.userId)}}, s_own)), "ok");
  EXPECT_EQ(Outcome(Get("/api/get.user.info", {{"i", "0"}}, target)), "请先登录");
  EXPECT_EQ(Outcome(Get("/api/get.user.info", {{"i", "0"}}, secondSession)), "请先登录");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM sessions WHERE user_id = ?1", target.userId), "0");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM device_credentials WHERE user_id = ?1", target.userId), "0");
  server::accounts::Accounts accounts(*s_db);
  EXPECT_FALSE(accounts.CheckPassword("13700137002", "Secret-123"));
  // The administrator's own sign-in is untouched.
  EXPECT_EQ(Outcome(Get("/api/get.user.info", {{"i", "0"}}, s_own)), "ok");
}

}  // namespace
}  // namespace profiletest
