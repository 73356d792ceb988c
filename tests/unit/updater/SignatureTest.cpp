#include "ProgramSignature.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

namespace drayko::updater {
namespace {

class UpdaterSignature : public ::testing::Test {
 protected:
  // A small stand-in for a program file; its bytes differ per name.
  std::filesystem::path Program(const std::string& name, const std::string& signer = "") {
    const auto path = m_dir.Path() / name;
    test::WriteFile(path, "\x7f" "ELF program bytes of " + name + std::string(3000, char(name.size())));
    if (!signer.empty()) test::TestPki::Get().Sign(path, signer);
    return path;
  }
  std::filesystem::path Reference() { return Program("update.exe", "publisher"); }

  test::TempDir m_dir;
};

TEST_F(UpdaterSignature, TrustsOnlyTheReferencesPublisher) {
  SignatureVerifier verifier(Reference());
  const std::vector<std::pair<std::string, bool>> cases = {
      {"publisher", true},    // same publisher, same root
      {"second", false},      // another publisher of the same root
      {"impostor", false},    // the publisher's name from another root
      {"nocodesign", false},  // the publisher's name, but no code-signing certificate
      {"", false},            // unsigned
  };
  for (const auto& [signer, trusted] : cases) {
    EXPECT_EQ(verifier.IsTrusted(Program("drayko-" + signer + ".exe", signer)), trusted)
        << "signed by [" << signer << "]";
  }
}

TEST_F(UpdaterSignature, RefusesChangedBytes) {
  SignatureVerifier verifier(Reference());
  const auto program = Program("drayko.exe", "publisher");
  ASSERT_TRUE(verifier.IsTrusted(program));
  std::string bytes = test::ReadFile(program);
  bytes[10] ^= 1;
  test::WriteFile(program, bytes);
  EXPECT_FALSE(verifier.IsTrusted(program));
}

TEST_F(UpdaterSignature, RefusesBrokenTrailers) {
  SignatureVerifier verifier(Reference());
  const std::string body(100, 'x');
  const std::vector<std::string> files = {
      "",
      "DRAYKSIG",
      body + std::string(7, '\0') + "\x10" "DRAYKSIG",              // signature of garbage
      body + std::string(8, '\xff') + "DRAYKSIG",                  // length beyond the file
      body + std::string(8, '\0') + "DRAYKSIG",                    // empty signature
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto path = m_dir.Path() / ("broken" + std::to_string(i) + ".exe");
    test::WriteFile(path, files[i]);
    EXPECT_FALSE(verifier.IsTrusted(path)) << "case " << i;
  }
}

TEST_F(UpdaterSignature, SigningAgainReplacesTheOldSignature) {
  SignatureVerifier verifier(Reference());
  const auto program = Program("drayko.exe");
  const std::string unsignedBytes = test::ReadFile(program);
  test::TestPki::Get().Sign(program, "second");
  test::TestPki::Get().Sign(program, "publisher");
  EXPECT_TRUE(verifier.IsTrusted(program));
  // One signature follows the program's own bytes, not two.
  const std::string signedBytes = test::ReadFile(program);
  std::uint64_t length = 0;
  for (std::size_t i = signedBytes.size() - 16; i < signedBytes.size() - 8; ++i) {
    length = (length << 8) | static_cast<unsigned char>(signedBytes[i]);
  }
  EXPECT_EQ(signedBytes.size() - 16 - length, unsignedBytes.size());
  EXPECT_EQ(signedBytes.substr(0, unsignedBytes.size()), unsignedBytes);
}

TEST_F(UpdaterSignature, AnUnsignedUpdaterTrustsNothing) {
  SignatureVerifier verifier(Program("update.exe"));
  EXPECT_FALSE(verifier.IsTrusted(Program("drayko.exe", "publisher")));
  SignatureVerifier missing(m_dir.Path() / "absent.exe");
  EXPECT_FALSE(missing.IsTrusted(Program("other.exe", "publisher")));
}

TEST_F(UpdaterSignature, AnUpdaterSignedWithoutItsRootTrustsNothing) {
  const auto reference = Program("update.exe");
  const auto& pki = test::TestPki::Get();
  test::Run(std::string(DRAYKO_SIGN_SCRIPT) + " --key " + test::Quoted(pki.Dir() / "publisher.key") +
            " --cert " + test::Quoted(pki.Dir() / "publisher.pem") + " " +
            test::Quoted(reference) + " >/dev/null");
  SignatureVerifier verifier(reference);
  EXPECT_FALSE(verifier.IsTrusted(Program("drayko.exe", "publisher")));
}

}  // namespace
}  // namespace drayko::updater
