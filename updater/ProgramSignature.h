// Signatures of program files. A signed file is the program's own bytes followed by a detached
// CMS (PKCS #7) SignedData over those bytes in DER, the DER block's length as 8 bytes big-endian,
// and the 8 bytes "DRAYKSIG". The kernel and the dynamic loader ignore bytes after an ELF image's
// segments, so a signed program still runs. scripts/sign-programs.sh writes this form.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace drayko::updater {

// Decides whether a downloaded program file may be put in place.
class ProgramVerifier {
 public:
  virtual ~ProgramVerifier() = default;
  virtual bool IsTrusted(const std::filesystem::path& file) = 0;
};

// Trusts a file whose signature is valid, was made with a code-signing certificate that chains
// to a root carried in the reference program's own signature, and names the same publisher
// (certificate subject) as that signature. The reference is the running updater. When the
// reference carries no valid signature, nothing is trusted.
class SignatureVerifier final : public ProgramVerifier {
 public:
  explicit SignatureVerifier(std::filesystem::path reference);
  ~SignatureVerifier() override;

  bool IsTrusted(const std::filesystem::path& file) override;

 private:
  struct Publisher;
  const Publisher* ReferencePublisher();

  std::filesystem::path m_reference;
  bool m_referenceLoaded = false;
  std::unique_ptr<Publisher> m_publisher;
};

}  // namespace drayko::updater
