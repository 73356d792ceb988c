/*
 * Decides whether text can be accepted as it stands, and rewrites text for HTML pages and
 * listings. IsPlainText, ListingText and IsValidUtf8 walk their input through DecodeAt one
 * sequence at a time and advance by the length it returns; StoredTextProblem builds on
 * IsPlainText. The remaining functions work on single bytes and do not check the encoding. Nothing
 * here keeps state between calls.
 */
#include "http/Text.h"

#include <cstdint>

namespace server::http {

namespace {

bool IsIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

// segmentStart is true at the beginning and after each dot, which is what refuses empty segments:
// ".a" and "a..b" fail at a dot, "a." at the final return, while "$.cb1" passes.
bool IsCallbackName(std::string_view text) {
  if (text.empty() || text.size() > 128) {
    return false;
  }
  bool segmentStart = true;
  for (const char c : text) {
    if (c == '.') {
      if (segmentStart) {
        return false;
      }
      segmentStart = true;
    } else if (segmentStart ? IsIdentifierStart(c) : IsIdentifierPart(c)) {
      segmentStart = false;
    } else {
      return false;
    }
  }
  return !segmentStart;
}

namespace {

// The code point of the well-formed UTF-8 sequence at `i` and its length; length 0 for a byte
// that starts none.
struct Decoded {
  std::uint32_t code = 0;
  std::size_t length = 0;
};

// Needs i < text.size(), which the callers' loop conditions ensure. The lead byte gives the length
// and the first bits, and each continuation byte adds six more: C3 A9 starts with 3, then (3 << 6)
// | 0x29 makes 0xE9, length 2.
Decoded DecodeAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) {
    return {lead, 1};
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is refused here, before the loop would read past the
  // view.
  if (i + length > text.size()) {
    return {};
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      return {};
    }
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to 0x2F,
  // below 0x80, so it is refused as overlong.
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {};
  }
  return {code, length};
}

bool IsControl(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

bool IsPlainText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = DecodeAt(text, i);
    if (decoded.length == 0 || IsControl(decoded.code)) {
      return false;
    }
    i += decoded.length;
  }
  return true;
}

std::string ListingText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = DecodeAt(text, i);
    // Only one byte is consumed, so a valid character right after a broken lead byte survives: E2
    // 41 becomes \xe2A.
    if (decoded.length == 0) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      out.append("\\x").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
      ++i;
      continue;
    }
    const auto code = decoded.code;
    // Doubling the backslash keeps a typed backslash and "n" distinct from an escaped line end.
    if (code == '\\') {
      out.append("\\\\");
    } else if (code == '\t') {
      out.append("\\t");
    } else if (code == '\n') {
      out.append("\\n");
    } else if (code == '\r') {
      out.append("\\r");
    } else if (code <= 0xFF && IsControl(code)) {
      // The digits are the code point, not the stored bytes: U+0085, stored as C2 85, is written
      // \x85.
      out.append("\\x").push_back(kHex[code >> 4]);
      out.push_back(kHex[code & 0xF]);
    } else if (IsControl(code)) {
      out.append("\\u");
      // Four digits are enough because the largest code IsControl accepts is 0x2069.
      for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kHex[(code >> shift) & 0xF]);
      }
    } else {
      out.append(text.substr(i, decoded.length));
    }
    i += decoded.length;
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto length = DecodeAt(text, i).length;
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

// Equals the number of code points only for text that passes IsValidUtf8, because nothing is
// decoded here.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  // The last position always exists here, since a character to keep was found above. For " a b "
  // first is 1 and last is 3, so three characters are kept.
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The first pair whose name matches exactly, case included, wins. The value runs to the next
// semicolon and may itself contain "=". A missing cookie and one with an empty value give the same
// result.
std::string CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto end = header.find(';');
    auto pair = header.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') {
      pair.remove_prefix(1);
    }
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
    if (end == std::string_view::npos) {
      break;
    }
    header.remove_prefix(end + 1);
  }
  return {};
}

// Call it once per text: input that is already escaped is escaped again, "&lt;" becoming
// "&amp;lt;".
std::string HtmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> StoredTextProblem(const NamedTexts& texts) {
  for (const auto& [name, value] : texts) {
    if (value && !IsPlainText(*value)) {
      return name + " must be UTF-8 text without control characters (such as tab or escape) or bidirectional "
                    "controls";
    }
  }
  return std::nullopt;
}

}  // namespace server::http
