/*
 * Strips the scheme and leading slashes, cuts the rest at the first "/#", and accepts the two
 * halves only if their characters pass.
 */
#include "ResourceUri.h"

#include <algorithm>

namespace drayko::client {

std::optional<ResourceRef> ParseResourceUri(std::string_view uri) {
  constexpr std::string_view kScheme = "res:";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  while (!uri.empty() && uri.front() == '/') uri.remove_prefix(1);
  const std::size_t mark = uri.find("/#");
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view type = uri.substr(0, mark);
  // In "JS/#178" the mark is at 2, so the id starts at 4.
  const std::string_view id = uri.substr(mark + 2);
  // Upper case only: "res:/js/#178" gives nullopt.
  const auto isAlnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The empty id needs its own test, as all_of is true for an empty range.
  if (id.empty() || !std::all_of(type.begin(), type.end(), isAlnum) ||
      !std::all_of(id.begin(), id.end(), isDigit)) {
    return std::nullopt;
  }
  return ResourceRef{std::string(type), std::string(id)};
}

}  // namespace drayko::client
