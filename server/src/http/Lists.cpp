#include "http/Lists.h"

#include <charconv>

namespace server::http {

namespace {

// An absent parameter takes its default; one that is present must be a whole number in range,
// or the request is refused with the message.
int NumberParam(const Call& call, const char* name, int fallback, int lowest, int highest, const char* refusal) {
  if (!call.HasParam(name)) {
    return fallback;
  }
  const auto text = call.Param(name);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) {
    throw RouteFailure(refusal);
  }
  return value;
}

}  // namespace

Paging PagingOf(const Call& call) {
  return {NumberParam(call, "pager.pageSize", 10, 1, 100, "每页条数应在1到100之间"),
          NumberParam(call, "pager.currentPage", 1, 1, 1000000, "页码不正确")};
}

nlohmann::json ListReply(nlohmann::json rows, std::int64_t total, const Paging& paging) {
  const auto pages = (total + paging.pageSize - 1) / paging.pageSize;
  return {{"returnCode", 1},
          {"result", std::move(rows)},
          {"pageInfo", {{"pages", pages}, {"total", total}, {"pageSize", paging.pageSize}, {"currentPageInit", paging.page}}}};
}

std::string ContainsPattern(const std::string& text) {
  std::string pattern = "%";
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace server::http
