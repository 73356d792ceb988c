#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server::accounts {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BignumDeleter {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;

// The RSA key pair with which clients encrypt passwords. The client's scheme is textbook RSA
// over its own block layout: the percent-encoded password, reversed, cut into blocks of
// BlockBytes() bytes, each read as a little-endian number, written in hex and joined by spaces.
class PasswordKey {
 public:
  static constexpr int kBits = 1024;
  // The most blocks one password may take; anything longer is refused before any arithmetic.
  static constexpr std::size_t kMaxBlocks = 16;

  // Reads the PEM private key of the file, or makes a new pair and writes it readable by the
  // owner only.
  static PasswordKey LoadOrCreate(const std::filesystem::path& file);
  static PasswordKey Generate();
  // Replaces the file with this key, readable by the owner only.
  void Save(const std::filesystem::path& file) const;

  std::string ModulusHex() const;
  std::string PublicExponentHex() const;
  // Bytes per block: twice the index of the modulus' highest non-zero 16-bit digit (126).
  std::size_t BlockBytes() const;

  // The password of an encrypted block text, or nullopt for anything malformed: bad hex, a
  // block not below the modulus, bytes in the wrong place, bad percent-encoding, not UTF-8.
  std::optional<std::string> Decrypt(std::string_view blocks) const;

 private:
  explicit PasswordKey(std::unique_ptr<EVP_PKEY, PkeyDeleter> key);

  std::unique_ptr<EVP_PKEY, PkeyDeleter> m_key;
  Bignum m_modulus;
  Bignum m_publicExponent;
  Bignum m_privateExponent;
};

// Strict percent-decoding: "%" must be followed by two hex digits; every other byte stays.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace server::accounts
