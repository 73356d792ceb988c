// The session cookie and /api/get.user.session, with sessions opened in the server's store the
// way the sign-in opens them.
#include "ServerProcess.h"

#include "accounts/Accounts.h"
#include "base/Clock.h"
#include "http/Sessions.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <thread>

namespace servertest {
namespace {

constexpr const char* kMobile = "13912345678";

// The server process and this test process open the same store file, so a session inserted here is
// seen by the server at the next request. Rows stay for the whole suite: the queries over the
// sessions table also meet sessions opened by other tests.
class SessionRouteTest : public ::testing::Test {
 protected:
  // The user is added by the command before the server starts, and the store is opened here last,
  // when both have already used the data folder.
  static void SetUpTestSuite() {
    s_folder = std::make_unique<TempFolder>();
    const auto data = s_folder->Path() / "data";
    // The password goes in on standard input, ended by a newline, and not among the arguments.
    const auto added = RunServerCommand({"user", "add", "--mobile", kMobile, "--name",
                                         "欧阳小明同学", "--company", "东莞长安五金制品厂", "--certified", "--roles", "11,12",
                                         "--data", data.string()}, "Secret-123\n");
    ASSERT_EQ(added.exitCode, 0) << added.err;
    s_server = std::make_unique<ServerProcess>(data);
    s_db = std::make_unique<server::store::Database>(data / "platform.db");
    s_userId = server::accounts::Accounts(*s_db).FindByMobile(kMobile)->id;
  }
  static void TearDownTestSuite() {
    // The connection is closed and the server stopped before the folder holding their files is
    // removed.
    s_db.reset();
    s_server.reset();
    s_folder.reset();
  }

  // Opens a session as if signed in at the given time.
  static std::string OpenSession(std::int64_t at) {
    // The clock is frozen at the given time, so the expiry is counted from there: a time in the
    // past gives a session that is partly or wholly used up.
    server::http::Sessions sessions(*s_db, [at] { return at; });
    return sessions.Open(s_userId);
  }

  static httplib::Result SessionReply(const std::string& cookie) {
    httplib::Headers headers;
    // An empty string sends no Cookie header at all, which differs from a header with an empty
    // value.
    if (!cookie.empty()) {
      headers.emplace("Cookie", cookie);
    }
    return s_server->Client().Get("/api/get.user.session?callback=cb&_=5", headers);
  }

  static std::unique_ptr<TempFolder> s_folder;
  static std::unique_ptr<ServerProcess> s_server;
  static std::unique_ptr<server::store::Database> s_db;
  static std::int64_t s_userId;
};

std::unique_ptr<TempFolder> SessionRouteTest::s_folder;
std::unique_ptr<ServerProcess> SessionRouteTest::s_server;
std::unique_ptr<server::store::Database> SessionRouteTest::s_db;
std::int64_t SessionRouteTest::s_userId = 0;

TEST_F(SessionRouteTest, WithoutCookieThereIsNoSession) {
  const auto reply = SessionReply("");
  ASSERT_TRUE(reply);
  const auto value = ParseJsonp(reply->body).value;
  EXPECT_EQ(value.at("returnCode"), 0);
  // The result key is present even without a session; only returnCode tells the two cases apart.
  EXPECT_TRUE(value.contains("result"));
  EXPECT_FALSE(reply->has_header("Set-Cookie"));
}

TEST_F(SessionRouteTest, LiveSessionReportsTheUser) {
  const auto id = OpenSession(server::base::SystemNow());
  EXPECT_GE(id.size(), 32u);  // at least 128 bits in hex
  // The session cookie stands between two others, so the server has to pick it out by name and not
  // by position.
  const auto reply = SessionReply("other=1; drayko_session=" + id + "; theme=blue");
  ASSERT_TRUE(reply);
  const auto value = ParseJsonp(reply->body).value;
  ASSERT_EQ(value.at("returnCode"), 1) << reply->body;
  const auto& result = value.at("result");
  EXPECT_EQ(result.at("loginid"), kMobile);
  EXPECT_EQ(result.at("name"), "欧阳小明同学");
  EXPECT_EQ(result.at("orgStatus"), "1");
  // The user was added without a registration type, so this is the value the command fills in.
  EXPECT_EQ(result.at("regType"), "1001");
  EXPECT_EQ(result.at("companyName"), "东莞长安五金制品厂");
  // The command took "11,12"; the reply wraps the list in commas, so each id has one on both
  // sides.
  EXPECT_EQ(result.at("roleids"), ",11,12,");
  EXPECT_FALSE(result.at("PRETOKEN").get<std::string>().empty());
  // The cookie is sent again with the session's full lifetime, for the client to keep it.
  const auto cookie = reply->get_header_value("Set-Cookie");
  EXPECT_TRUE(cookie.starts_with("drayko_session=" + id + ";")) << cookie;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("Path=/"), std::string::npos);
  // 1209600 seconds are 14 days of 86400.
  EXPECT_NE(cookie.find("Max-Age=1209600"), std::string::npos) << cookie;
}

TEST_F(SessionRouteTest, UnknownOrMalformedCookieIsNoSession) {
  // Hex digits only, but no session was opened under this id.
  const std::string fake(64, 'a');
  // The last cookie carries a live id under a longer name, so matching only the start of the name
  // would wrongly accept it.
  const std::vector<std::string> cookies{"drayko_session=" + fake, "drayko_session=", "drayko_session=xyz'--",
                                        "drayko_session_x=" + OpenSession(server::base::SystemNow())};
  for (const auto& cookie : cookies) {
    const auto reply = SessionReply(cookie);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParseJsonp(reply->body).value.at("returnCode"), 0) << cookie;
  }
}

TEST_F(SessionRouteTest, ExpiredSessionIsRefusedAndForgotten) {
  const auto lifetime = server::http::Sessions::kLifetime;
  // Opened a lifetime and a minute ago, the session ran out 60 seconds before the request.
  const auto id = OpenSession(server::base::SystemNow() - lifetime - 60);
  const auto reply = SessionReply("drayko_session=" + id);
  ASSERT_TRUE(reply);
  EXPECT_EQ(ParseJsonp(reply->body).value.at("returnCode"), 0);
  // The server dropped the expired row: the same id stays refused.
  auto count = s_db->Prepare("SELECT COUNT(*) FROM sessions WHERE expires_at <= ?1");
  count.BindAll(server::base::SystemNow());
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Int(0), 0);
}

TEST_F(SessionRouteTest, SessionNearItsEndIsExtendedByUse) {
  const auto lifetime = server::http::Sessions::kLifetime;
  // Two minutes are left of this session, so it is still accepted.
  const auto id = OpenSession(server::base::SystemNow() - lifetime + 120);
  ASSERT_EQ(ParseJsonp(SessionReply("drayko_session=" + id)->body).value.at("returnCode"), 1);
  auto expiry = s_db->Prepare("SELECT MAX(expires_at) FROM sessions");
  ASSERT_TRUE(expiry.Step());
  // The minute of slack covers the time between the renewal in the server and this check.
  EXPECT_GE(expiry.Int(0), server::base::SystemNow() + lifetime - 60);
}

TEST_F(SessionRouteTest, RenewalWaitsForAnotherProcessWritingAndSucceeds) {
  const auto lifetime = server::http::Sessions::kLifetime;
  // Unrenewed, the session would end at now + lifetime - 120, below the bound checked at the end,
  // so only a real renewal passes.
  const auto id = OpenSession(server::base::SystemNow() - 120);
  int returnCode = -1;
  {
    // This process holds the store's write lock for two seconds while the renewing request comes.
    server::store::Transaction writing(*s_db);
    std::thread request([&] {
      const auto reply = SessionReply("drayko_session=" + id);
      // -1 stands for no reply or a reply without a code, to keep it apart from the server's own
      // 0.
      returnCode = reply ? ParseJsonp(reply->body).value.value("returnCode", -1) : -1;
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The commit has to come before the join: the request waits for the lock this thread holds.
    writing.Commit();
    request.join();
  }
  EXPECT_EQ(returnCode, 1);
  auto expiry = s_db->Prepare("SELECT MIN(expires_at) FROM sessions");
  ASSERT_TRUE(expiry.Step());
  // The minimum covers each row in the table, so no session may be left with more than a minute of
  // its lifetime gone.
  EXPECT_GE(expiry.Int(0), server::base::SystemNow() + lifetime - 60);
}

}  // namespace
}  // namespace servertest
