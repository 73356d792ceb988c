// The updater's signature checks on any bytes: a version file with its detached signature, and a
// signed program file. Input: "<version file content>|<detached signature>", also read whole as a
// signed program file. Nothing but what our test publisher signed may be trusted; the fixtures in
// signature/ are that publisher's reference file (its chain gives the trusted root), the two
// contents it signed and the version file's signature. They were signed with sign-programs.sh
// (and openssl cms for the version file) by a throw-away CA valid for a century, keys discarded.
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "ProgramSignature.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = DRAYKO_FUZZ_SIGNATURE_DIR;

std::string ReadFixture(const char* name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  fuzz::Require(static_cast<bool>(in), "the signature fixtures are there");
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Fixtures {
  Fixtures() {
    // Checks that trust nothing at all would pass every input below: the genuine pair must pass.
    fuzz::Require(verifier.IsTrustedDetached(versionFile, ReadFixture("update.ini.sig")),
                  "the publisher's signed version file is trusted");
  }
  drayko::updater::SignatureVerifier verifier{kFixtures / "reference.signed"};
  std::string versionFile = ReadFixture("update.ini");
  std::string program = ReadFixture("program");
};

bool TrustedAsProgram(drayko::updater::ProgramVerifier& verifier, const std::uint8_t* data, std::size_t size) {
  const fs::path file = fuzz::ProcessFolder() / "program.exe";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  fuzz::Require(fd >= 0, "the program copy opens");
  const bool trusted = verifier.IsTrusted(fd);
  close(fd);
  return trusted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixtures fixtures;
  const auto fields = fuzz::Fields(data, size, 2);
  if (fixtures.verifier.IsTrustedDetached(fields[0], fields[1])) {
    fuzz::Require(fields[0] == fixtures.versionFile, "a trusted version file is the one the publisher signed");
  }
  if (TrustedAsProgram(fixtures.verifier, data, size)) {
    // A signed program is its bytes, the signature, its length and the marker: trusted bytes are
    // the signed program's own.
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    fuzz::Require(whole.starts_with(fixtures.program) && whole.ends_with("DRAYKSIG"),
                  "a trusted program is the one the publisher signed");
  }
  return 0;
}
