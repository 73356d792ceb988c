#pragma once

#include "base/Clock.h"
#include "store/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server::accounts {

// Automatic sign-in without letting anyone sign in as anyone. A password sign-in gives the
// client a device credential (an HttpOnly cookie). Only a client presenting a live credential of
// the user gets a single-sign-on token for that user's login id; the token is short-lived, used
// once, and only by the same credential. Signing out deletes the credential and its tokens.
class DeviceSignIn {
 public:
  static constexpr std::int64_t kCredentialLifetime = 30 * 24 * 3600;
  static constexpr std::int64_t kTokenLifetime = 60;
  static constexpr std::string_view kCookieName = "drayko_device";

  DeviceSignIn(store::Database& db, base::Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  // A new credential for the user on this client; the client's previous one (if any) ends.
  std::string Issue(std::int64_t userId, std::string_view previous);
  // A token for the credential's user, when the credential is live and belongs to the mobile.
  std::optional<std::string> TokenFor(std::string_view credential, std::string_view mobile);
  // The user id of a token issued to this credential for this mobile; the token is spent.
  std::optional<std::int64_t> Redeem(std::string_view credential, std::string_view mobile, std::string_view token);
  void Revoke(std::string_view credential);

  static std::string CookieFor(std::string_view credential);
  static std::string ExpiredCookie();

 private:
  store::Database& m_db;
  base::Clock m_clock;
};

// An unkeyed hash of a secret for storage, so that a copy of the database grants nothing.
std::string StorageHash(std::string_view secret);

}  // namespace server::accounts
