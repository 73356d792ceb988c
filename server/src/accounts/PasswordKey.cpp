/*
 * Loads, makes and stores an RSA key, gives out its public numbers as hex and turns a client's
 * block text back into the password. LoadOrCreate and Generate both end in the private
 * constructor, which takes modulus and exponents out of the OpenSSL key once for later calls.
 * Decrypt undoes the client's steps in reverse order: split, parse hex, exponentiate, lay out
 * bytes, strip zeros, reverse and percent-decode. Malformed text comes back as nullopt, whereas
 * failures to load, make or save a key throw.
 */
#include "accounts/PasswordKey.h"

#include "http/Text.h"

#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace server::accounts {

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct BnCtxDeleter {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};

struct OpensslStringDeleter {
  void operator()(char* text) const { OPENSSL_free(text); }
};

Bignum Param(const EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &value) != 1) {
    throw std::runtime_error(std::string("RSA key lacks ") + name);
  }
  return Bignum(value);
}

std::string Hex(const BIGNUM* value) {
  std::unique_ptr<char, OpensslStringDeleter> text(BN_bn2hex(value));
  std::string hex(text.get());
  std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::tolower(c); });
  return hex;
}

std::unique_ptr<EVP_PKEY, PkeyDeleter> ReadKey(const std::filesystem::path& file) {
  File in(std::fopen(file.c_str(), "rb"));
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    throw std::runtime_error("not an RSA private key: " + file.string());
  }
  return key;
}

std::unique_ptr<EVP_PKEY, PkeyDeleter> MakeKey() {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_RSA_gen(PasswordKey::kBits));
  if (!key) {
    throw std::runtime_error("cannot make an RSA key");
  }
  return key;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Callers check IsHexDigit first. Setting bit 0x20 turns an upper-case letter into lower case:
  // 'B' becomes 'b', giving 1 + 10 = 11.
  return (c | 0x20) - 'a' + 10;
}

// Splits at each single space and keeps empty pieces, so a doubled, leading or trailing space
// yields an empty block, which Decrypt refuses. The pieces point into text and must not outlive
// it.
std::vector<std::string_view> SplitBlocks(std::string_view text) {
  std::vector<std::string_view> blocks;
  while (true) {
    const auto space = text.find(' ');
    blocks.push_back(text.substr(0, space));
    if (space == std::string_view::npos) {
      return blocks;
    }
    text.remove_prefix(space + 1);
  }
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" fails as 0 + 2 >= 2, while "%41" gives 4 * 16 + 1
    // = 65, the letter A.
    if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) {
      return std::nullopt;
    }
    out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return out;
}

PasswordKey PasswordKey::LoadOrCreate(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  if (fs::exists(file)) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    return PasswordKey(ReadKey(file));
  }
  auto key = Generate();
  key.Save(file);
  return key;
}

PasswordKey PasswordKey::Generate() { return PasswordKey(MakeKey()); }

void PasswordKey::Save(const std::filesystem::path& file) const {
  // Written beside the file with owner-only permissions from the start (mkstemp makes it 0600),
  // then renamed over it, so the file is never readable by others nor seen half written.
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    throw std::runtime_error("cannot create a file beside " + file.string());
  }
  // From here the stream owns fd, so only the failed fdopen branch closes it by hand.
  File out(::fdopen(fd, "wb"));
  if (!out) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + temporary);
  }
  // fflush hands the stream's buffer to the kernel before fsync sends it to the disk; the rename
  // below happens only if all three steps worked.
  const bool written = PEM_write_PrivateKey(out.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                       std::fflush(out.get()) == 0 && ::fsync(fd) == 0;
  out.reset();
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string());
  }
}

// m_key is declared first and so initialized first; the other members read from it, as the key
// argument is empty once moved.
PasswordKey::PasswordKey(std::unique_ptr<EVP_PKEY, PkeyDeleter> key)
    : m_key(std::move(key)),
      m_modulus(Param(m_key.get(), OSSL_PKEY_PARAM_RSA_N)),
      m_publicExponent(Param(m_key.get(), OSSL_PKEY_PARAM_RSA_E)),
      m_privateExponent(Param(m_key.get(), OSSL_PKEY_PARAM_RSA_D)) {
  if (BN_num_bits(m_modulus.get()) > kBits) {
    // The client's arithmetic holds products of two 1024-bit numbers and no more.
    throw std::runtime_error("the password key must not exceed 1024 bits");
  }
  // The flag makes BN_mod_exp take its constant-time path for this exponent.
  BN_set_flags(m_privateExponent.get(), BN_FLG_CONSTTIME);
}

std::string PasswordKey::ModulusHex() const { return Hex(m_modulus.get()); }

std::string PasswordKey::PublicExponentHex() const { return Hex(m_publicExponent.get()); }

std::size_t PasswordKey::BlockBytes() const {
  // Rounds the bit length up to 16-bit digits and leaves out the highest: 1024 bits give 1039 / 16
  // = 64 digits, so 2 * 63 = 126 bytes. A full block is thus always below the modulus.
  const int digits = (BN_num_bits(m_modulus.get()) + 15) / 16;
  return static_cast<std::size_t>(2 * (digits - 1));
}

std::optional<std::string> PasswordKey::Decrypt(std::string_view text) const {
  const auto blocks = SplitBlocks(text);
  if (text.empty() || blocks.size() > kMaxBlocks) {
    return std::nullopt;
  }
  const std::size_t blockBytes = BlockBytes();
  // Two hex digits per modulus byte plus four, which leaves room for leading zeros: 128 * 2 + 4 =
  // 260 for a 1024-bit key.
  const std::size_t maxHex = static_cast<std::size_t>(BN_num_bytes(m_modulus.get())) * 2 + 4;
  std::unique_ptr<BN_CTX, BnCtxDeleter> context(BN_CTX_new());
  Bignum cipher(BN_new());
  Bignum plain(BN_new());
  if (!context || !cipher || !plain) {
    throw std::runtime_error("out of memory");
  }
  std::vector<unsigned char> bytes;
  for (const auto block : blocks) {
    if (block.empty() || block.size() > maxHex || !std::all_of(block.begin(), block.end(), IsHexDigit)) {
      return std::nullopt;
    }
    BIGNUM* parsed = cipher.get();
    // BN_hex2bn reuses the number it is given and returns how many digits it read, so a partial
    // parse shows as a smaller count.
    if (BN_hex2bn(&parsed, std::string(block).c_str()) != static_cast<int>(block.size()) ||
        BN_cmp(cipher.get(), m_modulus.get()) >= 0) {
      return std::nullopt;
    }
    if (BN_mod_exp(plain.get(), cipher.get(), m_privateExponent.get(), m_modulus.get(), context.get()) != 1) {
      return std::nullopt;
    }
    // The result can take up to 128 bytes with a 1024-bit key, but the fixed-width copy below has
    // room for 126.
    if (static_cast<std::size_t>(BN_num_bytes(plain.get())) > blockBytes) {
      return std::nullopt;
    }
    const auto start = bytes.size();
    bytes.resize(start + blockBytes);
    BN_bn2lebinpad(plain.get(), bytes.data() + start, static_cast<int>(blockBytes));
  }
  // Zero filling may only close the last block; the encoded password itself is plain ASCII.
  const auto firstZero = std::find(bytes.begin(), bytes.end(), 0);
  // An encoded password of 130 bytes fills two blocks, 252 bytes, and leaves 122 zeros, fewer than
  // 126 and so accepted. A run of 126 or more would mean a needless extra block.
  if (std::any_of(firstZero, bytes.end(), [](unsigned char b) { return b != 0; }) ||
      bytes.end() - firstZero >= static_cast<std::ptrdiff_t>(blockBytes) || firstZero == bytes.begin() ||
      std::any_of(bytes.begin(), firstZero, [](unsigned char b) { return b >= 0x80; })) {
    return std::nullopt;
  }
  // Starting just before the first zero and walking back undoes the client's reversal: "cba"
  // becomes "abc".
  std::string encoded(std::make_reverse_iterator(firstZero), bytes.rend());
  auto password = PercentDecode(encoded);
  if (!password || password->empty() || !http::IsValidUtf8(*password)) {
    return std::nullopt;
  }
  return password;
}

}  // namespace server::accounts
