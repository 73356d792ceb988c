/*
 * Starts the platform server once for the whole suite, on its own thread and a temporary data
 * folder, and seeds the accounts through a second handle on the same database. Derived tests send
 * requests with an account's cookie and check the stored rows with SQL. The state is static, so
 * what one test writes is still there for the next. Teardown stops the server before joining its
 * thread and closes the database before deleting the folder.
 */
#pragma once

// One stand-in server for the suite, with two companies: "own" (an administrator and a workmate)
// and "other" (an administrator), each signed in with a session cookie of its own.
#include "accounts/Accounts.h"
#include "app/PlatformServer.h"
#include "http/Sessions.h"
#include "store/Database.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace profiletest {

namespace fs = std::filesystem;
using nlohmann::json;

// Both the server and the session helper read this constant as their clock, so no time passes
// during the suite and sessions do not age.
inline constexpr std::int64_t kNow = 1796000000;

// The cookie is the complete header value, name and session joined by "=", ready to send.
struct Account {
  std::int64_t userId = 0;
  std::int64_t companyId = 0;
  std::string mobile;
  std::string cookie;
};

class ProfileServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "drayko-profile-XXXXXX").string();
    s_data = ::mkdtemp(pattern.data());
    fs::copy_file(PROFILE_TEST_KEY, s_data / "password_key.pem");
    s_server = std::make_unique<server::app::PlatformServer>(s_data, [] { return kNow; });
    // Port 0 asks for a free port; it must be bound before the serving thread starts and before
    // requests are sent.
    s_port = s_server->Bind({"127.0.0.1", 0});
    s_thread = std::thread([] { s_server->Serve(); });
    s_db = std::make_unique<server::store::Database>(s_data / "platform.db");
    // The first two accounts give the same company name and so end up in one company, which the
    // workmate checks depend on.
    s_own = Add("13800138001", "本公司", {11});
    s_workmate = Add("13800138002", "本公司", {12});
    s_other = Add("13900139001", "别的公司", {11});
  }

  static void TearDownTestSuite() {
    // Serve has to return before join can finish, hence Stop first.
    s_server->Stop();
    s_thread.join();
    s_db.reset();
    s_server.reset();
    fs::remove_all(s_data);
  }

  static Account Add(const std::string& mobile, const std::string& company, std::vector<int> roles) {
    server::accounts::Accounts accounts(*s_db);
    // The user name is made from the mobile from its eighth digit on: 13800138001 gives "用户8001".
    const auto user = accounts.Add({mobile, "Secret-123", "用户" + mobile.substr(7), company, false, "1001", roles}, kNow);
    return {user.id, user.organisationId, mobile, SignIn(user.id)};
  }

  static std::string SignIn(std::int64_t userId) {
    server::http::Sessions sessions(*s_db, [] { return kNow; });
    return std::string(server::http::Sessions::kCookieName) + "=" + sessions.Open(userId);
  }

  template <typename... Values>
  static void Execute(const std::string& sql, const Values&... values) {
    const auto lock = s_db->Lock();
    s_db->Prepare(sql).BindAll(values...).Run();
  }

  template <typename... Values>
  static std::string Text(const std::string& sql, const Values&... values) {
    // Declared before the statement, so the lock is released after the statement is destroyed.
    const auto lock = s_db->Lock();
    auto statement = s_db->Prepare(sql);
    statement.BindAll(values...);
    return statement.Step() ? statement.Text(0) : std::string("<none>");
  }

  static json Get(const std::string& path, const httplib::Params& params, const std::string& cookie) {
    httplib::Client client("127.0.0.1", s_port);
    httplib::Params query = params;
    query.emplace("callback", "cb");
    const auto reply = client.Get(path, query, {{"Cookie", cookie}});
    if (!reply || reply->status != 200) {
      // -1 stands for no reply at all, as opposed to an HTTP status.
      ADD_FAILURE() << path << " answered " << (reply ? reply->status : -1);
      // An object rather than null, because Outcome calls value(), which throws on a null JSON
      // value.
      return json::object();
    }
    const auto& body = reply->body;
    EXPECT_EQ(body.rfind("cb(", 0), 0u) << body;
    // Drops "cb(" in front and two closing characters behind: "cb([1]);" has 8 characters, and the
    // 3 kept are "[1]".
    return json::parse(body.substr(3, body.size() - 5));
  }

  static json Get(const std::string& path, const httplib::Params& params, const Account& account) {
    return Get(path, params, account.cookie);
  }

  static inline fs::path s_data;
  static inline std::unique_ptr<server::app::PlatformServer> s_server;
  static inline std::unique_ptr<server::store::Database> s_db;
  static inline std::thread s_thread;
  static inline int s_port = 0;
  static inline Account s_own, s_workmate, s_other;
};

// The reply's message when it is a refusal, "ok" when it succeeded.
inline std::string Outcome(const json& reply) {
  // A reply without a returnCode reads as -1 and counts as a refusal. If it has no message either,
  // the whole reply is returned, so a failed comparison prints it.
  if (reply.value("returnCode", -1) == 1) {
    return "ok";
  }
  return reply.value("message", reply.dump());
}

}  // namespace profiletest
