// The readers of typed form fields on any text: the password rule, container numbers and e-mail
// addresses, each held to a rule written out here on its own. Input: the text.
#include "FuzzCheck.h"
#include "http/Text.h"
#include "porttools/ContainerNumber.h"
#include "profile/FormFields.h"
#include "accounts/PasswordRule.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The password's characters, "。" as one; empty when another character outside ASCII is in it.
std::vector<std::string> PasswordCharacters(std::string_view text) {
  std::vector<std::string> characters;
  // No step in the loop header: a pass moves on by three bytes for "。" or by one for ASCII.
  for (std::size_t i = 0; i < text.size();) {
    // Tested before the ASCII case, as "。" is three bytes in UTF-8, all above 0x7F.
    if (text.substr(i, 3) == "。") {
      characters.emplace_back("。");
      i += 3;
    } else if (static_cast<unsigned char>(text[i]) < 0x80) {
      characters.emplace_back(1, text[i++]);
    } else {
      return {};
    }
  }
  return characters;
}

// At least six characters, all allowed, and at least two different ones: "aaaaaa" fails, "aaaaab"
// passes. Length is in characters, so "。。" counts as two although it has six bytes.
bool StrongByTheRule(std::string_view text) {
  static const std::string kAllowed =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ,`_-[]~!@#$%^+*&\\/?|:.<>{}()';=\"";
  const auto characters = PasswordCharacters(text);
  // Also refuses the empty list that PasswordCharacters returns for a character it does not take.
  if (characters.size() < 6) return false;
  for (const auto& c : characters) {
    // Apart from "。" an entry is a single byte, so its first byte is the whole character.
    if (c != "。" && kAllowed.find(c[0]) == std::string::npos) return false;
  }
  return std::set<std::string>(characters.begin(), characters.end()).size() > 1;
}

// ISO 6346: letters valued from 10 up, skipping 11, 22 and 33; each of the ten characters
// weighted 2^position; the check digit is the sum modulo 11, 10 counting as 0.
bool ContainerNumberByTheRule(std::string_view text) {
  if (text.size() != 11) return false;
  // A letter's place plus 10 is its value; the blanks hold the places of the skipped values. A is
  // at 0 and gives 10, B at 2 gives 12, L at 13 gives 23, V at 24 gives 34.
  static const std::string kLetters = "A BCDEFGHIJK LMNOPQRSTU VWXYZ";
  int sum = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    const char c = text[i];
    int value = -1;
    if (i < 4 && c >= 'A' && c <= 'Z') value = 10 + static_cast<int>(kLetters.find(c));
    if (i >= 4 && c >= '0' && c <= '9') value = c - '0';
    // Still -1 when a digit or small letter stands among the first four, or a non-digit after
    // them.
    if (value < 0) return false;
    sum += value << i;
  }
  // For CSQU3054383 the weighted sum is 6185, and 6185 % 11 is 3, the last digit.
  return text[10] >= '0' && text[10] <= '9' && sum % 11 % 10 == text[10] - '0';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The two rules must agree both ways, so one too strict fails like one too lax. Text that is not
  // UTF-8 is left out of this comparison.
  if (server::http::IsValidUtf8(text)) {
    fuzz::Require(server::accounts::IsStrongEnough(text) == StrongByTheRule(text), "the password rule as written");
  }

  fuzz::Require(server::porttools::IsContainerNumber(text) == ContainerNumberByTheRule(text),
                "container numbers by ISO 6346");
  const auto normalised = server::porttools::NormalisedContainerNumber(text);
  // The empty test comes first because front and back need a character.
  fuzz::Require(normalised.size() <= text.size() && (normalised.empty() || (!IsBlank(normalised.front()) &&
                                                                             !IsBlank(normalised.back()))),
                "a normalised number has no outer blanks");
  fuzz::Require(server::porttools::NormalisedContainerNumber(normalised) == normalised, "normalising twice changes nothing");
  fuzz::Require(normalised.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos, "letters are upper case");

  // Tested one way: an accepted address must have this form, but a refusal is not questioned.
  if (server::profile::IsEmailAddress(text)) {
    const auto at = text.find('@');
    const auto dot = text.rfind('.');
    fuzz::Require(at != std::string::npos && at > 0 && text.find('@', at + 1) == std::string::npos,
                  "an address has one @ after a name");
    fuzz::Require(dot != std::string::npos && dot > at + 1, "a domain follows the @");
    const auto tld = std::string_view(text).substr(dot + 1);
    fuzz::Require(tld.size() >= 2 && tld.size() <= 6 &&
                      tld.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos,
                  "a top-level domain of 2 to 6 letters");
  }
  // In valid UTF-8 a character has exactly one byte that is not a continuation byte, so "a。" is
  // four bytes and two characters; other bytes have no such count to compare.
  if (server::http::IsValidUtf8(text)) {
    std::size_t starts = 0;
    for (const char c : text) starts += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    fuzz::Require(server::http::CharacterCount(text) == starts, "characters counted by their first bytes");
  }
  return 0;
}
