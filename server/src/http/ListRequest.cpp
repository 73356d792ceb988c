/*
 * Checks the search parameters of a list request, collects SQL conditions with their values, and
 * converts between local calendar dates and epoch seconds. ListFilters comes first and throws on
 * bad input, so a day it accepted can go to DayStart and DayAfter, which do not check again.
 * Conditions numbers its values in the order they are added, and BindTo relies on that same order.
 * The date functions share one fixed UTC offset, subtracted on the way to epoch seconds and added
 * on the way back.
 */
#include "http/ListRequest.h"

#include "base/Clock.h"
#include "http/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace server::http {

namespace {

constexpr std::string_view kSearchPrefix = "search.";

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a", "+5" and a number too large for 64 bits are all
  // refused, while "-5" is accepted.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The loop and the length check leave exactly 4, 2 and 2 digits around the dashes, so the three
// numbers below can be dereferenced unchecked. Signs are caught here too, which WholeNumber alone
// would let through.
std::optional<std::chrono::year_month_day> DayOf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool separator = i == 4 || i == 7;
    if (separator ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) {
      return std::nullopt;
    }
  }
  if (text.size() != 10) {
    return std::nullopt;
  }
  const auto year = WholeNumber(text.substr(0, 4));
  const auto month = WholeNumber(text.substr(5, 2));
  const auto day = WholeNumber(text.substr(8, 2));
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses days the calendar lacks, such as 2023-02-29.
  if (!date.ok()) {
    return std::nullopt;
  }
  return date;
}

// Counts to midnight UTC; callers subtract the platform's offset to get local midnight.
std::int64_t UtcSeconds(std::chrono::sys_days day) {
  return std::chrono::duration_cast<std::chrono::seconds>(day.time_since_epoch()).count();
}

}  // namespace

ListFilters::ListFilters(const Call& call, std::initializer_list<FilterField> offered) {
  for (const auto& [name, value] : call.Request().params) {
    if (!name.starts_with(kSearchPrefix)) {
      continue;
    }
    const auto field = std::string_view(name).substr(kSearchPrefix.size());
    // The end of a range is a field of its own, so a list must offer both "created" and
    // "createdEnd" to accept the two.
    const auto known = std::find_if(offered.begin(), offered.end(), [&](const FilterField& f) { return f.name == field; });
    if (known == offered.end()) {
      throw RouteFailure("未知的查询条件");
    }
    // The first value of a name counts, as everywhere else.
    if (m_values.contains(field)) {
      continue;
    }
    auto text = Trimmed(value);
    if (text.empty()) {
      // A blank value stores nothing, so a later value of the same name can still be taken.
      continue;
    }
    if (known->kind == FilterKind::Day && !DayOf(text)) {
      throw RouteFailure("日期应为yyyy-mm-dd");
    }
    // SQLite's LIKE reads a pattern only up to a NUL byte: the search would list every row.
    if ((known->kind == FilterKind::Number && !WholeNumber(text)) || text.find('\0') != std::string::npos) {
      throw RouteFailure("查询条件不正确");
    }
    m_values.emplace(field, std::move(text));
  }
  for (const auto& field : offered) {
    const auto start = m_values.find(field.name);
    const auto end = m_values.find(std::string(field.name) + "End");
    // Compared as text, which works because yyyy-mm-dd has a fixed width with the year first:
    // "2024-09-30" sorts before "2024-10-01". Equal days pass, as a range of one day.
    if (field.kind == FilterKind::Day && start != m_values.end() && end != m_values.end() &&
        end->second < start->second) {
      throw RouteFailure("结束日期不能早于开始日期");
    }
  }
}

std::optional<std::string> ListFilters::Text(std::string_view name) const {
  const auto found = m_values.find(name);
  return found == m_values.end() ? std::nullopt : std::optional(found->second);
}

// For a field offered as Number the stored text has already been parsed once, so no value means
// the filter is absent.
std::optional<std::int64_t> ListFilters::Number(std::string_view name) const {
  const auto found = m_values.find(name);
  return found == m_values.end() ? std::nullopt : WholeNumber(found->second);
}

// Puts the value's number after every "?" of the condition: adding "a = ?" and then "(b = ? OR c =
// ?)" gives "a = ?1 AND (b = ?2 OR c = ?2)". A condition with OR needs its own parentheses, since
// the parts are joined by a bare AND.
Conditions& Conditions::Add(std::string_view condition, Value value) {
  m_values.push_back(std::move(value));
  const auto number = std::to_string(m_values.size());
  m_sql += m_sql.empty() ? "" : " AND ";
  for (const char c : condition) {
    m_sql += c;
    if (c == '?') {
      m_sql += number;
    }
  }
  return *this;
}

void Conditions::BindTo(store::Statement& statement) const {
  for (std::size_t i = 0; i < m_values.size(); ++i) {
    // SQL parameters count from 1, the vector from 0; visit picks the Bind overload for the type
    // held.
    std::visit([&](const auto& value) { statement.Bind(static_cast<int>(i + 1), value); }, m_values[i]);
  }
}

std::string Conditions::Key() const {
  std::string key = m_sql;
  for (const auto& value : m_values) {
    // The type letter keeps the number 5 ("i5") apart from the text "5" ("s5"), and the length
    // written before each value keeps a text containing line breaks from passing for several
    // values.
    const auto text = std::holds_alternative<std::int64_t>(value) ? "i" + std::to_string(std::get<std::int64_t>(value))
                                                                   : "s" + std::get<std::string>(value);
    key += '\n' + std::to_string(text.size()) + ':' + text;
  }
  return key;
}

std::int64_t DayStart(std::string_view day) {
  // The day must already be valid, as DayOf's result is dereferenced unchecked. At UTC+8,
  // 1970-01-02 gives 86400 - 28800 = 57600.
  return UtcSeconds(std::chrono::sys_days(*DayOf(day))) - base::kPlatformUtcOffset;
}

// Meant as an exclusive upper bound; adding 24 hours is exact because the offset never changes.
std::int64_t DayAfter(std::string_view day) { return DayStart(day) + 24 * 3600; }

std::string LocalTimeText(std::int64_t seconds) {
  const std::chrono::sys_seconds local{std::chrono::seconds(seconds + base::kPlatformUtcOffset)};
  // floor rounds down for times before 1970 too, so the time of day is never negative.
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{local - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

Month MonthOf(std::int64_t seconds) {
  const std::chrono::sys_seconds local{std::chrono::seconds(seconds + base::kPlatformUtcOffset)};
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(local)};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month()))};
}

std::int64_t MonthStart(Month month) {
  const std::chrono::year_month_day first{std::chrono::year(month.year), std::chrono::month(month.month),
                                          std::chrono::day(1)};
  return UtcSeconds(std::chrono::sys_days(first)) - base::kPlatformUtcOffset;
}

Month AddMonths(Month month, int count) {
  // Counts months from year 0 with January as 0, so years carry over both ways: 2024-11 plus 3 is
  // 24301, which gives 2025-02, and 2024-01 minus 1 gives 2023-12. The index must not fall below
  // 0, where division rounds the other way.
  const int index = month.year * 12 + (month.month - 1) + count;
  return {index / 12, index % 12 + 1};
}

}  // namespace server::http
