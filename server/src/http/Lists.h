#pragma once

#include "http/Jsonp.h"

#include <cstdint>
#include <string>

namespace server::http {

// The paging of a list request: pager.pageSize (1 to 100, default 10) and pager.currentPage
// (from 1). A value outside these is refused (RouteFailure), never clamped.
struct Paging {
  int pageSize = 10;
  int page = 1;
  std::int64_t Offset() const { return static_cast<std::int64_t>(page - 1) * pageSize; }
};

Paging PagingOf(const Call& call);

// returnCode 1, the rows and pageInfo (pages, total, pageSize, currentPageInit).
nlohmann::json ListReply(nlohmann::json rows, std::int64_t total, const Paging& paging);

// The search text as a LIKE pattern that matches it anywhere, with the pattern's own
// characters (%, _ and the escape \) taken literally; use with ESCAPE '\'.
std::string ContainsPattern(const std::string& text);

}  // namespace server::http
