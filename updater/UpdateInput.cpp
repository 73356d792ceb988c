/*
 * Turns the installed version and the version-file URL into the target of a run, or into the
 * reason there is none. PrepareStartUp joins them with the program name and has SplitInput cut the
 * text again, so blanks and the length limit decide the outcome. VersionNumber supplies the
 * numeric order by which versions are compared.
 */
#include "UpdateInput.h"

#include "Http.h"
#include "PackageInstall.h"
#include "SettingsFile.h"
#include "Texts.h"

#include <charconv>

namespace drayko::updater {

std::vector<std::string> SplitInput(std::string_view text) {
  std::vector<std::string> pieces;
  const std::size_t examined = std::min(text.size(), kInputExamined);
  std::size_t start = 0;
  for (std::size_t i = 0; i < examined; ++i) {
    if (text[i] != ' ') continue;
    pieces.emplace_back(text.substr(start, i - start));
    start = i + 1;
    // Two blanks in a row thus split once: "a  b" gives "a" and " b".
    ++i;  // the character after a separator never separates
  }
  // A text ending in a separator still yields a last, empty piece.
  if (text.size() <= kInputExamined && start <= text.size()) {
    pieces.emplace_back(text.substr(start));
  }
  return pieces;
}

double VersionNumber(std::string_view text) {
  std::size_t i = 0;
  const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The sign is handled apart because from_chars accepts no leading plus.
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // Without this, a lone "." or "-" would count as a number.
  if (digits == 0) return 0.0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An exponent counts only with a digit: "1.5e+" reads as 1.5, and "1.2.3" stops at 1.2.
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      end = j;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data() + mantissa, text.data() + end, value,
                                      std::chars_format::general);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

std::string UsageText(std::string_view defaultUrl) {
  return std::string(texts::kUsageFirstLine) + "\n" + std::string(texts::kUsageExample) +
         std::string(defaultUrl);
}

StartUp PrepareStartUp(std::string_view versionFileUrl, const std::filesystem::path& installFolder) {
  // The settings are read even when a package version is found, since value_or evaluates its
  // argument first.
  const std::string installed = PackagedVersion(installFolder, kProgramName)
                                    .value_or(settings::Read(kProgramName, settings::kVersionKey,
                                                             kDefaultInstalledVersion, kVersionBufferChars));
  const std::string input =
      std::string(kProgramName) + " " + installed + " " + std::string(versionFileUrl);
  const std::vector<std::string> pieces = SplitInput(input);

  StartUp startUp;
  // Usage is the default outcome. With "drayko 1.0 " taking 11 characters, a blank-free URL over
  // 117 is dropped and ends here.
  if (pieces.size() < 3) return startUp;
  const auto url = platform::ParseUrl(pieces[2]);
  if (!url || url->scheme != "http") {
    startUp.outcome = StartUp::Outcome::NotHttp;
    return startUp;
  }
  startUp.outcome = StartUp::Outcome::Run;
  startUp.target = {pieces[0], pieces[1], url->host, url->port, url->object};
  return startUp;
}

}  // namespace drayko::updater
