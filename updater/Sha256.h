// SHA-256 of data that arrives in parts: the check of a downloaded file against the version file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace drayko::updater {

class Sha256 {
 public:
  Sha256();
  void Update(const char* data, std::size_t size);
  // The digest in lower-case hexadecimal; empty when the digest could not be computed. Ends the
  // computation.
  std::string HexDigest();

 private:
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, ContextFree> m_context;
  bool m_ok;
};

// A SHA-256 in hexadecimal: 64 digits, either case.
bool IsSha256Text(std::string_view text);

// True when `expected` is a SHA-256 in hexadecimal equal to `digest` (as HexDigest gives it).
bool MatchesDigest(std::string_view expected, std::string_view digest);

}  // namespace drayko::updater
