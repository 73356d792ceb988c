#include "http/Sessions.h"
#include "http/Text.h"

#include <sodium.h>

#include <array>
#include <vector>

namespace server::http {

namespace {

constexpr std::int64_t kRenewStep = 60;

// sodium_bin2hex ends its output with a NUL, so the buffer has one extra character, which is
// dropped again before returning.
std::string Hex(const unsigned char* data, std::size_t size) {
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), data, size);
  text.pop_back();
  return text;
}

// Unkeyed, so the same id gives the same hash on each call and the hash can serve as the lookup
// key.
std::string HashId(std::string_view id) {
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(id.data()), id.size(),
                     nullptr, 0);
  return Hex(hash.data(), hash.size());
}

// Accepts just the shape RandomHex(32) produces, 64 lower-case hex digits, so other input costs
// neither a hash nor a query.
bool IsSessionId(std::string_view id) {
  if (id.size() != 64) {
    return false;
  }
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// The expiry shows when it was last moved: opened at 1000, a session expires at 1210600; at 1059
// the difference is 59 and it is left alone, at 1060 it is 60 and renewal is due.
bool DueForRenewal(const Session& session, std::int64_t now) {
  return now + Sessions::kLifetime - session.expiresAt >= kRenewStep;
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  randombytes_buf(data.data(), data.size());
  return Hex(data.data(), data.size());
}

std::string Sessions::Open(std::int64_t userId) {
  const std::string id = RandomHex(32);
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  m_db.Prepare(
          "INSERT INTO sessions(id_hash, user_id, pretoken, created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5)")
      .BindAll(HashId(id), userId, RandomHex(16), now, now + kLifetime)
      .Run();
  return id;
}

std::optional<Session> Sessions::Find(std::string_view id) {
  if (!IsSessionId(id)) {
    return std::nullopt;
  }
  const auto now = m_clock();
  const std::string hash = HashId(id);
  const auto kept = m_kept.Find(hash);
  // A session not yet due for renewal is a fortnight less a minute from its expiry.
  if (kept.value && !DueForRenewal(*kept.value, now)) {
    return kept.value;
  }
  const auto lock = m_db.Lock();
  auto statement = m_db.Prepare("SELECT user_id, pretoken, expires_at FROM sessions WHERE id_hash = ?1");
  statement.BindAll(hash);
  if (!statement.Step()) {
    return std::nullopt;
  }
  Session session{statement.Int(0), statement.Text(1), statement.Int(2)};
  // The read ends before any write: a write begun inside an open read cannot wait for another
  // connection's write to finish (SQLite answers busy at once), while a write of its own does.
  statement.Reset();
  if (session.expiresAt <= now) {
    m_db.Prepare("DELETE FROM sessions WHERE id_hash = ?1").BindAll(hash).Run();
    return std::nullopt;
  }
  // Moving the expiry is a write to the store; doing it at most once a minute spares a signed-in
  // client's every request that write, at a minute's precision on a fortnight's lifetime.
  if (DueForRenewal(session, now)) {
    session.expiresAt = now + kLifetime;
    m_db.Prepare("UPDATE sessions SET expires_at = ?2 WHERE id_hash = ?1").BindAll(hash, session.expiresAt).Run();
  }
  m_kept.Keep(hash, kept, session);
  return session;
}

void Sessions::Close(std::string_view id) {
  if (!IsSessionId(id)) {
    return;
  }
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM sessions WHERE id_hash = ?1").BindAll(HashId(id)).Run();
}

void Sessions::CloseAllOf(std::int64_t userId) {
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM sessions WHERE user_id = ?1").BindAll(userId).Run();
}

int Sessions::Purge() {
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM sessions WHERE expires_at <= ?1").BindAll(now).Run();
  // Read while the lock is still held, so the count belongs to this delete.
  return m_db.Changes();
}

std::string Sessions::CookieFor(std::string_view id) {
  return std::string(kCookieName) + "=" + std::string(id) + "; Path=/; HttpOnly; Max-Age=" + std::to_string(kLifetime);
}

std::string Sessions::ExpiredCookie() { return std::string(kCookieName) + "=; Path=/; HttpOnly; Max-Age=0"; }

std::string Sessions::IdFromCookieHeader(std::string_view header) {
  return CookieValue(header, kCookieName);
}

}  // namespace server::http
