#include "ProgramSignature.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <openssl/cms.h>
#include <openssl/pem.h>

#include <chrono>
#include <ctime>

namespace drayko::updater {
namespace {

// The program file at `path`, checked through an open handle as the updater checks it.
bool Trusted(ProgramVerifier& verifier, const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool trusted = verifier.IsTrusted(fd);
  close(fd);
  return trusted;
}

template <typename T, void (*Free)(T*)>
struct OpenSslFree {
  void operator()(T* value) const { Free(value); }
};
template <typename T, void (*Free)(T*)>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree<T, Free>>;
void FreeCertStack(STACK_OF(X509) * certs) { sk_X509_pop_free(certs, X509_free); }

// Signs `file` in place in the form of sign-programs.sh, as `signer` of the test PKI with the
// chain up to its root, but with the signed signing time `when` (none without one).
void SignAt(const std::filesystem::path& file, const std::string& signer,
            std::optional<std::time_t> when) {
  const auto dir = test::TestPki::Get().Dir();
  const auto readPem = [](const std::filesystem::path& path) {
    return OpenSslPtr<BIO, BIO_free_all>(BIO_new_file(path.c_str(), "r"));
  };
  OpenSslPtr<X509, X509_free> cert(
      PEM_read_bio_X509(readPem(dir / (signer + ".pem")).get(), nullptr, nullptr, nullptr));
  OpenSslPtr<EVP_PKEY, EVP_PKEY_free> key(
      PEM_read_bio_PrivateKey(readPem(dir / (signer + ".key")).get(), nullptr, nullptr, nullptr));
  OpenSslPtr<X509, X509_free> root(
      PEM_read_bio_X509(readPem(dir / "ca.pem").get(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(cert && key && root);
  OpenSslPtr<STACK_OF(X509), FreeCertStack> chain(sk_X509_new_null());
  sk_X509_push(chain.get(), root.release());

  const std::string content = test::ReadFile(file);
  OpenSslPtr<BIO, BIO_free_all> in(BIO_new_mem_buf(content.data(), int(content.size())));
  const unsigned flags = CMS_BINARY | CMS_DETACHED | CMS_PARTIAL | CMS_NOSMIMECAP;
  OpenSslPtr<CMS_ContentInfo, CMS_ContentInfo_free> cms(
      CMS_sign(nullptr, nullptr, chain.get(), nullptr, flags));
  ASSERT_TRUE(cms);
  CMS_SignerInfo* info = CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(),
                                         flags | (when ? 0 : CMS_NOATTR));
  ASSERT_NE(info, nullptr);
  if (when) {
    OpenSslPtr<ASN1_TIME, ASN1_TIME_free> time(ASN1_TIME_set(nullptr, *when));
    ASSERT_EQ(CMS_signed_add1_attr_by_NID(info, NID_pkcs9_signingTime, time->type, time.get(), -1),
              1);
  }
  ASSERT_EQ(CMS_final(cms.get(), in.get(), nullptr, flags), 1);
  unsigned char* der = nullptr;
  const int length = i2d_CMS_ContentInfo(cms.get(), &der);
  ASSERT_GT(length, 0);
  std::string signedFile = content + std::string(reinterpret_cast<char*>(der), std::size_t(length));
  OPENSSL_free(der);
  for (int shift = 56; shift >= 0; shift -= 8) signedFile += char((std::uint64_t(length) >> shift) & 0xff);
  test::WriteFile(file, signedFile + "DRAYKSIG");
}

std::time_t DaysAgo(int days) {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() -
                                              std::chrono::hours(24 * days));
}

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
    EXPECT_EQ(Trusted(verifier, Program("drayko-" + signer + ".exe", signer)), trusted)
        << "signed by [" << signer << "]";
  }
}

TEST_F(UpdaterSignature, RefusesChangedBytes) {
  SignatureVerifier verifier(Reference());
  const auto program = Program("drayko.exe", "publisher");
  ASSERT_TRUE(Trusted(verifier, program));
  std::string bytes = test::ReadFile(program);
  bytes[10] ^= 1;
  test::WriteFile(program, bytes);
  EXPECT_FALSE(Trusted(verifier, program));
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
    EXPECT_FALSE(Trusted(verifier, path)) << "case " << i;
  }
}

TEST_F(UpdaterSignature, SigningAgainReplacesTheOldSignature) {
  SignatureVerifier verifier(Reference());
  const auto program = Program("drayko.exe");
  const std::string unsignedBytes = test::ReadFile(program);
  test::TestPki::Get().Sign(program, "second");
  test::TestPki::Get().Sign(program, "publisher");
  EXPECT_TRUE(Trusted(verifier, program));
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
  EXPECT_FALSE(Trusted(verifier, Program("drayko.exe", "publisher")));
  SignatureVerifier missing(m_dir.Path() / "absent.exe");
  EXPECT_FALSE(Trusted(missing, Program("other.exe", "publisher")));
}

TEST_F(UpdaterSignature, AnUpdaterSignedWithoutItsRootTrustsNothing) {
  const auto reference = Program("update.exe");
  const auto& pki = test::TestPki::Get();
  test::Run(std::string(DRAYKO_SIGN_SCRIPT) + " --key " + test::Quoted(pki.Dir() / "publisher.key") +
            " --cert " + test::Quoted(pki.Dir() / "publisher.pem") + " " +
            test::Quoted(reference) + " >/dev/null");
  SignatureVerifier verifier(reference);
  EXPECT_FALSE(Trusted(verifier, Program("drayko.exe", "publisher")));
}

// The publisher certificate "expired" was valid from 400 to 100 days ago; what counts is whether
// it was valid when the signature was made.
TEST_F(UpdaterSignature, CertificatesAreCheckedAtTheSigningTime) {
  // Made first: the test certificates are issued now, before the signing times below.
  SignatureVerifier verifier(Reference());
  struct Case {
    std::string signer;
    std::optional<std::time_t> signedAt;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {"expired", DaysAgo(200), true},    // made in the certificate's lifetime
      {"expired", DaysAgo(0), false},     // made after it expired
      {"expired", DaysAgo(450), false},   // made before it was issued
      {"expired", std::nullopt, false},   // no signing time: checked at the present
      {"publisher", DaysAgo(0), true},
      {"publisher", std::nullopt, true},
      {"second", DaysAgo(0), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto program = Program("drayko" + std::to_string(i) + ".exe");
    SignAt(program, cases[i].signer, cases[i].signedAt);
    EXPECT_EQ(Trusted(verifier, program), cases[i].trusted) << "case " << i;
  }
  // An updater signed while its certificate was valid still trusts its publisher's files.
  const auto reference = Program("old-update.exe");
  SignAt(reference, "expired", DaysAgo(200));
  SignatureVerifier oldUpdater(reference);
  EXPECT_TRUE(Trusted(oldUpdater, Program("new.exe", "publisher")));
}

TEST_F(UpdaterSignature, VersionFileSignaturesAreDetachedAndByThePublisher) {
  SignatureVerifier verifier(Reference());
  const auto versionFile = m_dir.Path() / "update.ini";
  const auto& pki = test::TestPki::Get();
  for (const std::string signer : {"publisher", "second", "impostor"}) {
    test::WriteFile(versionFile, "[drayko]\r\nVERSION=1.1\r\n");
    pki.SignVersionFile(versionFile, signer);
    const std::string content = test::ReadFile(versionFile);
    const std::string signature = test::ReadFile(m_dir.Path() / "update.ini.sig");
    EXPECT_EQ(verifier.IsTrustedDetached(content, signature), signer == "publisher") << signer;
    if (signer != "publisher") continue;
    EXPECT_FALSE(verifier.IsTrustedDetached("[drayko]\r\nVERSION=9e99\r\n", signature));
    EXPECT_FALSE(verifier.IsTrustedDetached(content, ""));
  }
}

}  // namespace
}  // namespace drayko::updater
