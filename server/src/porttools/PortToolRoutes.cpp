#include "porttools/PortToolRoutes.h"

#include "http/ListRequest.h"
#include "http/Lists.h"
#include "porttools/ContainerNumber.h"
#include "porttools/TerminalEvents.h"

namespace server::porttools {

namespace {

// A keyword is matched anywhere in the code or either name; LIKE ignores the case of Latin
// letters, so "rotterdam" finds ROTTERDAM.
constexpr const char* kPortMatch =
    " FROM world_ports WHERE ?1 = '' OR port_code LIKE ?2 ESCAPE '\\' OR name_cn LIKE ?2 ESCAPE '\\' "
    "OR name_en LIKE ?2 ESCAPE '\\'";

nlohmann::json Refusal(const char* message) { return {{"returnCode", 0}, {"message", message}}; }

}  // namespace

void RegisterPortToolRoutes(http::Router& router, routes::Context& context) {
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

  router.Jsonp("/api/query.world.port", [&context](http::Call& call) {
    const auto paging = routes::PagingOf(call);
    // The list filters refuse a NUL byte as a condition, but a port keyword is only ever a search,
    // and no port's code or name holds one: it finds nothing.
    if (call.Param("search.worldPortNo").find('\0') != std::string::npos) {
      return routes::ListReply(nlohmann::json::array(), 0, paging);
    }
    const lists::ListFilters filters(call, {{"worldPortNo", lists::FilterKind::Text}});
    const auto keyword = filters.Text("worldPortNo").value_or("");
    const auto pattern = routes::ContainsPattern(keyword);
    const auto lock = context.db.Lock();
    auto count = context.db.Prepare(std::string("SELECT COUNT(*)") + kPortMatch);
    count.BindAll(keyword, pattern);
    count.Step();
    const auto total = count.Int(0);
    auto rows = context.db.Prepare(std::string("SELECT id, port_code, name_cn, name_en, country_name, route_name") +
                                   kPortMatch + " ORDER BY id LIMIT ?3 OFFSET ?4");
    rows.BindAll(keyword, pattern, paging.pageSize, paging.Offset());
    nlohmann::json result = nlohmann::json::array();
    while (rows.Step()) {
      result.push_back({{"id", rows.Int(0)},
                        {"portCode", rows.Text(1)},
                        {"nameCn", rows.Text(2)},
                        {"nameEn", rows.Text(3)},
                        {"countryName", rows.Text(4)},
                        {"routeName", rows.Text(5)}});
    }
    return routes::ListReply(std::move(result), total, paging);
  });
}

}  // namespace server::porttools
