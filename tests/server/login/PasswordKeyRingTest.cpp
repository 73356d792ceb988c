/*
 * Drives a key ring through its key's life with a clock the tests set by hand. The fixture copies
 * a fixed key into its own folder and starts the clock at that file's modification time, so
 * offsets from m_start are the key's age. Texts are encrypted with the key current at one moment
 * and decrypted at a later one.
 */
#include "PageCipher.h"
#include "TempFolder.h"
#include "accounts/PasswordKeyRing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using server::accounts::PasswordKey;
using server::accounts::PasswordKeyRing;

constexpr std::int64_t kLifetime = PasswordKeyRing::kLifetimeSeconds;
constexpr std::int64_t kGrace = PasswordKeyRing::kGraceSeconds;

// A ring on a copy of the fixed test key, its clock starting at the copy's time.
class KeyRing : public ::testing::Test {
 protected:
  KeyRing() {
    fs::copy_file(LOGIN_TEST_KEY, File());
    struct stat status{};
    ::stat(File().c_str(), &status);
    m_start = status.st_mtim.tv_sec;
    m_now = m_start;
    m_ring.emplace(File(), [this] { return m_now.load(); });
  }

  fs::path File() const { return m_folder.Path() / "password_key.pem"; }

  std::string Encrypt(const std::shared_ptr<const PasswordKey>& key, const std::string& password) {
    return PageEncrypt(key->ModulusHex(), key->PublicExponentHex(), password);
  }

  // Members are destroyed in reverse order, so the ring goes before the clock its callback reads
  // and before the folder holding its file.
  logintest::TempFolder m_folder;
  std::int64_t m_start = 0;
  std::atomic<std::int64_t> m_now{0};
  std::optional<PasswordKeyRing> m_ring;
};

TEST_F(KeyRing, TheKeyIsReplacedAfterItsLifetimeAndKeptInTheFile) {
  const auto first = m_ring->Current();
  EXPECT_EQ(first->ModulusHex(), PasswordKey::LoadOrCreate(LOGIN_TEST_KEY).ModulusHex());
  m_now = m_start + kLifetime - 1;
  // Compares the pointers: one second before the end the ring still hands out the same key object.
  EXPECT_EQ(m_ring->Current(), first);
  m_now = m_start + kLifetime;
  const auto second = m_ring->Current();
  EXPECT_NE(second->ModulusHex(), first->ModulusHex());
  EXPECT_EQ(PasswordKey::LoadOrCreate(File()).ModulusHex(), second->ModulusHex());
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The key file is the only entry, so the replacement leaves no second file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(KeyRing, TheReplacedKeyIsAcceptedOnlyForItsGrace) {
  const auto captured = Encrypt(m_ring->Current(), "Pass word!集");
  m_now = m_start + kLifetime;
  // Asking for the current key at this moment brings in the new one; the first text was made with
  // the old.
  const auto fresh = Encrypt(m_ring->Current(), "Pass word!集");
  const struct {
    std::int64_t at;
    bool capturedAccepted;
  } cases[] = {
      {kLifetime, true},
      {kLifetime + kGrace - 1, true},
      {kLifetime + kGrace, false},
  };
  for (const auto& c : cases) {
    m_now = m_start + c.at;
    EXPECT_EQ(m_ring->Decrypt(captured).has_value(), c.capturedAccepted) << c.at;
    EXPECT_EQ(m_ring->Decrypt(fresh), "Pass word!集") << c.at;
  }
}

TEST_F(KeyRing, AKeyLeftUnusedPastItsLifetimeGetsNoGrace) {
  const auto captured = Encrypt(m_ring->Current(), "Pass word!集");
  m_now = m_start + 10 * kLifetime;
  // This is the first call since the lifetime ended, so the grace runs from that end and not from
  // the late replacement.
  EXPECT_EQ(m_ring->Decrypt(captured), std::nullopt);
  EXPECT_EQ(m_ring->Decrypt(Encrypt(m_ring->Current(), "Pass word!集")), "Pass word!集");
}

TEST_F(KeyRing, AKeyFileOlderThanItsLifetimeIsReplacedAtStart) {
  // Ends the fixture's ring first, so that only the restarted one works on the file.
  m_ring.reset();
  m_now = m_start + kLifetime;
  PasswordKeyRing restarted(File(), [this] { return m_now.load(); });
  EXPECT_NE(restarted.Current()->ModulusHex(), PasswordKey::LoadOrCreate(LOGIN_TEST_KEY).ModulusHex());
}

}  // namespace
