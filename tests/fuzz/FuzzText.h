// Text rules the fuzz targets write out apart from the code they check.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace fuzz {

// ASCII letters in lower case, every other byte as it is.
inline std::string Lower(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

// Without the spaces, tabs and line ends at either end.
inline std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Every refusal of a list request, as the page is told it.
inline const std::set<std::string> kListRefusals = {"每页条数应在1到100之间", "页码不正确", "未知的查询条件",
                                                    "日期应为yyyy-mm-dd", "结束日期不能早于开始日期", "查询条件不正确"};

}  // namespace fuzz
