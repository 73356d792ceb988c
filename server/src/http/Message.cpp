/*
 * Holds the request and response that routes work with, plus the URL coding their parameters need.
 * Query and form text goes through ParseQuery, which splits it into pairs and passes each name and
 * value to DecodeUrl before storing them. Lookups share FirstValue, so an absent name and an empty
 * value both read as "" and only the has_ methods tell them apart. On the reply side, set_content
 * and set_file replace each other's body, while set_header adds to what is there.
 */
#include "http/Message.h"

#include <algorithm>
#include <cctype>

namespace server::http {

namespace {

template <typename Map>
std::string FirstValue(const Map& map, std::string_view name) {
  const auto found = map.find(name);
  return found == map.end() ? std::string() : found->second;
}

// Returns -1 for anything but a hex digit, which DecodeUrl tests for; 'F' is lowered to 'f' and
// gives 15.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts matter because tolower is undefined for negative char values, which bytes above
    // 0x7F can be.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::string Request::get_header_value(std::string_view name) const { return FirstValue(headers, name); }
bool Request::has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
std::string Request::get_param_value(std::string_view name) const { return FirstValue(params, name); }
bool Request::has_param(std::string_view name) const { return params.find(name) != params.end(); }

bool Request::is_multipart_form_data() const {
  std::string type = get_header_value("Content-Type");
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only the prefix is compared, since a boundary parameter follows the type.
  return type.starts_with("multipart/form-data");
}

std::string Response::get_header_value(std::string_view name) const { return FirstValue(headers, name); }
bool Response::has_header(std::string_view name) const { return headers.find(name) != headers.end(); }

void Response::set_header(std::string_view name, std::string_view value) {
  // Line breaks in a value would let it add header lines of its own.
  if (value.find_first_of("\r\n") == std::string_view::npos) {
    headers.emplace(std::string(name), std::string(value));
  }
}

void Response::set_content(std::string content, std::string_view contentType) {
  body = std::move(content);
  file.reset();
  // set_header adds and never replaces, so without this erase a second call would leave two
  // Content-Type lines.
  const auto [first, last] = headers.equal_range("Content-Type");
  headers.erase(first, last);
  set_header("Content-Type", contentType);
}

void Response::set_file(std::shared_ptr<const ReplyFile> content, std::string_view contentType) {
  set_content(std::string(), contentType);
  // Assigned after set_content, which resets file and would otherwise drop it.
  file = std::move(content);
}

void Response::set_redirect(std::string_view location, int redirectStatus) {
  // A status outside 300 to 399 becomes 302.
  status = redirectStatus >= 300 && redirectStatus < 400 ? redirectStatus : 302;
  set_header("Location", location);
}

std::string DecodeUrl(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escape that is cut short or has a non-hex digit is kept as written: "%4" and "%zz" come
    // out unchanged.
    if (c == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    // Only a literal '+' becomes a space; "%2B" was decoded above and stays a plus.
    decoded += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return decoded;
}

std::string EncodeQueryParam(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      // High half first: byte 0xC3 gives 12 and 3, written "%C3".
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

void ParseQuery(std::string_view query, Params& params) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) {
      continue;
    }
    const auto equals = pair.find('=');
    const auto name = pair.substr(0, equals);
    const auto value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    // Decoding comes after the split, so an encoded "%26" or "%3D" stays inside its value. "a=b=c"
    // gives a the value "b=c", and "a" alone gives "".
    params.emplace(DecodeUrl(name, true), DecodeUrl(value, true));
  }
}

}  // namespace server::http
