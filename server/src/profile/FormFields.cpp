/*
 * Turns raw request parameters into checked values for the save routes. Text and ids are trimmed
 * before they are judged, and a refusal leaves as a RouteFailure carrying the message for the
 * user. The e-mail check only answers yes or no, so its caller words the refusal.
 */
#include "profile/FormFields.h"

#include "http/Text.h"

#include <charconv>
#include <regex>

namespace server::profile {

std::string Field(const http::Call& call, const FieldRule& rule) {
  auto value = http::Trimmed(call.Param(rule.name));
  if (rule.required && value.empty()) {
    throw http::RouteFailure(std::string(rule.label) + "不为空");
  }
  // The JSONP layer has checked that the parameters are well-formed UTF-8.
  if (http::CharacterCount(value) > rule.limit) {
    throw http::RouteFailure(std::string(rule.label) + "不能超过" + std::to_string(rule.limit) + "个字");
  }
  return value;
}

std::optional<std::int64_t> OptionalId(const http::Call& call, std::string_view name, std::string_view refusal) {
  const auto text = http::Trimmed(call.Param(name));
  if (text.empty() || text == "0") {
    return std::nullopt;
  }
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // from_chars stops at the first character it cannot use, so without the end check "12a" would
  // pass as 12. A number too large for 64 bits sets the error instead.
  if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
    throw http::RouteFailure(std::string(refusal));
  }
  return id;
}

bool IsEmailAddress(std::string_view text) {
  static const std::regex address(R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,6}$)");
  return text.size() <= 254 && std::regex_match(text.begin(), text.end(), address);
}

}  // namespace server::profile
