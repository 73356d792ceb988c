/*
 * Hands out the current RSA key and decrypts with it or its predecessor. There is no timer: both
 * public methods first call Rotate, which swaps the keys once the lifetime is over. The mutex
 * guards the two key slots.
 */
#include "accounts/PasswordKeyRing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace server::accounts {

namespace {

std::int64_t ModifiedAt(const std::filesystem::path& file) {
  struct stat status{};
  if (::stat(file.c_str(), &status) != 0) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return status.st_mtim.tv_sec;
}

}  // namespace

PasswordKeyRing::PasswordKeyRing(std::filesystem::path file, base::Clock clock)
    : m_file(std::move(file)), m_clock(std::move(clock)) {
  auto key = std::make_shared<const PasswordKey>(PasswordKey::LoadOrCreate(m_file));
  // The earlier of the two times is taken, since a file dated in the future would otherwise
  // stretch the key's lifetime by that difference.
  m_current = {std::move(key), std::min(m_clock(), ModifiedAt(m_file))};
}

void PasswordKeyRing::Rotate(std::int64_t now) {
  if (now < m_current.issuedAt + kLifetimeSeconds) {
    return;
  }
  m_previous = std::move(m_current);
  m_current = {std::make_shared<const PasswordKey>(PasswordKey::Generate()), now};
  try {
    m_current.key->Save(m_file);
  } catch (const std::exception& error) {
    // Only a restart needs the file, and it would replace an outdated key at once anyway.
    std::fprintf(stderr, "password key not kept: %s\n", error.what());
  }
}

std::shared_ptr<const PasswordKey> PasswordKeyRing::Current() {
  const std::lock_guard lock(m_mutex);
  Rotate(m_clock());
  return m_current.key;
}

std::optional<std::string> PasswordKeyRing::Decrypt(std::string_view blocks) {
  // Copies of the pointers keep both keys alive after the lock is released, so the slow RSA work
  // holds up no other caller.
  std::shared_ptr<const PasswordKey> current;
  std::shared_ptr<const PasswordKey> previous;
  {
    const auto now = m_clock();
    const std::lock_guard lock(m_mutex);
    Rotate(now);
    current = m_current.key;
    // Grace runs from the key's issue, not from the swap: a key issued at 0 is accepted until 719,
    // even if no call came to replace it before 700.
    if (m_previous.key && now < m_previous.issuedAt + kLifetimeSeconds + kGraceSeconds) {
      previous = m_previous.key;
    }
  }
  auto password = current->Decrypt(blocks);
  if (!password && previous) {
    password = previous->Decrypt(blocks);
  }
  return password;
}

}  // namespace server::accounts
