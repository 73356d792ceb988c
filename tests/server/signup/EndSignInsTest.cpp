/*
 * Checks what is left when a user's sign-ins are ended through Accounts. A client here is a
 * session, a device credential and a token for that credential, made by separate objects over one
 * shared store. The tests sign clients in, call EndSignIns once, then ask the session and device
 * objects what they still accept. The effect reaches those objects through the store, since
 * Accounts is given neither of them.
 */
#include "StoreFixture.h"
#include "accounts/Accounts.h"
#include "accounts/DeviceSignIn.h"
#include "http/Sessions.h"

#include <gtest/gtest.h>

namespace {

using server::accounts::KeptSignIn;

class EndSignInsTest : public signuptest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    m_accounts = std::make_unique<server::accounts::Accounts>(*m_db);
    m_sessions = std::make_unique<server::http::Sessions>(*m_db, Clock());
    m_devices = std::make_unique<server::accounts::DeviceSignIn>(*m_db, Clock());
    // Both users carry the same company name, so what spares the second one is the user id, not
    // the company.
    m_user = m_accounts->Add({"13800138000", "pw-1", "甲", "甲公司", false, "1001", {11}}, m_now).id;
    m_other = m_accounts->Add({"13900139000", "pw-2", "乙", "甲公司", false, "1001", {}}, m_now).id;
  }

  // A signed-in client of the user: its session, its device credential and a token for it.
  struct Client {
    std::string session;
    std::string device;
    std::string token;
  };
  Client SignedIn(std::int64_t userId, const std::string& mobile) {
    Client client{m_sessions->Open(userId), m_devices->Issue(userId, ""), ""};
    // The token comes second because TokenFor works from the device credential just issued.
    client.token = *m_devices->TokenFor(client.device, mobile);
    return client;
  }
  bool Alive(const Client& client, const std::string& mobile) {
    return m_sessions->Find(client.session).has_value() && m_devices->TokenFor(client.device, mobile).has_value();
  }
  bool TokenWorks(const Client& client, const std::string& mobile) {
    return m_devices->Redeem(client.device, mobile, client.token).has_value();
  }

  std::unique_ptr<server::accounts::Accounts> m_accounts;
  std::unique_ptr<server::http::Sessions> m_sessions;
  std::unique_ptr<server::accounts::DeviceSignIn> m_devices;
  std::int64_t m_user = 0;
  std::int64_t m_other = 0;
};

TEST_F(EndSignInsTest, AllButTheCallersEndAndOtherUsersKeepTheirs) {
  const auto caller = SignedIn(m_user, "13800138000");
  const auto elsewhere = SignedIn(m_user, "13800138000");
  const auto workmate = SignedIn(m_other, "13900139000");

  m_accounts->EndSignIns(m_user, KeptSignIn{caller.session, caller.device});

  EXPECT_FALSE(m_sessions->Find(elsewhere.session));
  // The token is redeemed before TokenFor is asked for another, so this tests the one handed out
  // before the sign-ins ended.
  EXPECT_FALSE(TokenWorks(elsewhere, "13800138000"));
  EXPECT_FALSE(m_devices->TokenFor(elsewhere.device, "13800138000"));
  EXPECT_TRUE(TokenWorks(caller, "13800138000"));
  EXPECT_TRUE(Alive(caller, "13800138000"));
  EXPECT_TRUE(TokenWorks(workmate, "13900139000"));
  EXPECT_TRUE(Alive(workmate, "13900139000"));
}

TEST_F(EndSignInsTest, WithoutAKeptSignInEverySessionAndCredentialEnds) {
  const auto one = SignedIn(m_user, "13800138000");
  const auto two = SignedIn(m_user, "13800138000");

  m_accounts->EndSignIns(m_user);

  // With no second argument there is nothing to spare, so the client that signed in last ends as
  // well.
  for (const auto& client : {one, two}) {
    EXPECT_FALSE(m_sessions->Find(client.session));
    EXPECT_FALSE(TokenWorks(client, "13800138000"));
    EXPECT_FALSE(m_devices->TokenFor(client.device, "13800138000"));
  }
}

}  // namespace
