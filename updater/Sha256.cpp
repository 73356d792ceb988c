/*
 * Wraps an OpenSSL digest in one success flag: the first failed step clears it, later updates do
 * nothing, and the digest comes out empty. The two free functions judge the hexadecimal text that
 * a digest is compared with.
 */
#include "Sha256.h"

#include <algorithm>
#include <cctype>

namespace drayko::updater {

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
  m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1;
}

void Sha256::Update(const char* data, std::size_t size) {
  m_ok = m_ok && EVP_DigestUpdate(m_context.get(), data, size) == 1;
}

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  m_ok = m_ok && EVP_DigestFinal_ex(m_context.get(), digest, &length) == 1;
  if (!m_ok) return {};
  // The context is finalised, so a second call returns empty and later updates are ignored.
  m_ok = false;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

bool IsSha256Text(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

bool MatchesDigest(std::string_view expected, std::string_view digest) {
  // The length test comes first, so two empty texts never match. Only the expected side is
  // lower-cased.
  return IsSha256Text(expected) &&
         std::equal(expected.begin(), expected.end(), digest.begin(), digest.end(),
                    [](char e, char d) { return std::tolower(static_cast<unsigned char>(e)) == d; });
}

}  // namespace drayko::updater
