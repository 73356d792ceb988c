/*
 * Hashes and checks passwords with libsodium. The public functions take a pass from the shared
 * gate and hold it for the length of the work, while the helpers in the unnamed namespace do the
 * work without touching the gate. That split lets VerifyWithoutAccount make its own hash and check
 * against it under a single pass.
 */
#include "accounts/PasswordHash.h"

#include "accounts/HashingGate.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <stdexcept>

namespace server::accounts {

namespace {

std::atomic<std::uint64_t> g_verifications{0};

std::string Hash(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // crypto_pwhash_str ends its text with a zero byte, so the copy stops there and leaves out the
  // unused tail.
  return std::string(hash.data());
}

bool Verify(std::string_view hash, std::string_view password) {
  ++g_verifications;
  // crypto_pwhash_str_verify needs a zero-terminated string, which a string_view does not promise.
  const std::string text(hash);
  return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

// Made once per process from random bytes nobody keeps, with the same limits as every real hash.
const std::string& HashOfNoPassword() {
  static const std::string hash = [] {
    std::array<unsigned char, 32> secret{};
    randombytes_buf(secret.data(), secret.size());
    return Hash(std::string_view(reinterpret_cast<const char*>(secret.data()), secret.size()));
  }();
  return hash;
}

}  // namespace

std::string HashPassword(std::string_view password) {
  const auto pass = HashingGate::Shared().Enter();
  return Hash(password);
}

bool VerifyPassword(std::string_view hash, std::string_view password) {
  const auto pass = HashingGate::Shared().Enter();
  return Verify(hash, password);
}

void VerifyWithoutAccount(std::string_view password) {
  const auto pass = HashingGate::Shared().Enter();
  Verify(HashOfNoPassword(), password);
}

std::uint64_t VerificationCount() { return g_verifications.load(); }

}  // namespace server::accounts
