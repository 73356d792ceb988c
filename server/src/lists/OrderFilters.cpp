#include "lists/OrderFilters.h"

#include "http/Lists.h"

namespace server::lists {

http::ListFilters OrderListFilters(const http::Call& call) {
  return http::ListFilters(call, {{"so", http::FilterKind::Text},
                                  {"containerNo", http::FilterKind::Text},
                                  {"orderStatus", http::FilterKind::Number},
                                  {"terminalId", http::FilterKind::Number},
                                  {"expectedPackingDate", http::FilterKind::Day},
                                  {"expectedPackingDateEnd", http::FilterKind::Day},
                                  {"payType", http::FilterKind::Number},
                                  {"verification", http::FilterKind::Number}});
}

http::Conditions OrderFilterConditions(const http::ListFilters& filters, std::int64_t organisationId) {
  http::Conditions where;
  where.Add("o.organisation_id = ?", organisationId);
  if (const auto so = filters.Text("so")) {
    where.Add("o.so LIKE ? ESCAPE '\\'", http::ContainsPattern(*so));
  }
  if (const auto container = filters.Text("containerNo")) {
    where.Add("o.container_no LIKE ? ESCAPE '\\'", http::ContainsPattern(*container));
  }
  if (const auto status = filters.Number("orderStatus")) {
    where.Add("o.status = ?", *status);
  }
  if (const auto terminal = filters.Number("terminalId")) {
    where.Add("o.terminal_id = ?", *terminal);
  }
  // Packing times are local "YYYY-MM-DD HH:MM:SS" texts, so days compare as text. The range ends
  // before hour 24 of its last day, which holds up to the calendar's last day (the day after
  // 9999-12-31 has no date, so a "next day" bound would list nothing).
  if (const auto from = filters.Text("expectedPackingDate")) {
    where.Add("o.expected_packing_date >= ?", *from);
  }
  if (const auto to = filters.Text("expectedPackingDateEnd")) {
    where.Add("o.expected_packing_date < ? || ' 24'", *to);
  }
  if (const auto payType = filters.Number("payType")) {
    where.Add("o.pay_type = ?", *payType);
  }
  if (const auto verification = filters.Number("verification")) {
    where.Add("o.verification = ?", *verification);
  }
  return where;
}

}  // namespace server::lists
