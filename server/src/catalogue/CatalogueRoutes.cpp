/*
 * Serves the catalogue lists of the order pages and the haulage prices as JSONP. Region, option
 * and terminal lists are read from the database through one shared reply cache, while prices are
 * worked out anew for each request. The region and option routes are generated from constant
 * tables, so a further list of either kind needs a table row rather than a handler. A price
 * request combines the coordinates of a township with those of each terminal in a port area.
 */
#include "catalogue/CatalogueRoutes.h"

#include "catalogue/PriceModel.h"
#include "catalogue/ReplyCache.h"

#include <charconv>
#include <memory>
#include <optional>

namespace server::catalogue {

namespace {

using nlohmann::json;

// A parent id parameter: nullopt for "" (the whole catalogue), -1 for text that is no id, so
// that it matches nothing.
std::optional<std::int64_t> ParentId(const std::string& text) {
  // Tested first because from_chars fails on empty text, which would turn "the whole level" into
  // the id -1 that matches nothing.
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Trailing characters and numbers too large for 64 bits also count as no id.
  if (error != std::errc() || end != text.data() + text.size()) {
    return -1;
  }
  return id;
}

// Ids of the option catalogues are numbers where they look like numbers.
json IdValue(const std::string& text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "12" becomes the number 12, while "1.5" or "12a" stays text because parsing stops before the
  // end.
  if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
    return number;
  }
  return text;
}

// Describes one region list: its route, its table and the JSON names of its fields. The parent
// members are either all set or all null, as for provinces; RegionList depends on that when it
// reads the third column.
struct Level {
  const char* route;
  const char* table;
  const char* parentColumn;
  const char* idField;
  const char* nameField;
  const char* parentField;
  const char* parentParam;
};

// One region level as the location picker reads it; the parent id parameter selects the
// children of one parent, an empty one selects the whole level.
json RegionList(http::Context& context, const Level& level, const std::string& parentParam) {
  const auto parent = ParentId(parentParam);
  // Table and column names come from the constant level table, never from the request; the parent
  // id from the request is bound as a parameter below. For cities of province 3 the text is
  // "SELECT id, name, province_id FROM cities WHERE province_id = ?1 ORDER BY sort".
  std::string sql = std::string("SELECT id, name") + (level.parentColumn ? std::string(", ") + level.parentColumn : "") +
                    " FROM " + level.table;
  if (parent) {
    sql += std::string(" WHERE ") + level.parentColumn + " = ?1";
  }
  sql += " ORDER BY sort";
  // Held until the last row has been read, because the statement is stepped on the shared
  // database.
  const auto lock = context.db.Lock();
  auto statement = context.db.Prepare(sql);
  if (parent) {
    statement.Bind(1, *parent);
  }
  json list = json::array();
  while (statement.Step()) {
    json record{{level.idField, statement.Int(0)}, {level.nameField, statement.Text(1)}};
    // Column 2 is selected only for levels with a parent column.
    if (level.parentField) {
      record[level.parentField] = statement.Int(2);
    }
    list.push_back(std::move(record));
  }
  return list;
}

json OptionList(http::Context& context, const std::string& catalogue, const char* idField, const char* nameField) {
  const auto lock = context.db.Lock();
  auto statement = context.db.Prepare("SELECT id, name FROM option_items WHERE catalogue = ?1 ORDER BY sort");
  statement.BindAll(catalogue);
  json list = json::array();
  while (statement.Step()) {
    json record{{idField, IdValue(statement.Text(0))}};
    // Without a name field each record holds just its id, as in the estimated gross weight list.
    if (nameField) {
      record[nameField] = statement.Text(1);
    }
    list.push_back(std::move(record));
  }
  return list;
}

// terminalCityId carries the port area id as text, the same value the price route takes back in
// its parameter of that name.
json TerminalList(http::Context& context) {
  const auto lock = context.db.Lock();
  auto statement = context.db.Prepare(
      "SELECT id, name, full_name, port_area_id FROM terminals ORDER BY sort");
  json list = json::array();
  while (statement.Step()) {
    list.push_back({{"tid", statement.Int(0)},
                    {"tname", statement.Text(1)},
                    {"fullName", statement.Text(2)},
                    {"terminalCityId", statement.Text(3)}});
  }
  return list;
}

// Where a township lies for the price model: its district's point, else its city's.
std::optional<Coordinates> LocationCoordinates(http::Context& context, std::int64_t locationId) {
  // Takes no lock itself; PriceList holds it around the call. The fallback is made for latitude
  // and longitude separately, and an unknown township gives no row.
  auto statement = context.db.Prepare(
      "SELECT COALESCE(d.latitude, c.latitude), COALESCE(d.longitude, c.longitude) FROM locations l "
      "JOIN districts d ON d.id = l.district_id JOIN cities c ON c.id = d.city_id WHERE l.id = ?1");
  statement.BindAll(locationId);
  if (!statement.Step() || statement.IsNull(0) || statement.IsNull(1)) {
    return std::nullopt;
  }
  return Coordinates{statement.Real(0), statement.Real(1)};
}

// One price row per terminal of the port area, priced by the model for the township.
json PriceList(http::Context& context, const std::string& portAreaId, const std::string& locationParam) {
  const auto locationId = ParentId(locationParam);
  json rows = json::array();
  // An empty parameter leaves nothing to price, so the reply is an empty list rather than an
  // error. An unreadable township id becomes -1 and ends the same way once no place is found.
  if (!locationId || portAreaId.empty()) {
    return rows;
  }
  const auto lock = context.db.Lock();
  const auto place = LocationCoordinates(context, *locationId);
  if (!place) {
    return rows;
  }
  auto terminals = context.db.Prepare(
      "SELECT id, name, latitude, longitude FROM terminals WHERE port_area_id = ?1 ORDER BY sort");
  terminals.BindAll(portAreaId);
  // Prepared once and run again for each terminal, so it is reset and given the new id inside the
  // loop.
  auto pricing = context.db.Prepare(
      "SELECT container_type_id, base_price, price_per_km FROM terminal_pricing WHERE terminal_id = ?1");
  // Ordered by container type id, starting at 1: type 1 fills priceGp20 and type 4 fills priceGp4.
  static constexpr const char* kPriceFields[] = {"priceGp20", "priceGp40", "priceHq40", "priceGp4"};
  while (terminals.Step()) {
    const auto terminalId = terminals.Int(0);
    const double roadKm = RoadKm({terminals.Real(2), terminals.Real(3)}, *place);
    // The distance shown is cut to whole kilometres, 37.9 to 37, while the price below is worked
    // out from the uncut value.
    json row{{"terminalId", terminalId}, {"terminalName", terminals.Text(1)}, {"distanceKm", static_cast<int>(roadKm)}};
    pricing.Reset();
    pricing.BindAll(terminalId);
    while (pricing.Step()) {
      const auto type = pricing.Int(0);
      // Keeps the array index within 0 to 3. Other types are skipped, and a type without a pricing
      // row leaves its field out of the reply.
      if (type >= 1 && type <= 4) {
        row[kPriceFields[type - 1]] = HaulagePrice(pricing.Real(1), pricing.Real(2), roadKm);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

void RegisterCatalogueRoutes(http::Router& router, http::Context& context) {
  // The region, option and terminal lists do not depend on the user; prices are left to the store.
  auto cache = std::make_shared<ReplyCache>(context.db);
  // Static because the handlers keep references to these rows and run long after this function has
  // returned. The context is held by reference too and must outlive the router's use of the
  // handlers, whereas the cache is shared by copies of its pointer.
  static constexpr Level kLevels[] = {
      {"province", "provinces", nullptr, "pid", "pname", nullptr, nullptr},
      {"city", "cities", "province_id", "cid", "cname", "provinceId", "provinceId"},
      {"district", "districts", "city_id", "did", "dname", "cityId", "cityId"},
      {"location", "locations", "district_id", "tid", "tname", "did", "districtId"},
  };
  for (const auto& level : kLevels) {
    router.Jsonp(std::string("/assitantapi/get.") + level.route + ".list.jsonp", [&context, &level, cache](http::Call& call) {
      const auto parent = level.parentParam ? call.Param(level.parentParam) : std::string();
      // Keyed by the id the text stands for, so texts that name no id share one entry.
      const auto id = ParentId(parent);
      // City requests give keys such as "city/3", "city/" for the whole level and "city/-1" for
      // unreadable ids; "3" and "03" share an entry.
      const auto key = std::string(level.route) + "/" + (id ? std::to_string(*id) : std::string());
      return cache->Get(key, [&] { return RegionList(context, level, parent); });
    });
  }

  struct Option {
    const char* catalogue;
    const char* idField;
    const char* nameField;
  };
  // Static for the same reason as the levels: each handler refers to its row.
  static constexpr Option kOptions[] = {
      {"customstype", "ctid", "ctname"},
      {"isweight", "id", "name"},
      {"estimategrossweight", "wg", nullptr},
      {"cyreservation", "id", "name"},
      {"shippingtail", "id", "name"},
      {"doublecontainer", "id", "name"},
      {"containertype", "containerTypeId", "typeName"},
  };
  for (const auto& option : kOptions) {
    router.Jsonp(std::string("/assitantapi/get.") + option.catalogue + ".list.jsonp", [&context, &option, cache](http::Call&) {
      // The catalogue name alone is the key. It shares the cache with "terminals" and the region
      // keys, so a new catalogue needs a name that differs from those; the slash keeps the region
      // keys apart.
      return cache->Get(option.catalogue, [&] { return OptionList(context, option.catalogue, option.idField, option.nameField); });
    });
  }

  router.Jsonp("/api/get.all.terminal", [&context, cache](http::Call&) {
    return cache->Get("terminals", [&] { return TerminalList(context); });
  });
  // Goes past the cache, so a changed pricing row shows in the next reply.
  router.Jsonp("/assitantapi/getpricelist", [&context](http::Call& call) {
    return PriceList(context, call.Param("terminalCityId"), call.Param("locationId"));
  });
}

}  // namespace server::catalogue
