#pragma once

#include "accounts/PasswordKey.h"
#include "base/Clock.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server::accounts {

// The password keys in use. The scheme has no padding and no nonce, so an encrypted password is
// as good as the password for as long as its key is accepted: the key handed out is replaced
// every kLifetimeSeconds, and the one before it is still accepted for kGraceSeconds after its own
// lifetime, for sign-ins that fetched it just before the change. Clients fetch the key anew for
// every password, so they never notice. The current key is kept in the file (owner-only) so a
// restart goes on with it; its age is the file's.
class PasswordKeyRing {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 10 * 60;
  static constexpr std::int64_t kGraceSeconds = 2 * 60;

  PasswordKeyRing(std::filesystem::path file, base::Clock clock);

  // The key to hand out now.
  std::shared_ptr<const PasswordKey> Current();
  // The password of blocks made with the current key or, within its grace, the previous one.
  std::optional<std::string> Decrypt(std::string_view blocks);

 private:
  struct Issued {
    std::shared_ptr<const PasswordKey> key;
    std::int64_t issuedAt = 0;
  };

  // Replaces the current key when its lifetime is over. Called with m_mutex held.
  void Rotate(std::int64_t now);

  std::filesystem::path m_file;
  base::Clock m_clock;
  std::mutex m_mutex;
  Issued m_current;
  Issued m_previous;
};

}  // namespace server::accounts
