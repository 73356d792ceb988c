#include "lists/OrderFilters.h"

#include "http/Lists.h"

namespace server::lists {

ListFilters OrderListFilters(const http::Call& call) {
  return ListFilters(call, {{"so", FilterKind::Text},
                            {"containerNo", FilterKind::Text},
                            {"orderStatus", FilterKind::Number},
                            {"terminalId", FilterKind::Number},
                            {"expectedPackingDate", FilterKind::Day},
                            {"expectedPackingDateEnd", FilterKind::Day},
                            {"payType", FilterKind::Number},
                            {"verification", FilterKind::Number}});
}

Conditions OrderFilterConditions(const ListFilters& filters, std::int64_t organisationId) {
  Conditions where;
  where.Add("o.organisation_id = ?", organisationId);
  if (const auto so = filters.Text("so")) {
    where.Add("o.so LIKE ? ESCAPE '\\'", routes::ContainsPattern(*so));
  }
  if (const auto container = filters.Text("containerNo")) {
    where.Add("o.container_no LIKE ? ESCAPE '\\'", routes::ContainsPattern(*container));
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
