/*
 * Changes a signed-in user's password over HTTP and checks the outcome both in the reply and in
 * the store the test opens beside the server. The fixture adds one user with the old password.
 * Change sends the old, new and repeated passwords encrypted, and the tests then look at which
 * password holds and which browsers are still signed in. A returnCode of 1 is a change made, 0 a
 * refusal.
 */
#include "SignupServer.h"

namespace {

using signuptest::Browser;
using signuptest::json;

constexpr const char* kMobile = "13812345678";
constexpr const char* kOld = "OldPass1";
constexpr const char* kNew = "NewPass2";

class PasswordChangeTest : public signuptest::SignupServer {
 protected:
  void SetUp() override {
    SignupServer::SetUp();
    AddUser(kMobile, kOld);
  }

  json Change(Browser& browser, const std::string& old, const std::string& fresh, const std::string& repeated) {
    return browser.Get("/aperm/vendor/userpassword/8076HG21.chs", {{"i", "0"},
                                                                   {"oldPassword", Encrypt(browser, old)},
                                                                   {"newPassword", Encrypt(browser, fresh)},
                                                                   {"rePassword", Encrypt(browser, repeated)}});
  }
  // Reads the store rather than the server's reply, so a reply that claims a change without making
  // one is caught.
  bool PasswordIs(const std::string& password) { return m_accounts->CheckPassword(kMobile, password).has_value(); }
};

TEST_F(PasswordChangeTest, RefusalsChangeNothing) {
  Browser browser(m_port);
  EXPECT_EQ(Change(browser, kOld, kNew, kNew)["returnCode"], 0);  // not signed in
  ASSERT_EQ(SignIn(browser, kMobile, kOld)["success"], true);
  const struct {
    const char* old;
    const char* fresh;
    const char* repeated;
  } cases[] = {
      {"WrongOld1", kNew, kNew},
      {kOld, "bbbbbb", "bbbbbb"},
      {kOld, "New pass2", "New pass2"},
      {kOld, kNew, "NewPass3"},
  };
  // The rows cover a wrong old password, a new one of one repeated character, one with a space,
  // and a repetition that differs. No row may change the password, so the next starts from kOld
  // again.
  for (const auto& c : cases) {
    const auto reply = Change(browser, c.old, c.fresh, c.repeated);
    EXPECT_EQ(reply["returnCode"], 0) << c.old << " " << c.fresh << " " << c.repeated;
    EXPECT_TRUE(reply["message"].is_string());
  }
  // The right passwords, but sent unencrypted.
  const auto garbled = browser.Get("/aperm/vendor/userpassword/8076HG21.chs",
                                   {{"oldPassword", kOld}, {"newPassword", kNew}, {"rePassword", kNew}});
  EXPECT_EQ(garbled["returnCode"], 0);
  EXPECT_TRUE(PasswordIs(kOld));
  EXPECT_TRUE(Online(browser));
}

TEST_F(PasswordChangeTest, TheNewPasswordHoldsAndOnlyTheCallersSignInStays) {
  Browser elsewhere(m_port, "127.0.0.2");
  ASSERT_EQ(SignIn(elsewhere, kMobile, kOld)["success"], true);
  Browser browser(m_port);
  ASSERT_EQ(SignIn(browser, kMobile, kOld)["success"], true);

  EXPECT_EQ(Change(browser, kOld, kNew, kNew)["returnCode"], 1);

  EXPECT_TRUE(PasswordIs(kNew));
  EXPECT_FALSE(PasswordIs(kOld));
  EXPECT_TRUE(Online(browser));
  EXPECT_TRUE(CanSignInAutomatically(browser, kMobile));
  EXPECT_FALSE(Online(elsewhere));
  EXPECT_FALSE(CanSignInAutomatically(elsewhere, kMobile));
}

TEST_F(PasswordChangeTest, WrongOldPasswordsCountAgainstTheSignInBrake) {
  Browser browser(m_port);
  ASSERT_EQ(SignIn(browser, kMobile, kOld)["success"], true);
  // Five wrong tries use up the allowance, so the sixth call is refused although its old password
  // is right.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Change(browser, "WrongOld1", kNew, kNew)["returnCode"], 0);
  }
  EXPECT_EQ(Change(browser, kOld, kNew, kNew)["returnCode"], 0);
  EXPECT_TRUE(PasswordIs(kOld));
}

}  // namespace
