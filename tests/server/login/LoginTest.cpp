/*
 * Starts a PlatformServer on a loopback port and drives its sign-in routes over HTTP. A password
 * sign-in fetches the current public key, encrypts with it and posts the block to the login route.
 * The reply's cookies land in the Browser's jar, which later token, session and sign-out requests
 * send back. The server takes its time from a counter in the fixture, so tests move expiry and
 * locks along by adding seconds. The hashing gate and verification count are shared with the
 * server inside one process, so tests can hold the gate shut and compare counts before and after.
 */
#include "Browser.h"
#include "PageCipher.h"
#include "TempFolder.h"
#include "accounts/Accounts.h"
#include "accounts/HashingGate.h"
#include "accounts/PasswordHash.h"
#include "accounts/PasswordKeyRing.h"
#include "accounts/SignInThrottle.h"
#include "app/PlatformServer.h"
#include "store/Database.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using logintest::Browser;
using nlohmann::json;

constexpr const char* kMobile = "13800138000";
// Holds a space, punctuation and a character outside ASCII, so a sign-in with it also proves that
// encryption and decryption keep the UTF-8 bytes.
constexpr const char* kPassword = "Pass word!集";

// GoogleTest builds a new fixture for each test, so every test starts with its own folder,
// database, server and port, and with the clock back at its first value.
class LoginRoutes : public ::testing::Test {
 protected:
  // The key file must lie in the folder before the server is built on it. Bind runs before the
  // serving thread starts, so the port is known by the time a client needs it.
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    fs::copy_file(LOGIN_TEST_KEY, m_folder / "password_key.pem");
    // The server calls this clock from its own threads while a test may be changing it, hence the
    // atomic load.
    m_server = std::make_unique<server::app::PlatformServer>(m_folder, [this] { return m_now.load(); });
    // Port 0 lets the system choose a free one, so that test runs side by side do not collide.
    m_port = m_server->Bind({"127.0.0.1", 0});
    ASSERT_GT(m_port, 0);
    m_thread = std::thread([this] { m_server->Serve(); });
    {
      // A second connection to the server's database file; the block closes it before the test
      // body sends its first request.
      server::store::Database db(m_folder / "platform.db");
      server::accounts::Accounts accounts(db);
      accounts.Add({kMobile, kPassword, "张三丰大侠客", "深圳测试物流", false, "1001", {11}}, m_now);
      accounts.Add({"13900139000", "other-pass1", "李四", "广州测试物流", true, "1001", {}}, m_now);
    }
  }

  // Stop lets Serve return, without which join would wait for ever. The server may go only after
  // the join, as the thread still uses it until then.
  void TearDown() override {
    m_server->Stop();
    m_thread.join();
    m_server.reset();
  }

  // Encrypted as the page does it: with a key fetched just before.
  std::string Encrypt(Browser& browser, const std::string& password) {
    // Costs a request of its own and ties the block to the key valid at this moment of m_now; a
    // block kept while the clock moves on can outlive its key.
    const auto key = browser.Get("/restful/commonservice/getpubkeysjsonp");
    return PageEncrypt(key["rsaModulus"].get<std::string>(), key["rsaPublicExponent"].get<std::string>(), password);
  }

  // Takes the block ready made, so that a test can send the same one many times, send it late, or
  // send text that is no block at all.
  json SignInWith(Browser& browser, const std::string& mobile, const std::string& encrypted) {
    return browser.Get("/j_login_security_check",
                       {{"ajaxlogin", "1"}, {"j_mode", "static"}, {"j_username", mobile}, {"j_password", encrypted}});
  }

  json SignIn(Browser& browser, const std::string& mobile, const std::string& password) {
    return SignInWith(browser, mobile, Encrypt(browser, password));
  }

  // Same route as the password sign-in; ajaxlogin and j_mode select the token way, and the token
  // travels unencrypted in the password's field.
  json TokenSignIn(Browser& browser, const std::string& mobile, const std::string& token) {
    return browser.Get("/j_login_security_check",
                       {{"ajaxlogin", "2"}, {"j_mode", "wxss"}, {"j_username", mobile}, {"j_password", token}});
  }

  // The device is recognised by the cookie in the browser's jar, not by a parameter. Success gives
  // returnCode 1 and the token in wxssotoken, a refusal gives returnCode 0.
  json Token(Browser& browser, const std::string& mobile) {
    return browser.Get("/api/get.wx.sso.token", {{"j_username", mobile}});
  }

  // Asks the server instead of looking into the jar, because a session cookie can still be there
  // after the session has expired.
  bool Online(Browser& browser) { return browser.Get("/api/get.user.session")["returnCode"] == 1; }

  logintest::TempFolder m_temp;
  // Initialised from m_temp, so it must stay declared after it. As members are destroyed in
  // reverse order, m_temp also outlives the server that works in its folder.
  const fs::path m_folder = m_temp.Path();
  // Seconds, standing still unless a test adds to them; this is why the minutes in lock messages
  // can be compared exactly.
  std::atomic<std::int64_t> m_now{1'800'000'000};
  std::unique_ptr<server::app::PlatformServer> m_server;
  std::thread m_thread;
  int m_port = 0;
};

TEST_F(LoginRoutes, PublicKeyIsTheDataFolderKey) {
  Browser browser(m_port);
  const auto key = browser.Get("/restful/commonservice/getpubkeysjsonp");
  EXPECT_EQ(key["rsaModulus"].get<std::string>().size(), 256u);
  EXPECT_EQ(key["rsaPublicExponent"], "010001");
  // The mode must be exactly 0600: a single bit for group or others fails the test.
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
  // Attempts are counted per login id: the second case follows a wrong try on kMobile from the
  // same browser and still reads 4 left, not 3. The third is refused without a count, as its
  // number is not a mobile number.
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
  // Checked after all five refusals, so none of them may have opened a session or left a device
  // credential.
  EXPECT_FALSE(Online(browser));
  EXPECT_FALSE(browser.Has("drayko_device"));
}

TEST_F(LoginRoutes, WrongPasswordsLockTheLoginIdForAWhile) {
  Browser browser(m_port);
  for (int left = 4; left >= 1; --left) {
    EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"],
              "手机号或密码错误，还可尝试<b>" + std::to_string(left) + "</b>次");
  }
  // The fifth wrong password already answers with the lock, not with 0 tries left.
  EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"], "密码错误次数过多，请<b>15</b>分钟后再试");
  m_now += 60;
  // The right password does not lift a lock. One of the 15 minutes has passed, so 14 are left.
  const auto locked = SignIn(browser, kMobile, kPassword);
  EXPECT_EQ(locked["success"], false);
  EXPECT_EQ(locked["errorMsg"], "密码错误次数过多，请<b>14</b>分钟后再试");
  EXPECT_EQ(SignIn(browser, "13900139000", "other-pass1")["success"], true);  // other ids are not held up

  // 60 + 14 * 60 = 900 seconds since the lock, exactly its 15 minutes: the lock must be over at
  // that second, not one later.
  m_now += 14 * 60;
  EXPECT_EQ(SignIn(browser, kMobile, kPassword)["success"], true);
  // Back to 4 left, so the earlier five wrong tries no longer count.
  EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"], "手机号或密码错误，还可尝试<b>4</b>次");
}

TEST_F(LoginRoutes, TokenOnlyForTheDeviceOfTheLastPasswordSignIn) {
  Browser device(m_port);
  ASSERT_EQ(SignIn(device, kMobile, kPassword)["success"], true);
  Browser stranger(m_port);

  EXPECT_EQ(Token(stranger, kMobile)["returnCode"], 0);  // no device credential
  // As long as a real credential, so it is refused for its value and not for its length.
  stranger.SetCookie("drayko_device", std::string(64, 'a'));
  EXPECT_EQ(Token(stranger, kMobile)["returnCode"], 0);  // a made-up one
  EXPECT_EQ(Token(device, "13900139000")["returnCode"], 0);  // another user's id

  const auto token = Token(device, kMobile);
  ASSERT_EQ(token["returnCode"], 1);
  const std::string text = token["wxssotoken"];
  // The order matters: the wrong browser goes first, so the refusal of the rightful device on the
  // next line shows that the failed try used the token up.
  EXPECT_EQ(TokenSignIn(stranger, kMobile, text)["success"], false);  // spent by a wrong presenter
  EXPECT_EQ(TokenSignIn(device, kMobile, text)["success"], false);    // and so gone

  const std::string fresh = Token(device, kMobile)["wxssotoken"];
  EXPECT_EQ(TokenSignIn(device, "13900139000", fresh)["success"], false);
  // Another token is fetched because the last one has been presented already; reusing it could
  // fail for that reason alone.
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
  // Moves past the token's lifetime while the session and device credential stay valid.
  m_now += 61;
  EXPECT_EQ(TokenSignIn(device, kMobile, stale)["success"], false);

  m_now += 15 * 24 * 3600;  // beyond the session's lifetime, within the credential's
  EXPECT_FALSE(Online(device));
  // The device credential alone is enough to get a token here, as the session has just been shown
  // to be gone.
  const std::string token = Token(device, kMobile)["wxssotoken"];
  EXPECT_EQ(TokenSignIn(device, kMobile, token)["success"], true);
  EXPECT_TRUE(Online(device));
}

TEST_F(LoginRoutes, SignOutEndsSessionAndRevokesTheDevice) {
  Browser device(m_port);
  ASSERT_EQ(SignIn(device, kMobile, kPassword)["success"], true);
  const auto credential = device.Cookie("drayko_device");
  // Fetched before signing out, to check below that a token already handed out dies with the
  // device's credential. The clock does not move, so expiry cannot be the cause.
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
  // The jar now holds the credential of the second account, so a token for kMobile is refused and
  // one for the second id is granted.
  EXPECT_EQ(Token(device, kMobile)["returnCode"], 0);
  EXPECT_EQ(Token(device, "13900139000")["returnCode"], 1);
}

// Must match the server's text character for character, markup included.
std::string TriesLeft(int left) { return "手机号或密码错误，还可尝试<b>" + std::to_string(left) + "</b>次"; }

const std::string kLockedFifteenMinutes = "密码错误次数过多，请<b>15</b>分钟后再试";

TEST_F(LoginRoutes, ParallelWrongPasswordsLeaveTheIdLocked) {
  Browser owner(m_port);
  // Encrypted once and shared by all threads, which keeps key requests out of the race.
  const auto wrong = Encrypt(owner, "wrong");
  // The count runs on through the whole process, so only the difference belongs to this test.
  const auto checksBefore = server::accounts::VerificationCount();
  // From two addresses, so that neither holds more connections than a server allows one client.
  std::vector<json> replies(200);
  std::vector<std::thread> guessers;
  // Even indexes use one address and odd ones the other, 100 each. Each thread writes its own
  // element of a vector that is not resized, so no mutex is needed.
  for (std::size_t i = 0; i < replies.size(); ++i) {
    guessers.emplace_back([&, i] {
      Browser guesser(m_port, i % 2 == 0 ? "127.0.0.1" : "127.0.0.3");
      replies[i] = SignInWith(guesser, kMobile, wrong);
    });
  }
  for (auto& guesser : guessers) {
    guesser.join();
  }
  std::map<std::string, int> told;
  for (const auto& reply : replies) {
    EXPECT_EQ(reply["success"], false);
    ++told[reply["errorMsg"].get<std::string>()];
  }
  // Five checked per address, the rest refused unchecked: as busy while the five were being
  // checked, as locked once they had turned out wrong. The fifth wrong one's own reply is the lock.
  const int busy = told["服务器繁忙，请稍后再试"];
  // Reading the entry above creates it with 0 if no reply was busy, so it has to be erased in
  // either case or the maps would differ.
  told.erase("服务器繁忙，请稍后再试");
  // Each address is told 4, 3, 2 and 1 left once, which makes 8 replies. The other 192 are split
  // by timing: with 30 busy, 162 must report the lock.
  EXPECT_EQ(told, (std::map<std::string, int>{{TriesLeft(4), 2},
                                              {TriesLeft(3), 2},
                                              {TriesLeft(2), 2},
                                              {TriesLeft(1), 2},
                                              {kLockedFifteenMinutes, 192 - busy}}));
  EXPECT_GE(told[kLockedFifteenMinutes], 2);
  // Two addresses times five checked passwords; the other 190 requests must not reach the hashing.
  EXPECT_EQ(server::accounts::VerificationCount() - checksBefore, 10u);

  const auto right = SignIn(owner, kMobile, kPassword);
  EXPECT_EQ(right["success"], false);
  EXPECT_EQ(right["errorMsg"], kLockedFifteenMinutes);
  m_now += server::accounts::SignInThrottle::kLockSeconds;
  EXPECT_EQ(SignIn(owner, kMobile, kPassword)["success"], true);
}

TEST_F(LoginRoutes, ParallelRightPasswordsAreNeverToldOfALock) {
  Browser owner(m_port);
  const auto right = Encrypt(owner, kPassword);
  std::vector<json> replies(16);
  std::vector<std::thread> signIns;
  // Capturing the loop's reference by reference binds to the vector element itself, so each thread
  // fills its own reply even after the loop has moved on.
  for (auto& reply : replies) {
    signIns.emplace_back([&] {
      Browser browser(m_port);
      reply = SignInWith(browser, kMobile, right);
    });
  }
  for (auto& signIn : signIns) {
    signIn.join();
  }
  int signedIn = 0;
  for (const auto& reply : replies) {
    if (reply["success"] == true) {
      ++signedIn;
    } else {
      EXPECT_EQ(reply["errorMsg"], "服务器繁忙，请稍后再试");
    }
  }
  // How many get through depends on timing, so only one is required. The rest must be told busy,
  // without a word of tries left or a lock.
  EXPECT_GE(signedIn, 1);
  EXPECT_EQ(SignIn(owner, kMobile, kPassword)["success"], true);
}

TEST_F(LoginRoutes, AStrangerElsewhereLocksTheIdOnlyForHisOwnAddress) {
  Browser elsewhere(m_port, "127.0.0.2");
  for (int left = 4; left >= 1; --left) {
    EXPECT_EQ(SignIn(elsewhere, kMobile, "wrong")["errorMsg"], TriesLeft(left));
  }
  EXPECT_EQ(SignIn(elsewhere, kMobile, "wrong")["errorMsg"], kLockedFifteenMinutes);
  // From the locked address even the right password is refused.
  EXPECT_EQ(SignIn(elsewhere, kMobile, kPassword)["errorMsg"], kLockedFifteenMinutes);
  // The owner's own address has its own five; all addresses together have fifteen more.
  Browser owner(m_port);
  EXPECT_EQ(SignIn(owner, kMobile, "wrong")["errorMsg"], TriesLeft(4));
  EXPECT_EQ(SignIn(owner, kMobile, kPassword)["success"], true);
}

TEST_F(LoginRoutes, ACapturedPasswordBlockWorksOnlyUntilItsKeyIsReplacedAndBriefly) {
  using server::accounts::PasswordKeyRing;
  Browser owner(m_port);
  const auto firstKey = owner.Get("/restful/commonservice/getpubkeysjsonp")["rsaModulus"];
  // One second short of the key's lifetime, so the block below is still made with the first key;
  // the next second brings the replacement.
  m_now += PasswordKeyRing::kLifetimeSeconds - 1;
  const auto captured = Encrypt(owner, kPassword);  // fetched just before the key changes
  m_now += 1;
  EXPECT_NE(owner.Get("/restful/commonservice/getpubkeysjsonp")["rsaModulus"], firstKey);
  // The old key is no longer handed out but still decrypts during the grace time.
  EXPECT_EQ(SignInWith(owner, kMobile, captured)["success"], true);  // a sign-in in flight

  m_now += PasswordKeyRing::kGraceSeconds;
  Browser thief(m_port, "127.0.0.9");
  const auto replayed = SignInWith(thief, kMobile, captured);
  EXPECT_EQ(replayed["success"], false);
  // Once the grace time is over the block cannot be read at all, so the message differs from that
  // for a wrong password. The owner's new block, made with the current key, still works.
  EXPECT_EQ(replayed["errorMsg"], "登录信息无法识别，请重新登录");
  EXPECT_EQ(SignIn(owner, kMobile, kPassword)["success"], true);
}

TEST_F(LoginRoutes, EveryCheckedPasswordCostsOneVerificationWhetherTheIdExistsOrNot) {
  Browser browser(m_port);
  // An unknown id must cost the same one verification as a known one; at 0 its quicker answer
  // would show which numbers have accounts. Input refused for its form costs none.
  const struct {
    std::string mobile;
    std::string encrypted;
    std::uint64_t verifications;
  } cases[] = {
      {"13700137000", Encrypt(browser, kPassword), 1},  // no such account
      {kMobile, Encrypt(browser, "wrong"), 1},
      {kMobile, Encrypt(browser, kPassword), 1},
      {"12800138000", Encrypt(browser, kPassword), 0},  // not a mobile number
      {kMobile, "zz zz", 0},                            // not a password block
  };
  for (const auto& c : cases) {
    // The requests run one after another, so the difference is the cost of this single case.
    const auto before = server::accounts::VerificationCount();
    SignInWith(browser, c.mobile, c.encrypted);
    EXPECT_EQ(server::accounts::VerificationCount() - before, c.verifications) << c.mobile;
  }
}

TEST_F(LoginRoutes, BusyHashingAnswersBusyAndCostsNoAttempt) {
  using server::accounts::HashingGate;
  Browser browser(m_port);
  const auto wrong = Encrypt(browser, "wrong");
  auto& gate = HashingGate::Shared();
  std::vector<HashingGate::Pass> running;
  // Takes every running place. The passes stay held until the vector is cleared, so the server's
  // own sign-ins cannot start hashing.
  for (std::size_t i = 0; i < gate.MaxRunning(); ++i) {
    running.push_back(gate.Enter());
  }
  std::vector<std::thread> waiting;
  for (std::size_t i = 0; i < gate.MaxWaiting(); ++i) {
    waiting.emplace_back([&gate] { const auto pass = gate.Enter(); });
  }
  // All waiting places must be taken before the request is sent. With one still free the sign-in
  // would queue behind the passes this thread holds, instead of being turned away.
  while (gate.Waiting() != gate.MaxWaiting()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto busy = SignInWith(browser, kMobile, wrong);
  // Must come before the joins: the waiting threads get their passes only when these are given
  // back.
  running.clear();
  for (auto& thread : waiting) {
    thread.join();
  }
  EXPECT_EQ(busy["success"], false);
  EXPECT_EQ(busy["errorMsg"], "服务器繁忙，请稍后再试");
  // Reads 4 left, as for a first wrong try; had the busy answer been counted, it would be 3.
  EXPECT_EQ(SignIn(browser, kMobile, "wrong")["errorMsg"], TriesLeft(4));
}

TEST_F(LoginRoutes, SignInsWaitingForHashingHoldUpNoOtherRequest) {
  using server::accounts::HashingGate;
  auto& gate = HashingGate::Shared();
  // More sign-ins than the server has event loops (one per processor), each on its own connection.
  const std::size_t count = gate.MaxWaiting();
  std::vector<std::unique_ptr<Browser>> browsers;
  std::vector<std::string> passwords;
  // Passwords are encrypted before the gate is filled, so that the threads below have just the
  // sign-in itself left to send.
  for (std::size_t i = 0; i < count; ++i) {
    browsers.push_back(std::make_unique<Browser>(m_port));
    passwords.push_back(Encrypt(*browsers.back(), "wrong"));
  }
  std::vector<HashingGate::Pass> running;
  for (std::size_t i = 0; i < gate.MaxRunning(); ++i) {
    running.push_back(gate.Enter());
  }
  std::vector<json> replies(count);
  std::vector<std::thread> signIns;
  for (std::size_t i = 0; i < count; ++i) {
    // A different id for each, 13700001000, 13700001001 and so on. With a single id the limit on
    // tries would turn most away before the gate, and the loop below would not see all of them
    // waiting.
    signIns.emplace_back([&, i] { replies[i] = SignInWith(*browsers[i], "1370000" + std::to_string(1000 + i), passwords[i]); });
  }
  while (gate.Waiting() != count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  httplib::Client other("127.0.0.1", m_port);
  // Shorter than the Browser's 60 seconds, so a server that is held up fails the test soon.
  other.set_read_timeout(10, 0);
  const auto key = other.Get("/restful/commonservice/getpubkeysjsonp?callback=cb");
  // Read before the passes are given back, to prove that the key was answered while every sign-in
  // was still queued.
  const bool answeredWhileWaiting = gate.Waiting() == count;
  running.clear();
  for (auto& thread : signIns) {
    thread.join();
  }
  // Stands after the joins because a failed ASSERT returns at once, and destroying threads not yet
  // joined would end the whole test program.
  ASSERT_TRUE(key) << httplib::to_string(key.error());
  EXPECT_NE(key->body.find("rsaModulus"), std::string::npos) << key->body;
  EXPECT_TRUE(answeredWhileWaiting);
  for (const auto& reply : replies) {
    EXPECT_EQ(reply["success"], false) << reply;
  }
}

}  // namespace
