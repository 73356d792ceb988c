// Signatures of our publisher. A signed program file is the program's own bytes followed by a
// detached CMS (PKCS #7) SignedData over those bytes in DER, the DER block's length as 8 bytes
// big-endian, and the 8 bytes "DRAYKSIG". The kernel and the dynamic loader ignore bytes after an
// ELF image's segments, so a signed program still runs. The version file's signature is the same
// detached SignedData in a file of its own beside it ("update.ini.sig").
// scripts/sign-programs.sh writes both forms.
//
// A signature carries its signing time as a signed attribute, and the certificates are checked
// at that time: a signature made while the publisher's certificate was valid stays valid after
// the certificate has expired. A signature without that attribute is checked at the present.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace drayko::updater {

// Decides whether a downloaded program file, or the version file, comes from our publisher.
class ProgramVerifier {
 public:
  virtual ~ProgramVerifier() = default;
  // The signed program file open as `fd`, read from its start. The file is never looked up by
  // name again, so what is checked is what the caller goes on to put in place.
  virtual bool IsTrusted(int fd) = 0;
  // `content` and its detached signature (DER).
  virtual bool IsTrustedDetached(std::string_view content, std::string_view signature) = 0;
};

// Trusts a signature that is valid, was made with a code-signing certificate that chains to a
// root carried in the reference program's own signature, and names the same publisher
// (certificate subject) as that signature. The reference is the running updater. When the
// reference carries no valid signature, nothing is trusted.
class SignatureVerifier final : public ProgramVerifier {
 public:
  explicit SignatureVerifier(std::filesystem::path reference);
  ~SignatureVerifier() override;

  bool IsTrusted(int fd) override;
  bool IsTrustedDetached(std::string_view content, std::string_view signature) override;

 private:
  struct Publisher;
  const Publisher* ReferencePublisher();

  std::filesystem::path m_reference;
  bool m_referenceLoaded = false;
  std::unique_ptr<Publisher> m_publisher;
};

}  // namespace drayko::updater
