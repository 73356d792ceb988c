#pragma once

#include "http/Jsonp.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server::profile {

// A field of a form as a save route takes it: blanks at both ends dropped, then refused (a
// RouteFailure with the message) when it is longer than `limit` characters, and, for a required
// field, when nothing is left. `label` names the field in the messages.
struct FieldRule {
  std::string_view name;
  std::size_t limit;
  std::string_view label;
  bool required = false;
};
std::string Field(const http::Call& call, const FieldRule& rule);

// A record id the page sends as text: nullopt when empty (or "0", which the page also means as
// "none"); a RouteFailure with the message for anything but a positive whole number.
std::optional<std::int64_t> OptionalId(const http::Call& call, std::string_view name, std::string_view refusal);

// E-mail addresses as the page accepts them: name@domain.tld, a top-level domain of 2 to 6 letters.
bool IsEmailAddress(std::string_view text);

}  // namespace server::profile
