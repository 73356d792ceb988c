/*
 * Turns a password into space-separated hex blocks by plain modular exponentiation on OpenSSL big
 * numbers. PageEncrypt parses the key, encodes and pads the text and hands each slice to Power;
 * EncryptRawBlock goes straight to Power, so its caller picks the exact bytes. Nothing random goes
 * in, so equal input under one key gives equal output.
 */
#include "PageCipher.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

struct BnDeleter {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
struct CtxDeleter {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct TextDeleter {
  void operator()(char* text) const { OPENSSL_free(text); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn FromHex(std::string_view hex) {
  BIGNUM* n = nullptr;
  BN_hex2bn(&n, std::string(hex).c_str());
  return Bn(n);
}

// Two bytes fewer than the modulus fills, so a block's number stays below it: 1024 bits give 2 *
// (64 - 1) = 126. The modulus must be longer than 16 bits, or the size is 0 and PageEncrypt
// divides by it.
std::size_t BlockBytes(const BIGNUM* n) { return static_cast<std::size_t>(2 * ((BN_num_bits(n) + 15) / 16 - 1)); }

// 4 lower-case hex digits per 16-bit digit, from the highest non-zero one; zero is "0000".
std::string DigitHex(const BIGNUM* value) {
  std::unique_ptr<char, TextDeleter> text(BN_bn2hex(value));
  std::string hex = BN_is_zero(value) ? "" : text.get();
  std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  while (hex.empty() || hex.size() % 4 != 0) {
    hex.insert(hex.begin(), '0');
  }
  return hex;
}

std::string Power(const BIGNUM* n, const BIGNUM* e, std::string_view littleEndian) {
  std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
  Bn block(BN_lebin2bn(reinterpret_cast<const unsigned char*>(littleEndian.data()),
                       static_cast<int>(littleEndian.size()), nullptr));
  Bn result(BN_new());
  BN_mod_exp(result.get(), block.get(), e, n, ctx.get());
  return DigitHex(result.get());
}

}  // namespace

std::string EncodeUriComponent(std::string_view text) {
  static const std::string kept = "-_.!~*'()";
  std::string out;
  for (const unsigned char c : text) {
    // The 0x80 bound keeps UTF-8 bytes escaped even where the locale counts them as letters.
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (kept.find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789ABCDEF";
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string EncryptRawBlock(std::string_view modulusHex, std::string_view exponentHex, std::string_view littleEndian) {
  const auto n = FromHex(modulusHex);
  const auto e = FromHex(exponentHex);
  return Power(n.get(), e.get(), littleEndian);
}

std::string PageEncrypt(std::string_view modulusHex, std::string_view exponentHex, std::string_view password) {
  const auto n = FromHex(modulusHex);
  const auto e = FromHex(exponentHex);
  std::string bytes = EncodeUriComponent(password);
  std::reverse(bytes.begin(), bytes.end());
  const auto size = BlockBytes(n.get());
  // Rounds up to whole blocks: 127 bytes become 252. The zeros follow the reversed text, so they
  // are the number's high bytes and leave its value unchanged. Empty text stays empty and gives no
  // block.
  bytes.resize((bytes.size() + size - 1) / size * size, '\0');
  std::string out;
  for (std::size_t start = 0; start < bytes.size(); start += size) {
    out += (out.empty() ? "" : " ") + Power(n.get(), e.get(), std::string_view(bytes).substr(start, size));
  }
  return out;
}
