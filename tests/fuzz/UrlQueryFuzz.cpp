// URL decoding, query parsing and the session cookie reader on any text. Input:
// "<name>|<value>|<text>": the name and value are encoded into a query ahead of the text, and the
// text is also decoded, parsed as a query and read as a Cookie header.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "http/Message.h"
#include "http/Sessions.h"

#include <algorithm>
#include <string>

namespace {

using server::http::DecodeUrl;
using server::http::EncodeQueryParam;
using server::http::Params;

bool IsSessionIdShape(std::string_view id) {
  return id.size() == 64 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = fuzz::Fields(data, size, 3);
  const std::string name(fields[0]);
  const std::string value(fields[1]);
  const std::string text(fields[2]);

  for (const bool plus : {false, true}) {
    const auto decoded = DecodeUrl(text, plus);
    fuzz::Require(decoded.size() <= text.size(), "decoding never lengthens");
    fuzz::Require(std::count(decoded.begin(), decoded.end(), '%') <= std::count(text.begin(), text.end(), '%'),
                  "a percent sign comes from one");
    fuzz::Require(DecodeUrl(EncodeQueryParam(text), plus) == text, "decoding undoes encoding");
  }
  const auto encoded = EncodeQueryParam(text);
  fuzz::Require(encoded.find_first_of("&=+#; ") == std::string::npos, "an encoded value holds no separator");

  Params parsed;
  server::http::ParseQuery(text, parsed);
  fuzz::Require(parsed.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '&')) + 1,
                "no more pairs than pieces");
  for (const auto& [key, pairValue] : parsed) {
    fuzz::Require(key.size() + pairValue.size() <= text.size(), "a pair comes from the query");
  }
  if (!name.empty()) {
    Params withPair;
    server::http::ParseQuery(EncodeQueryParam(name) + "=" + EncodeQueryParam(value) + "&" + text, withPair);
    const auto found = withPair.find(name);
    fuzz::Require(found != withPair.end() && found->second == value, "an encoded pair reads back first");
  }

  // The session cookie reader hands on only what may be a session id, or whatever the cookie
  // holds, never text from elsewhere in the header.
  const auto id = server::http::Sessions::IdFromCookieHeader(text);
  fuzz::Require(id.empty() || text.find(std::string(server::http::Sessions::kCookieName) + "=" + id) != std::string::npos,
                "a session id is the session cookie's value");
  if (IsSessionIdShape(value)) {
    const std::string header = "theme=blue; " + std::string(server::http::Sessions::kCookieName) + "=" + value;
    fuzz::Require(server::http::Sessions::IdFromCookieHeader(header) == value, "a session cookie is found");
  }
  return 0;
}
