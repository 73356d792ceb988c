/*
 * Checks the life of a login session: opening, finding, extending, expiring and closing it, first
 * on Sessions directly and then through a Call with its cookies. The tests share a fixture with
 * one user and a clock read from m_now, so they pass two weeks by adding to a number. Sessions
 * takes that clock as a function and sees each change at once.
 */
#include "http/Sessions.h"

#include "http/Jsonp.h"

#include "accounts/Accounts.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>

namespace {

using server::http::Sessions;

class SessionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    m_file = std::filesystem::temp_directory_path() / ("sessions-test-" + std::to_string(getpid()) + ".db");
    m_db = std::make_unique<server::store::Database>(m_file);
    server::store::Migrate(*m_db);
    m_userId = server::accounts::Accounts(*m_db).Add({"13800000001", "pw", "甲", "公司", false, "1001", {}}, 0).id;
  }
  void TearDown() override {
    m_db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(m_file.string() + suffix);
    }
  }

  std::filesystem::path m_file;
  std::unique_ptr<server::store::Database> m_db;
  std::int64_t m_userId = 0;
  std::int64_t m_now = 1'000'000;
};

// The cookie value itself must not appear in the table, so reading the rows does not give anyone a
// usable session id.
TEST_F(SessionsTest, IdsAreLongRandomAndStoredOnlyAsHashes) {
  Sessions sessions(*m_db, [this] { return m_now; });
  const auto a = sessions.Open(m_userId);
  const auto b = sessions.Open(m_userId);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  auto rows = m_db->Prepare("SELECT id_hash FROM sessions");
  while (rows.Step()) {
    EXPECT_NE(rows.Text(0), a);
    EXPECT_NE(rows.Text(0), b);
  }
}

TEST_F(SessionsTest, LivesForItsLifetimeAfterLastUse) {
  Sessions sessions(*m_db, [this] { return m_now; });
  const auto id = sessions.Open(m_userId);
  // One second before the end the session is still found, and finding it starts a new full
  // lifetime from now.
  m_now += Sessions::kLifetime - 1;
  const auto found = sessions.Find(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->userId, m_userId);
  EXPECT_EQ(found->expiresAt, m_now + Sessions::kLifetime);
  m_now += Sessions::kLifetime - 1;
  EXPECT_TRUE(sessions.Find(id));
  // This lands exactly on the expiry time, which already counts as expired.
  m_now += Sessions::kLifetime;
  EXPECT_FALSE(sessions.Find(id));
  m_now -= Sessions::kLifetime;  // once expired it is gone, even if the clock goes back
  EXPECT_FALSE(sessions.Find(id));
}

// With the opening at T, a use at T+59 leaves the expiry alone, one at T+60 moves it to T+60 plus
// the lifetime, and one at T+90 leaves it there. Frequent requests therefore do not each move the
// expiry.
TEST_F(SessionsTest, ExpiryMovesAtMostOnceAMinute) {
  Sessions sessions(*m_db, [this] { return m_now; });
  const auto id = sessions.Open(m_userId);
  const auto opened = m_now;
  m_now += 59;
  EXPECT_EQ(sessions.Find(id)->expiresAt, opened + Sessions::kLifetime);
  m_now += 1;
  EXPECT_EQ(sessions.Find(id)->expiresAt, m_now + Sessions::kLifetime);
  m_now += 30;
  EXPECT_EQ(sessions.Find(id)->expiresAt, m_now - 30 + Sessions::kLifetime);
}

TEST_F(SessionsTest, CloseAndPurge) {
  Sessions sessions(*m_db, [this] { return m_now; });
  const auto closed = sessions.Open(m_userId);
  const auto old = sessions.Open(m_userId);
  sessions.Close(closed);
  EXPECT_FALSE(sessions.Find(closed));
  m_now += Sessions::kLifetime / 2;
  const auto fresh = sessions.Open(m_userId);
  // One second past the end of old, which was opened a whole lifetime ago, while fresh has about
  // half of its time left.
  m_now += Sessions::kLifetime / 2 + 1;
  // Only old is counted, since Close has already removed the other one.
  EXPECT_EQ(sessions.Purge(), 1);
  EXPECT_FALSE(sessions.Find(old));
  EXPECT_TRUE(sessions.Find(fresh));
  sessions.CloseAllOf(m_userId);
  EXPECT_FALSE(sessions.Find(fresh));
}

// Sessions and users are answered from memory between commits; a change by any connection, an
// operator's process included, reaches the very next request.
TEST_F(SessionsTest, KeptSessionsAndUsersFollowEveryCommit) {
  Sessions sessions(*m_db, [this] { return m_now; });
  server::accounts::Accounts accounts(*m_db);
  const auto kept = sessions.Open(m_userId);
  const auto ended = sessions.Open(m_userId);
  // The second round asks again with no commit in between, so the answers are kept in memory
  // before the other connection changes the rows.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(sessions.Find(kept));
    ASSERT_TRUE(sessions.Find(ended));
    ASSERT_EQ(accounts.FindById(m_userId)->name, "甲");
  }

  // A second connection to the same file, whose commits the first one has to notice as it would
  // those of another process.
  server::store::Database operatorDb(m_file);
  operatorDb.Execute("UPDATE users SET name = '乙', status = 0 WHERE id = " + std::to_string(m_userId));
  const auto user = accounts.FindById(m_userId);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "乙");
  EXPECT_EQ(user->status, 0);

  // The newest row is the session in `ended`. It is picked by rowid because the table holds only
  // hashes, not the id the test knows.
  operatorDb.Execute("DELETE FROM sessions WHERE expires_at > 0 AND id_hash = "
                     "(SELECT id_hash FROM sessions ORDER BY rowid DESC LIMIT 1)");
  EXPECT_TRUE(sessions.Find(kept));
  EXPECT_FALSE(sessions.Find(ended));
  // This process' own writes count as well.
  sessions.CloseAllOf(m_userId);
  EXPECT_FALSE(sessions.Find(kept));
  // A kept session is not answered past its expiry.
  const auto late = sessions.Open(m_userId);
  ASSERT_TRUE(sessions.Find(late));
  // Time passes without a commit, so a change in the database cannot be what ends the session; the
  // kept copy must be compared with the clock.
  m_now += Sessions::kLifetime;
  EXPECT_FALSE(sessions.Find(late));
}

TEST(SessionCookie, HeaderParsingAndAttributes) {
  EXPECT_EQ(Sessions::IdFromCookieHeader("drayko_session=abc"), "abc");
  EXPECT_EQ(Sessions::IdFromCookieHeader("a=1; drayko_session=abc; b=2"), "abc");
  EXPECT_EQ(Sessions::IdFromCookieHeader("a=1;drayko_session=abc"), "abc");
  // The name has to match as a whole: neither a longer beginning nor a longer end counts, and the
  // result is empty.
  EXPECT_EQ(Sessions::IdFromCookieHeader("xdrayko_session=abc; drayko_sessionx=d"), "");
  EXPECT_EQ(Sessions::IdFromCookieHeader(""), "");
  const auto cookie = Sessions::CookieFor("abc");
  // 1209600 seconds are 14 days.
  EXPECT_EQ(cookie, "drayko_session=abc; Path=/; HttpOnly; Max-Age=1209600");
  EXPECT_NE(Sessions::ExpiredCookie().find("Max-Age=0"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(SessionsTest, OpeningASessionReplacesOnlyTheSessionCookieOfTheReply) {
  Sessions sessions(*m_db, [this] { return m_now; });
  const auto previous = sessions.Open(m_userId);
  server::http::Request request;
  request.headers.emplace("Cookie", "drayko_session=" + previous);
  server::http::Response response;
  // A second cookie in the reply, unrelated to the session, which has to survive both the opening
  // and the closing below.
  response.headers.emplace("Set-Cookie", "device=abc; Path=/");
  server::http::Call call(request, response, sessions);
  ASSERT_TRUE(call.CurrentSession());
  call.OpenSession(m_userId);
  std::vector<std::string> cookies;
  for (const auto& [name, value] : response.headers) {
    if (name == "Set-Cookie") {
      cookies.push_back(value);
    }
  }
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0], "device=abc; Path=/");
  EXPECT_TRUE(cookies[1].starts_with("drayko_session=")) << cookies[1];
  EXPECT_EQ(cookies[1].find(previous), std::string::npos);
  EXPECT_FALSE(sessions.Find(previous));  // the replaced session is closed
  // The request still carries the old cookie, so the call must answer with the session it has just
  // opened and not read the header again.
  ASSERT_TRUE(call.CurrentSession());
  EXPECT_EQ(call.CurrentSession()->userId, m_userId);

  call.CloseSession();
  EXPECT_FALSE(call.CurrentSession());
  cookies.clear();
  for (const auto& [name, value] : response.headers) {
    if (name == "Set-Cookie") {
      cookies.push_back(value);
    }
  }
  // Still two: the expired cookie takes the place of the session cookie set earlier in this reply,
  // so the browser does not receive both.
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[1], Sessions::ExpiredCookie());
}

}  // namespace
