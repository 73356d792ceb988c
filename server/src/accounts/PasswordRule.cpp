/*
 * Judges a new password by code points instead of bytes: the text is decoded first, then its
 * length, its characters and their variety are checked.
 */
#include "accounts/PasswordRule.h"

#include <cstdint>
#include <vector>

namespace server::accounts {

namespace {

// The ideographic full stop, the one mark outside ASCII.
constexpr char32_t kIdeographicFullStop = 0x3002;

// The code points of valid UTF-8 (the decrypted password is checked to be so); nothing on a
// broken sequence.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) {
      return {};
    }
    // The mask keeps the lead byte's payload bits, and each further byte adds six. For E3 80 82
    // the mask is 0x0F: 3, then 0xC0, then 0x3002, the full stop.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

// The c < 0x80 test must precede the cast: 0x12C would otherwise be cut to 0x2C and pass as a
// comma.
bool Allowed(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == kIdeographicFullStop ||
         (c < 0x80 && kPasswordMarks.find(static_cast<char>(c)) != std::string_view::npos);
}

}  // namespace

// Two ideographic full stops are six bytes but only two points, hence too short. A sequence cut
// off at the end decodes to nothing and fails the same test.
bool IsStrongEnough(std::string_view password) {
  const auto points = CodePoints(password);
  if (points.size() < 6) {
    return false;
  }
  bool varied = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!Allowed(points[i])) {
      return false;
    }
    varied = varied || points[i] != points[0];
  }
  return varied;
}

std::string StrengthRule() {
  return "at least 6 characters, each a digit, an ASCII letter or one of " + std::string(kPasswordMarks) +
         " and 。 (no spaces), and not one character throughout";
}

}  // namespace server::accounts
