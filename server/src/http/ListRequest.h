#pragma once

#include "http/Jsonp.h"
#include "http/Lists.h"
#include "store/Database.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server::http {

// How a search.<field> value is read: text matched anywhere, a day yyyy-mm-dd, or a whole number.
enum class FilterKind { Text, Day, Number };

struct FilterField {
  std::string_view name;
  FilterKind kind;
};

// The search.<field> values of a list request, checked once: a field the list does not offer, a
// day that is not yyyy-mm-dd, a number that is not one, or a range whose <field>End lies before
// <field> is refused with a RouteFailure. Blank values count as absent.
class ListFilters {
 public:
  ListFilters(const Call& call, std::initializer_list<FilterField> offered);

  std::optional<std::string> Text(std::string_view name) const;
  std::optional<std::int64_t> Number(std::string_view name) const;
  bool Empty() const { return m_values.empty(); }

 private:
  std::map<std::string, std::string, std::less<>> m_values;
};

// The conditions of a list query, joined by AND, each with one bound value written "?" in its
// text (once or more). Only the condition texts of the route's own code go into the SQL.
class Conditions {
 public:
  using Value = std::variant<std::int64_t, std::string>;

  Conditions& Add(std::string_view condition, Value value);
  const std::string& Sql() const { return m_sql; }
  int Count() const { return static_cast<int>(m_values.size()); }
  // Binds the values to ?1 ... ?Count().
  void BindTo(store::Statement& statement) const;
  // The conditions with their values as one text, equal for equal conditions only.
  std::string Key() const;

 private:
  std::string m_sql;
  std::vector<Value> m_values;
};

// Seconds since the epoch of the start of a day yyyy-mm-dd in the platform's local time, and of
// the start of the day after it.
std::int64_t DayStart(std::string_view day);
std::int64_t DayAfter(std::string_view day);

// "YYYY-MM-DD HH:MM:SS" in the platform's local time.
std::string LocalTimeText(std::int64_t seconds);

// The platform's local time (UTC+8) as a calendar month, and the seconds at its first day.
struct Month {
  int year = 0;
  int month = 1;  // 1 to 12
};
Month MonthOf(std::int64_t seconds);
std::int64_t MonthStart(Month month);
Month AddMonths(Month month, int count);

}  // namespace server::http
