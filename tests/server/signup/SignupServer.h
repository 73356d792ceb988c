/*
 * Runs a whole server in a background thread for the length of one test and gives the test helpers
 * to drive it. A test reaches the server in two ways: by HTTP requests on the bound port, and by a
 * second connection to the same database file, used to add users and to read messages and rows.
 * The server takes its time from m_now, so moving it ages codes and tickets without waiting.
 */
#pragma once

#include "../login/Browser.h"
#include "../login/PageCipher.h"
#include "StoreFixture.h"
#include "accounts/Accounts.h"
#include "app/PlatformServer.h"
#include "sms/OutboxSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace signuptest {

using logintest::Browser;
using nlohmann::json;

// The platform server in this process, with the suite's fixed password key, a clock the test
// moves and a store the test reads beside it.
class SignupServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "drayko-signup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    // The key goes into the folder before the server is built on it.
    std::filesystem::copy_file(SIGNUP_TEST_KEY, m_folder / "password_key.pem");
    m_server = std::make_unique<server::app::PlatformServer>(m_folder, [this] { return m_now.load(); });
    // Port 0 lets the system pick a free port; the result of Bind is the one to connect to.
    m_port = m_server->Bind({"127.0.0.1", 0});
    ASSERT_GT(m_port, 0);
    m_thread = std::thread([this] { m_server->Serve(); });
    m_db = std::make_unique<server::store::Database>(m_folder / "platform.db");
    m_accounts = std::make_unique<server::accounts::Accounts>(*m_db);
  }

  void TearDown() override {
    m_server->Stop();
    // Serve must have returned before the server is destroyed, and a thread still joinable at its
    // destruction would end the process.
    m_thread.join();
    m_server.reset();
    m_accounts.reset();
    m_db.reset();
    std::filesystem::remove_all(m_folder);
  }

  std::string Encrypt(Browser& browser, const std::string& password) {
    const auto key = browser.Get("/restful/commonservice/getpubkeysjsonp");
    return PageEncrypt(key["rsaModulus"].get<std::string>(), key["rsaPublicExponent"].get<std::string>(), password);
  }

  json SendCode(Browser& browser, const std::string& type, const std::string& mobile) {
    return browser.Get("/restful/commonservice/sendSms", {{"i", "0"}, {"type", type}, {"mobile", mobile}});
  }

  // The six digits of the newest message to the number, as its owner reads them; "" when none.
  std::string LastCode(const std::string& mobile) {
    // Only List is used, so a clock that stands at 0 will do.
    const auto messages = server::sms::OutboxSender(*m_db, [] { return 0; }).List(mobile);
    std::smatch match;
    if (messages.empty() || !std::regex_search(messages.back().text, match, std::regex("\\d{6}"))) {
      return "";
    }
    return match.str();
  }

  // A wrong code of the right form: 482913 gives 111111, and 111111 itself gives 222222.
  static std::string Other(const std::string& code) { return code == "111111" ? "222222" : "111111"; }

  json SignIn(Browser& browser, const std::string& mobile, const std::string& password) {
    return browser.Get("/j_login_security_check", {{"ajaxlogin", "1"},
                                                   {"j_mode", "static"},
                                                   {"j_username", mobile},
                                                   {"j_password", Encrypt(browser, password)}});
  }

  bool Online(Browser& browser) { return browser.Get("/api/get.user.session")["returnCode"] == 1; }

  // Whether the browser's automatic-sign-in credential still yields a token.
  bool CanSignInAutomatically(Browser& browser, const std::string& mobile) {
    return browser.Get("/api/get.wx.sso.token", {{"j_username", mobile}})["returnCode"] == 1;
  }

  // Writes straight to the store, so no code is requested and the limits on sending stay
  // untouched.
  server::accounts::User AddUser(const std::string& mobile, const std::string& password) {
    return m_accounts->Add({mobile, password, "老用户", "老公司", true, "1001", {11}}, m_now);
  }

  std::filesystem::path m_folder;
  // Atomic because the test moves it while the server's thread may be reading it.
  std::atomic<std::int64_t> m_now{1'800'000'000};
  std::unique_ptr<server::app::PlatformServer> m_server;
  std::thread m_thread;
  int m_port = 0;
  std::unique_ptr<server::store::Database> m_db;
  std::unique_ptr<server::accounts::Accounts> m_accounts;
};

}  // namespace signuptest
