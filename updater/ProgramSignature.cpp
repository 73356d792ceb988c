/*
 * Checks CMS signatures against the publisher found in a reference file. A signed file is its
 * content, then the DER signature, then a 16-byte trailer with the signature's length and a magic
 * word. ReferencePublisher takes the roots and the signer's subject from the reference once; each
 * checked signature must then match its content, chain to those roots with a code-signing
 * certificate and carry the same subject. A step that fails to read, parse or verify makes the
 * answer false.
 */
#include "ProgramSignature.h"

#include "FileHandle.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include <fcntl.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace drayko::updater {
namespace {

constexpr std::string_view kMagic = "DRAYKSIG";
constexpr std::size_t kTrailerSize = 16;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CmsFree {
  void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
// Frees the stack and its certificates, for the stacks of CMS_get1_certs, which hold references of
// their own.
struct X509StackFree {
  void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};
// Frees the stack alone, for CMS_get0_signers, whose certificates still belong to the CMS
// structure.
struct X509StackShallowFree {
  void operator()(STACK_OF(X509) * certs) const { sk_X509_free(certs); }
};
struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};
struct NameFree {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};

using CertStack = std::unique_ptr<STACK_OF(X509), X509StackFree>;

struct SignedFile {
  std::string bytes;
  std::size_t contentSize = 0;
  std::size_t signatureSize = 0;

  // Both views point into `bytes` and are valid only while this object lives.
  std::string_view Content() const { return std::string_view(bytes).substr(0, contentSize); }
  std::string_view Signature() const {
    return std::string_view(bytes).substr(contentSize, signatureSize);
  }
};

std::optional<SignedFile> ReadSignedFile(int fd) {
  auto bytes = ReadWholeFile(fd);
  if (!bytes || bytes->size() < kTrailerSize) return std::nullopt;
  SignedFile file;
  file.bytes = std::move(*bytes);
  const std::string_view trailer = std::string_view(file.bytes).substr(file.bytes.size() - 16);
  if (trailer.substr(8) != kMagic) return std::nullopt;
  std::uint64_t length = 0;
  // The length is stored with its highest byte first: trailer bytes 0 0 0 0 0 0 16 0 give 16 * 256
  // = 4096. The cast keeps bytes above 127 from being sign-extended.
  for (int i = 0; i < 8; ++i) length = (length << 8) | static_cast<unsigned char>(trailer[i]);
  // Compared with what lies before the trailer, so the subtraction below cannot wrap. A file of
  // 10000 bytes with a length of 4096 leaves 10000 - 16 - 4096 = 5888 bytes of content.
  if (length == 0 || length > file.bytes.size() - kTrailerSize) return std::nullopt;
  file.signatureSize = std::size_t(length);
  file.contentSize = file.bytes.size() - kTrailerSize - file.signatureSize;
  return file;
}

std::unique_ptr<CMS_ContentInfo, CmsFree> ParseSignature(std::string_view der) {
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_ContentInfo(nullptr, &data, long(der.size())));
  // Other CMS types, such as encrypted data, parse as well but carry no signature to check.
  if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) return nullptr;
  return cms;
}

// The one certificate the signature was made with, when the signature matches the content.
std::unique_ptr<X509, X509Free> VerifiedSigner(CMS_ContentInfo* cms, std::string_view content) {
  // The memory BIO takes its length as an int, so larger content is refused rather than cut short
  // or passed as a negative number.
  if (content.size() > std::size_t(INT32_MAX)) return nullptr;
  std::unique_ptr<BIO, BioFree> data(BIO_new_mem_buf(content.data(), int(content.size())));
  if (!data) return nullptr;
  // The certificate chain is checked below against our own roots, not the S/MIME defaults.
  if (CMS_verify(cms, nullptr, nullptr, data.get(), nullptr,
                 CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
    return nullptr;
  }
  // The signers are known only after CMS_verify has succeeded. Exactly one is accepted, so there
  // is no doubt whose subject is compared later.
  std::unique_ptr<STACK_OF(X509), X509StackShallowFree> signers(CMS_get0_signers(cms));
  if (!signers || sk_X509_num(signers.get()) != 1) return nullptr;
  X509* signer = sk_X509_value(signers.get(), 0);
  // The extra reference lets the returned certificate outlive `cms`, which owns the original.
  X509_up_ref(signer);
  return std::unique_ptr<X509, X509Free>(signer);
}

// Makes `ctx` check the certificates at the signature's signed signing time. Without that
// attribute they are checked at the present; a malformed one fails the check.
bool UseSigningTime(CMS_ContentInfo* cms, X509_STORE_CTX* ctx) {
  STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
  if (infos == nullptr || sk_CMS_SignerInfo_num(infos) != 1) return false;
  CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, 0);
  const int index = CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1);
  if (index < 0) return true;
  X509_ATTRIBUTE* attribute = CMS_signed_get_attr(info, index);
  if (attribute == nullptr || X509_ATTRIBUTE_count(attribute) != 1) return false;
  const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
  if (value == nullptr ||
      (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) {
    return false;
  }
  std::tm time{};
  // Both accepted types are stored as the same ASN.1 string structure, so the utctime member
  // serves for either.
  if (ASN1_TIME_to_tm(value->value.utctime, &time) != 1) return false;
  // timegm reads the fields as UTC, as the parsed time is; mktime would shift it by the local time
  // zone. A certificate that has expired since signing still passes this way.
  X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx), timegm(&time));
  return true;
}

bool ChainsToRoots(X509* signer, CMS_ContentInfo* cms, X509_STORE* roots) {
  // The flag is tested first because OpenSSL reports all usages as set when the extension is
  // absent, which would let a certificate without any stated usage through.
  if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
      (X509_get_extended_key_usage(signer) & XKU_CODE_SIGN) == 0) {
    return false;
  }
  CertStack carried(CMS_get1_certs(cms));
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  // The carried certificates only help to build the chain; it has to end at one from `roots`.
  if (!ctx || X509_STORE_CTX_init(ctx.get(), roots, signer, carried.get()) != 1) return false;
  // Comes after the init, which sets up the parameters that the time is written to, and before the
  // verification that reads them.
  if (!UseSigningTime(cms, ctx.get())) return false;
  return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace

struct SignatureVerifier::Publisher {
  std::unique_ptr<X509_STORE, StoreFree> roots;
  std::unique_ptr<X509_NAME, NameFree> subject;
};

SignatureVerifier::SignatureVerifier(std::filesystem::path reference)
    : m_reference(std::move(reference)) {}

// Publisher is complete only in this file, so the destructor that frees it has to be defined here.
SignatureVerifier::~SignatureVerifier() = default;

const SignatureVerifier::Publisher* SignatureVerifier::ReferencePublisher() {
  if (m_referenceLoaded) return m_publisher.get();
  // Set before the attempt, so a failure is remembered as well: the reference is read once, and
  // after a failure each later call returns null.
  m_referenceLoaded = true;
  FileHandle reference(open(m_reference.c_str(), O_RDONLY | O_CLOEXEC));
  if (!reference.Valid()) return nullptr;
  const auto file = ReadSignedFile(reference.Get());
  if (!file) return nullptr;
  const auto cms = ParseSignature(file->Signature());
  if (!cms) return nullptr;
  const auto signer = VerifiedSigner(cms.get(), file->Content());
  if (!signer) return nullptr;

  // The roots are the self-signed certificates the reference's own signature carries.
  auto publisher = std::make_unique<Publisher>();
  publisher->roots.reset(X509_STORE_new());
  CertStack carried(CMS_get1_certs(cms.get()));
  if (!publisher->roots || !carried) return nullptr;
  for (int i = 0; i < sk_X509_num(carried.get()); ++i) {
    X509* cert = sk_X509_value(carried.get(), i);
    if ((X509_get_extension_flags(cert) & EXFLAG_SS) != 0) {
      X509_STORE_add_cert(publisher->roots.get(), cert);
    }
  }
  // The reference has to pass the same chain check as the files measured against it; one that
  // carries no self-signed certificate leaves the roots empty and fails here.
  if (!ChainsToRoots(signer.get(), cms.get(), publisher->roots.get())) return nullptr;
  publisher->subject.reset(X509_NAME_dup(X509_get_subject_name(signer.get())));
  if (!publisher->subject) return nullptr;
  // Stored only when complete, so a failure above never leaves a half-filled publisher for later
  // calls.
  m_publisher = std::move(publisher);
  return m_publisher.get();
}

bool SignatureVerifier::IsTrusted(int fd) {
  const auto file = ReadSignedFile(fd);
  return file && IsTrustedDetached(file->Content(), file->Signature());
}

bool SignatureVerifier::IsTrustedDetached(std::string_view content, std::string_view signature) {
  const Publisher* publisher = ReferencePublisher();
  if (publisher == nullptr) return false;
  const auto cms = ParseSignature(signature);
  if (!cms) return false;
  const auto signer = VerifiedSigner(cms.get(), content);
  if (!signer || !ChainsToRoots(signer.get(), cms.get(), publisher->roots.get())) return false;
  // Compares the whole subject name and not the key, so a renewed certificate with the same
  // subject passes, while one issued to another subject under the same root does not.
  return X509_NAME_cmp(X509_get_subject_name(signer.get()), publisher->subject.get()) == 0;
}

}  // namespace drayko::updater
