// The name a download is saved under, from any name a server suggests. Input: the suggested name.
#include "DownloadName.h"
#include "FuzzCheck.h"

#include <glib.h>

#include <string>

// Feeds arbitrary bytes, embedded zeros included, through SafeFileName, checks the result against
// each naming rule, then derives a numbered name from that result and checks it too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string suggested(reinterpret_cast<const char*>(data), size);
  const std::string name = drayko::client::SafeFileName(suggested);

  fuzz::Require(!name.empty() && name.size() <= 200, "a name of 1 to 200 bytes");
  // The 200 limit counts bytes, so a cut through a multi-byte character would fail here.
  fuzz::Require(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr), "a name is UTF-8");
  fuzz::Require(name.find_first_of("/\\") == std::string::npos, "a name is one path component");
  for (const char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the comparison
    // without the cast.
    fuzz::Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "no control character");
  }
  fuzz::Require(name.front() != '.' && name.front() != ' ' && name.back() != '.' && name.back() != ' ',
                "no hidden name, no outer dots or spaces");
  // Cleaning must settle in one pass: trimming a dot, say, must not leave a space newly exposed at
  // the end.
  fuzz::Require(drayko::client::SafeFileName(name) == name, "a safe name stays as it is");

  fuzz::Require(drayko::client::NumberedName(name, 1) == name, "the first name is the name itself");
  const std::string second = drayko::client::NumberedName(name, 2);
  fuzz::Require(second != name && second.find(" (2)") != std::string::npos, "a second name is numbered");
  const auto dot = name.rfind('.');
  // Only the last dot counts: for "a.tar.gz" the numbered name must end in ".gz".
  if (dot != std::string::npos && dot > 0) {
    fuzz::Require(second.ends_with(name.substr(dot)), "a numbered name keeps the extension");
  }
  fuzz::Require(second.find_first_of("/\\") == std::string::npos, "a numbered name stays one path component");
  return 0;
}
