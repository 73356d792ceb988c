#pragma once

#include "base/Clock.h"
#include "store/Database.h"
#include "store/UntilCommit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server::http {

struct Session {
  std::int64_t userId = 0;
  std::string pretoken;
  std::int64_t expiresAt = 0;
};

// Sign-in sessions held in the store. The client only ever sees the opaque id, 256 random bits
// in hex; the store keeps a hash of it. A session lives for its lifetime after its last use.
class Sessions {
 public:
  static constexpr std::int64_t kLifetime = 14 * 24 * 3600;
  static constexpr std::string_view kCookieName = "drayko_session";

  Sessions(store::Database& db, base::Clock clock) : m_db(db), m_clock(std::move(clock)), m_kept(db.Watch()) {}

  // Returns the new session id for the cookie.
  std::string Open(std::int64_t userId);
  // The live session of the id, its expiry moved forward; nullopt for unknown or expired ids.
  std::optional<Session> Find(std::string_view id);
  void Close(std::string_view id);
  // Ends every session of the user (a changed password, a stopped account).
  void CloseAllOf(std::int64_t userId);
  // Drops expired sessions; returns how many.
  int Purge();

  // Set-Cookie value that stores the id in the client for the session's lifetime.
  static std::string CookieFor(std::string_view id);
  // Set-Cookie value that removes the cookie.
  static std::string ExpiredCookie();
  // The session id of a Cookie header, or "".
  static std::string IdFromCookieHeader(std::string_view header);

 private:
  store::Database& m_db;
  base::Clock m_clock;
  // Live sessions by id hash, answered without the store until the next commit.
  store::UntilCommit<std::string, Session> m_kept;
};

// Random bytes as lower-case hex (libsodium's generator).
std::string RandomHex(std::size_t bytes);

}  // namespace server::http
