#include "routes/Context.h"
#include "routes/Lists.h"

namespace server::routes {

namespace {

constexpr const char* kPortMatch =
    " FROM world_ports WHERE ?1 = '' OR port_code LIKE ?2 ESCAPE '\\' OR name_cn LIKE ?2 ESCAPE '\\' "
    "OR UPPER(name_en) LIKE UPPER(?2) ESCAPE '\\' OR country_name LIKE ?2 ESCAPE '\\'";

}  // namespace

void RegisterPortToolRoutes(http::Router& router, Context& context) {
  // The world port list: a keyword matches code, either name or the country.
  router.Jsonp("/api/query.world.port", [&context](http::Call& call) {
    const auto paging = PagingOf(call);
    const auto keyword = call.Param("search.worldPortNo");
    const auto pattern = ContainsPattern(keyword);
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
    return ListReply(std::move(result), total, paging);
  });
}

}  // namespace server::routes
