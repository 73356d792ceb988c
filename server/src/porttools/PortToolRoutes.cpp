#include "porttools/PortToolRoutes.h"

#include "http/Lists.h"
#include "http/PagedList.h"
#include "porttools/ContainerNumber.h"
#include "porttools/TerminalEvents.h"

namespace server::porttools {

namespace {

// A keyword is matched anywhere in the code or either name; LIKE ignores the case of Latin
// letters, so "rotterdam" finds ROTTERDAM.
constexpr const char* kPortMatch =
    "(port_code LIKE ? ESCAPE '\\' OR name_cn LIKE ? ESCAPE '\\' OR name_en LIKE ? ESCAPE '\\')";

nlohmann::json Refusal(const char* message) { return {{"returnCode", 0}, {"message", message}}; }

}  // namespace

std::optional<http::Conditions> WorldPortConditions(const http::Call& call) {
  // The list filters refuse a NUL byte as a condition, but a port keyword is only ever a search,
  // and no port's code or name holds one: it finds nothing.
  if (call.Param("search.worldPortNo").find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const http::ListFilters filters(call, {{"worldPortNo", http::FilterKind::Text}});
  http::Conditions where;
  if (const auto keyword = filters.Text("worldPortNo")) {
    where.Add(kPortMatch, http::ContainsPattern(*keyword));
  }
  return where;
}

void RegisterPortToolRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/query.sct", [&context](http::Call& call) {
    const auto number = NormalisedContainerNumber(call.Param("ContainerNo"));
    if (!IsContainerNumber(number)) {
      return Refusal("箱号不正确，请检查后重新输入");
    }
    const auto lock = context.db.Lock();
    auto record = TerminalRecord(context.db, number);
    if (!record) {
      return Refusal("码头暂无该箱的信息");
    }
    return nlohmann::json{{"returnCode", 1}, {"result", std::move(*record)}};
  });

  const auto starts = std::make_shared<http::PageStartCache>();
  router.Jsonp("/api/query.world.port", [&context, starts](http::Call& call) {
    const auto paging = http::PagingOf(call);
    auto where = WorldPortConditions(call);
    if (!where) {
      return http::ListReply(nlohmann::json::array(), 0, paging);
    }
    // The ports are the seed's and never change, so their list has no owner and no changes.
    const http::ListQuery list{"FROM world_ports", std::move(*where), {"id", "id", false}, {"world_ports", 0}};
    return http::PagedList(context.db, *starts, paging, "id, port_code, name_cn, name_en, country_name, route_name",
                           list, [](const store::Row& row) -> nlohmann::json {
                             return {{"id", row.Int(0)},
                                     {"portCode", row.Text(1)},
                                     {"nameCn", row.Text(2)},
                                     {"nameEn", row.Text(3)},
                                     {"countryName", row.Text(4)},
                                     {"routeName", row.Text(5)}};
                           });
  });
}

}  // namespace server::porttools
