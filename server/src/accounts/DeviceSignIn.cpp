/*
 * Issues, exchanges and revokes the secrets behind automatic sign-in. Issue creates a long-lived
 * credential, TokenFor trades it for a short-lived token, and Redeem turns credential and token
 * together into a user id. The database holds only hashes; the plain values exist just in what
 * these methods return. Expired rows are cleared whenever a new one of the same kind is issued.
 */
#include "accounts/DeviceSignIn.h"

#include "http/Sessions.h"

#include <sodium.h>

#include <array>

namespace server::accounts {

namespace {

// Accepts exactly 64 lower-case hex digits; "A" to "F" are refused. A missing or garbled cookie is
// thus dismissed before any hashing or query.
bool IsSecret(std::string_view text) {
  if (text.size() != 64) {
    return false;
  }
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The hash has no salt, so equal secrets give equal text and rows can be found by it. Changing the
// algorithm would orphan every stored session, credential and token.
std::string StorageHash(std::string_view secret) {
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     nullptr, 0);
  // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters, and pop_back
  // leaves 64.
  std::string text(hash.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), hash.data(), hash.size());
  text.pop_back();
  return text;
}

std::string DeviceSignIn::Issue(std::int64_t userId, std::string_view previous) {
  // The previous credential ends whichever user it belonged to, so a client that changes users
  // does not keep the old one.
  Revoke(previous);
  const std::string credential = http::RandomHex(32);
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM device_credentials WHERE expires_at <= ?1").BindAll(now).Run();
  m_db.Prepare("INSERT INTO device_credentials(id_hash, user_id, created_at, expires_at) VALUES (?1, ?2, ?3, ?4)")
      .BindAll(StorageHash(credential), userId, now, now + kCredentialLifetime)
      .Run();
  return credential;
}

std::optional<std::string> DeviceSignIn::TokenFor(std::string_view credential, std::string_view mobile) {
  if (!IsSecret(credential)) {
    return std::nullopt;
  }
  const auto now = m_clock();
  const auto deviceHash = StorageHash(credential);
  const auto lock = m_db.Lock();
  auto device = m_db.Prepare(
      "SELECT d.user_id FROM device_credentials d JOIN users u ON u.id = d.user_id "
      "WHERE d.id_hash = ?1 AND d.expires_at > ?2 AND u.mobile = ?3 AND u.status = 1");
  device.BindAll(deviceHash, now, std::string(mobile));
  if (!device.Step()) {
    return std::nullopt;
  }
  const auto userId = device.Int(0);
  const std::string token = http::RandomHex(32);
  m_db.Prepare("DELETE FROM sso_tokens WHERE expires_at <= ?1").BindAll(now).Run();
  // A token issued at 1000 expires at 1060 and can be redeemed up to 1059, as Redeem wants an
  // expiry later than now.
  m_db.Prepare("INSERT INTO sso_tokens(token_hash, device_hash, user_id, expires_at) VALUES (?1, ?2, ?3, ?4)")
      .BindAll(StorageHash(token), deviceHash, userId, now + kTokenLifetime)
      .Run();
  return token;
}

std::optional<std::int64_t> DeviceSignIn::Redeem(std::string_view credential, std::string_view mobile,
                                                 std::string_view token) {
  if (!IsSecret(credential) || !IsSecret(token)) {
    return std::nullopt;
  }
  const auto now = m_clock();
  const auto tokenHash = StorageHash(token);
  const auto lock = m_db.Lock();
  // Searches by the token alone and compares the rest afterwards, so that a token presented with
  // the wrong credential or mobile is still found and deleted. The lock spans both steps, so two
  // callers cannot redeem the same token.
  auto found = m_db.Prepare(
      "SELECT t.user_id, t.device_hash, t.expires_at, u.mobile, u.status FROM sso_tokens t "
      "JOIN users u ON u.id = t.user_id WHERE t.token_hash = ?1");
  found.BindAll(tokenHash);
  if (!found.Step()) {
    return std::nullopt;
  }
  const auto userId = found.Int(0);
  const bool valid = found.Text(1) == StorageHash(credential) && found.Int(2) > now && found.Text(3) == mobile &&
                     found.Int(4) == 1;
  // Spent whether or not it was presented rightly: a token is never tried twice.
  m_db.Prepare("DELETE FROM sso_tokens WHERE token_hash = ?1").BindAll(tokenHash).Run();
  if (!valid) {
    return std::nullopt;
  }
  return userId;
}

void DeviceSignIn::Revoke(std::string_view credential) {
  if (!IsSecret(credential)) {
    return;
  }
  const auto lock = m_db.Lock();
  m_db.Prepare("DELETE FROM device_credentials WHERE id_hash = ?1").BindAll(StorageHash(credential)).Run();
}

// The cookie's Max-Age equals the lifetime of the stored row, 2592000 seconds, so both run out
// together.
std::string DeviceSignIn::CookieFor(std::string_view credential) {
  return std::string(kCookieName) + "=" + std::string(credential) + "; Path=/; HttpOnly; Max-Age=" +
         std::to_string(kCredentialLifetime);
}

// Name and path must equal those of CookieFor, or the browser would keep the old cookie.
std::string DeviceSignIn::ExpiredCookie() { return std::string(kCookieName) + "=; Path=/; HttpOnly; Max-Age=0"; }

}  // namespace server::accounts
