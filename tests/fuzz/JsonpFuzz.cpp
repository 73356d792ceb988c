// The JSONP layer's text helpers on any callback name and reply text. Input:
// "<callback>|<text>"; the text is put into a reply, checked as UTF-8 and read as a Cookie header.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "http/Jsonp.h"
#include "http/Text.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

// A JSONP reply is "callback(json);" with the JSON in between readable on its own.
nlohmann::json ReplyValue(const std::string& callback, const std::string& body) {
  fuzz::Require(body.starts_with(callback + "(") && body.ends_with(");"), "a reply is callback(...);");
  // The prefix ends in "(" and the suffix starts with ")", so the two cannot overlap and the
  // length cannot wrap below zero. For "cb({});" this takes 7 - 2 - 3 = 2 characters from index 3,
  // which is "{}".
  const auto inner = body.substr(callback.size() + 1, body.size() - callback.size() - 3);
  const auto value = nlohmann::json::parse(inner, nullptr, false);
  fuzz::Require(!value.is_discarded(), "the reply's argument is JSON");
  return value;
}

// States the name rule a second time, independently of IsCallbackName, so that the two can be
// compared: parts joined by dots, none empty or starting with a digit. "a.b1" passes; "a..b" and
// "1a" do not.
bool LooksLikeCallback(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  std::size_t start = 0;
  // The <= lets a trailing dot yield one last, empty part: for "a." start becomes 2, equal to the
  // size, and the name is refused.
  while (start <= text.size()) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const auto part = text.substr(start, dot - start);
    if (part.empty() || (part[0] >= '0' && part[0] <= '9') ||
        part.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$") !=
            std::string_view::npos) {
      return false;
    }
    start = dot + 1;
  }
  return true;
}

// Building the json value does not look at the bytes; dump() does, and throws type_error on text
// that is not UTF-8.
bool EncodesAsJson(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = fuzz::Fields(data, size, 2);
  const std::string callback(fields[0]);
  const std::string text(fields[1]);

  const bool accepted = server::http::IsCallbackName(callback);
  fuzz::Require(accepted == LooksLikeCallback(callback), "callbacks are exactly identifier paths");
  const bool utf8 = server::http::IsValidUtf8(text);
  fuzz::Require(utf8 == EncodesAsJson(text), "UTF-8 check agrees with the JSON encoder");

  if (accepted) {
    const auto failed = ReplyValue(callback, server::http::JsonpBody(callback, server::http::Fail(text)));
    fuzz::Require(failed["returnCode"] == 0 && failed["message"].is_string(), "a failure carries its message");
    const auto ok = ReplyValue(callback, server::http::JsonpBody(callback, server::http::Ok({{"text", text}})));
    fuzz::Require(ok["returnCode"] == 1, "a success has returnCode 1");
    if (utf8) {
      fuzz::Require(failed["message"] == text && ok["result"]["text"] == text, "UTF-8 text travels unchanged");
    }
  }

  // The text read as a Cookie header, the callback as the cookie's name: a value found is the one
  // after the name's "=" in the header.
  const std::string cookie = server::http::CookieValue(text, callback);
  fuzz::Require(cookie.empty() || text.find(callback + "=" + cookie) != std::string::npos,
                "a cookie value is the one after its name");
  // Among other cookies, a cookie of that name is found whole, whatever its value holds but the
  // separator.
  const bool nameable = !callback.empty() && callback.find_first_of(";= ") == std::string::npos && callback != "theme";
  if (nameable) {
    std::string value;
    for (const char c : text) {
      if (c != ';') value += c;
    }
    const std::string header = "theme=blue; " + callback + "=" + value + "; last=1";
    fuzz::Require(server::http::CookieValue(header, callback) == value, "a cookie among others is found whole");
    fuzz::Require(server::http::CookieValue(header, callback + "x").empty(), "a longer name is another cookie");
  }
  return 0;
}
