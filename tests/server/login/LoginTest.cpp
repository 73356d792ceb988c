#include "PageCipher.h"
#include "accounts/Accounts.h"
#include "app/PlatformServer.h"
#include "store/Database.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kMobile = "13800138000";
constexpr const char* kPassword = "Pass word!集";

// A client with its own cookie jar, as one installed drayko client would be.
class Browser {
 public:
  explicit Browser(int port) : m_client("127.0.0.1", port) {}

  json Get(const std::string& path, const httplib::Params& params = {}) {
    httplib::Params query = params;
    query.emplace("callback", "cb");
    httplib::Headers headers;
    std::string cookies;
    for (const auto& [name, value] : m_jar) {
      cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;
    }
    if (!cookies.empty()) {
      headers.emplace("Cookie", cookies);
    }
    auto reply = m_client.Get(path, query, headers);
    if (!reply || reply->status != 200) {
      ADD_FAILURE() << path << " failed";
      return nullptr;
    }
    for (const auto& [name, value] : reply->headers) {
      if (name == "Set-Cookie") {
        Keep(value);
      }
    }
    const auto& body = reply->body;
    EXPECT_EQ(body.rfind("cb(", 0), 0u) << body;
    return json::parse(body.substr(3, body.size() - 5));
  }

  bool Has(const std::string& cookie) const { return m_jar.count(cookie) > 0; }
  std::string Cookie(const std::string& name) const { return Has(name) ? m_jar.at(name) : ""; }
  void SetCookie(const std::string& name, const std::string& value) { m_jar[name] = value; }

 private:
  void Keep(const std::string& header) {
    const auto equals = header.find('=');
    const auto name = header.substr(0, equals);
    const auto value = header.substr(equals + 1, header.find(';') - equals - 1);
    if (value.empty() || header.find("Max-Age=0") != std::string::npos) {
      m_jar.erase(name);
    } else {
      m_jar[name] = value;
    }
  }

  httplib::Client m_client;
  std::map<std::string, std::string> m_jar;
};

class LoginRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "drayko-login-XXXXXX").string();
    m_folder = ::mkdtemp(pattern.data());
    fs::copy_file(LOGIN_TEST_KEY, m_folder / "password_key.pem");
    m_server = std::make_unique<server::app::PlatformServer>(m_folder, [this] { return m_now.load(); });
    m_port = m_server->Bind({"127.0.0.1", 0});
    ASSERT_GT(m_port, 0);
    m_thread = std::thread([this] { m_server->Serve(); });
    {
      server::store::Database db(m_folder / "platform.db");
      server::accounts::Accounts accounts(db);
      accounts.Add({kMobile, kPassword, "张三丰大侠客", "深圳测试物流", false, "1001", {11}}, m_now);
      accounts.Add({"13900139000", "other-pass1", "李四", "广州测试物流", true, "1001", {}}, m_now);
    }
    Browser probe(m_port);
    const auto key = probe.Get("/restful/commonservice/getpubkeysjsonp");
    m_modulus = key["rsaModulus"];
    m_exponent = key["rsaPublicExponent"];
  }

  void TearDown() override {
    m_server->Stop();
    m_thread.join();
    m_server.reset();
    fs::remove_all(m_folder);
  }

  json SignIn(Browser& browser, const std::string& mobile, const std::string& password) {
    return browser.Get("/j_login_security_check", {{"ajaxlogin", "1"},
                                                   {"j_mode", "static"},
                                                   {"j_username", mobile},
                                                   {"j_password", PageEncrypt(m_modulus, m_exponent, password)}});
  }

  json TokenSignIn(Browser& browser, const std::string& mobile, const std::string& token) {
    return browser.Get("/j_login_security_check",
                       {{"ajaxlogin", "2"}, {"j_mode", "wxss"}, {"j_username", mobile}, {"j_password", token}});
  }

  json Token(Browser& browser, const std::string& mobile) {
    return browser.Get("/api/get.wx.sso.token", {{"j_username", mobile}});
  }

  bool Online(Browser& browser) { return browser.Get("/api/get.user.session")["returnCode"] == 1; }

  fs::path m_folder;
  std::atomic<std::int64_t> m_now{1'800'000'000};
  std::unique_ptr<server::app::PlatformServer> m_server;
  std::thread m_thread;
  int m_port = 0;
  std::string m_modulus;
  std::string m_exponent;
};

TEST_F(LoginRoutes, PublicKeyIsTheDataFolderKey) {
  EXPECT_EQ(m_modulus.size(), 256u);
  EXPECT_EQ(m_exponent, "010001");
  EXPECT_EQ(fs::status(m_folder / "password_key.pem").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LoginRoutes, PasswordSignInOpensSessionAndSetsDeviceCredential) {
  Browser browser(m_port);
  const auto reply = SignIn(browser, kMobile, kPassword);
  EXPECT_EQ(reply["success"], true);
  EXPECT_EQ(reply["loginid"], kMobile);
  EXPECT_EQ(reply["regType"], "1001");
  EXPECT_EQ(reply["orgStatus"], "");
  EXPECT_EQ(reply["name"], "张三丰大侠客");
  EXPECT_EQ(reply["companyName"], "深圳测试物流");
  EXPECT_TRUE(browser.Has("drayko_session"));
  EXPECT_EQ(browser.Cookie("drayko_device").size(), 64u);
  EXPECT_TRUE(Online(browser));
}

TEST_F(LoginRoutes, RefusalsOfThePasswordSignIn) {
  Browser browser(m_port);
  const struct {
    std::string mobile;
    std::string password;
    std::string message;
  } cases[] = {
      {kMobile, "wrong", "手机号或密码错误，还可尝试<b>4</b>次"},
      {"13700137000", kPassword, "手机号或密码错误，还可尝试<b>4</b>次"},  // unknown ids answer alike
      {"12800138000", kPassword, "手机号或密码错误"},
  };
  for (const auto& c : cases) {
    const auto reply = SignIn(browser, c.mobile, c.password);
    EXPECT_EQ(reply["success"], false) << c.mobile;
    EXPECT_EQ(reply["errorMsg"], c.message) << c.mobile;
  }
  const auto garbled = browser.Get("/j_login_security_check", {{"ajaxlogin", "1"},
                                                              {"j_mode", "static"},
                                                              {"j_username", kMobile},
                                                              {"j_password", "zz zz"}});
  EXPECT_EQ(garbled["success"], false);
  const auto noMode = browser.Get("/j_login_security_check", {{"j_username", kMobile}});
  EXPECT_EQ(noMode["success"], false);
  EXPECT_FALSE(Online(browser));
  EXPECT_FALSE(browser.Has("drayko_device"));
}

TEST_F(LoginRoutes, WrongPasswordsLockTheLoginIdForAWhile) {
  Browser browser(m_port);
  for (int left = 4; left >= 1; --left) {
    EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"],
              "手机号或密码错误，还可尝试<b>" + std::to_string(left) + "</b>次");
  }
  EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"], "密码错误次数过多，请<b>15</b>分钟后再试");
  m_now += 60;
  const auto locked = SignIn(browser, kMobile, kPassword);
  EXPECT_EQ(locked["success"], false);
  EXPECT_EQ(locked["errorMsg"], "密码错误次数过多，请<b>14</b>分钟后再试");
  EXPECT_EQ(SignIn(browser, "13900139000", "other-pass1")["success"], true);  // other ids are not held up

  m_now += 14 * 60;
  EXPECT_EQ(SignIn(browser, kMobile, kPassword)["success"], true);
  EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"], "手机号或密码错误，还可尝试<b>4</b>次");
}

TEST_F(LoginRoutes, TokenOnlyForTheDeviceOfTheLastPasswordSignIn) {
  Browser device(m_port);
  ASSERT_EQ(SignIn(device, kMobile, kPassword)["success"], true);
  Browser stranger(m_port);

  EXPECT_EQ(Token(stranger, kMobile)["returnCode"], 0);  // no device credential
  stranger.SetCookie("drayko_device", std::string(64, 'a'));
  EXPECT_EQ(Token(stranger, kMobile)["returnCode"], 0);  // a made-up one
  EXPECT_EQ(Token(device, "13900139000")["returnCode"], 0);  // another user's id

  const auto token = Token(device, kMobile);
  ASSERT_EQ(token["returnCode"], 1);
  const std::string text = token["wxssotoken"];
  EXPECT_EQ(TokenSignIn(stranger, kMobile, text)["success"], false);  // spent by a wrong presenter
  EXPECT_EQ(TokenSignIn(device, kMobile, text)["success"], false);    // and so gone

  const std::string fresh = Token(device, kMobile)["wxssotoken"];
  EXPECT_EQ(TokenSignIn(device, "13900139000", fresh)["success"], false);
  const std::string next = Token(device, kMobile)["wxssotoken"];
  const auto signedIn = TokenSignIn(device, kMobile, next);
  EXPECT_EQ(signedIn["success"], true);
  EXPECT_EQ(signedIn["companyName"], "深圳测试物流");
  EXPECT_EQ(TokenSignIn(device, kMobile, next)["success"], false);  // single use
  EXPECT_TRUE(Online(device));
}

TEST_F(LoginRoutes, TokenExpiresAndAutomaticSignInWorksAfterTheSessionExpired) {
  Browser device(m_port);
  ASSERT_EQ(SignIn(device, kMobile, kPassword)["success"], true);
  const std::string stale = Token(device, kMobile)["wxssotoken"];
  m_now += 61;
  EXPECT_EQ(TokenSignIn(device, kMobile, stale)["success"], false);

  m_now += 15 * 24 * 3600;  // beyond the session's lifetime, within the credential's
  EXPECT_FALSE(Online(device));
  const std::string token = Token(device, kMobile)["wxssotoken"];
  EXPECT_EQ(TokenSignIn(device, kMobile, token)["success"], true);
  EXPECT_TRUE(Online(device));
}

TEST_F(LoginRoutes, SignOutEndsSessionAndRevokesTheDevice) {
  Browser device(m_port);
  ASSERT_EQ(SignIn(device, kMobile, kPassword)["success"], true);
  const auto credential = device.Cookie("drayko_device");
  const std::string pending = Token(device, kMobile)["wxssotoken"];
  EXPECT_EQ(device.Get("/api/exit.sys", {{"i", "0"}})["returnCode"], 1);
  EXPECT_FALSE(Online(device));
  EXPECT_FALSE(device.Has("drayko_device"));

  device.SetCookie("drayko_device", credential);  // a kept copy opens nothing any more
  EXPECT_EQ(Token(device, kMobile)["returnCode"], 0);
  EXPECT_EQ(TokenSignIn(device, kMobile, pending)["success"], false);
}

TEST_F(LoginRoutes, NewPasswordSignInReplacesTheClientsCredential) {
  Browser device(m_port);
  ASSERT_EQ(SignIn(device, kMobile, kPassword)["success"], true);
  const auto first = device.Cookie("drayko_device");
  ASSERT_EQ(SignIn(device, "13900139000", "other-pass1")["success"], true);
  EXPECT_NE(device.Cookie("drayko_device"), first);
  EXPECT_EQ(Token(device, kMobile)["returnCode"], 0);
  EXPECT_EQ(Token(device, "13900139000")["returnCode"], 1);
}

}  // namespace
