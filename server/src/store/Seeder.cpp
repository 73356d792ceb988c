/*
 * Fills the reference tables from embedded JSON and CSV files. Seed walks a list of named sets,
 * skips those recorded in seed_sets, and runs each other loader in a transaction that also records
 * its name. The loaders prepare their inserts once and reuse them row by row, with Reset() before
 * each new binding. They rely on the lock that Seed holds and must not take it, as the mutex is
 * not recursive.
 */
#include "store/Seeder.h"

#include "store/EmbeddedFiles.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

namespace server::store {

namespace {

using nlohmann::json;

json SeedJson(std::string_view name) {
  const auto text = EmbeddedFile(name);
  if (!text) {
    throw DatabaseError("missing seed file " + std::string(name));
  }
  return json::parse(*text);
}

// Fills two parameters, latitude at index and longitude at index + 1. A record with only one of
// them gets NULL for both.
void BindCoordinates(Statement& statement, int index, const json& record) {
  if (record.contains("lat") && record.contains("lon")) {
    statement.Bind(index, record.at("lat").get<double>()).Bind(index + 1, record.at("lon").get<double>());
  } else {
    statement.BindNull(index).BindNull(index + 1);
  }
}

void SeedRegions(Database& db) {
  const json data = SeedJson("seed/regions.json");
  auto province = db.Prepare("INSERT INTO provinces(id, name, sort) VALUES (?1, ?2, ?3)");
  auto city = db.Prepare(
      "INSERT INTO cities(id, province_id, name, latitude, longitude, sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  auto district = db.Prepare(
      "INSERT INTO districts(id, city_id, name, latitude, longitude, sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  auto location = db.Prepare("INSERT INTO locations(id, district_id, name, sort) VALUES (?1, ?2, ?3, ?4)");
  // These counters run on across parents: if the first province has 3 cities, the second's first
  // city gets sort 4.
  int provinceSort = 0;
  int citySort = 0;
  int districtSort = 0;
  int locationSort = 0;
  for (const auto& p : data.at("provinces")) {
    const auto provinceId = p.at("id").get<std::int64_t>();
    province.Reset();
    province.BindAll(provinceId, p.at("name").get<std::string>(), ++provinceSort).Run();
    // A missing list counts as empty. The parent row is already in, so the rows below can refer to
    // its id.
    for (const auto& c : p.value("cities", json::array())) {
      const auto cityId = c.at("id").get<std::int64_t>();
      city.Reset();
      city.BindAll(cityId, provinceId, c.at("name").get<std::string>());
      BindCoordinates(city, 4, c);
      city.Bind(6, ++citySort).Run();
      for (const auto& d : c.value("districts", json::array())) {
        const auto districtId = d.at("id").get<std::int64_t>();
        district.Reset();
        district.BindAll(districtId, cityId, d.at("name").get<std::string>());
        BindCoordinates(district, 4, d);
        district.Bind(6, ++districtSort).Run();
        // Towns are bare names, so their ids come from their place in the district: the third town
        // of district 12 gets 12003. Reordering the list would change ids, and more than 1000
        // towns would run into the ids of district 13.
        std::int64_t number = 0;
        for (const auto& town : d.value("towns", json::array())) {
          location.Reset();
          location.BindAll(districtId * 1000 + ++number, districtId, town.get<std::string>(), ++locationSort)
              .Run();
        }
      }
    }
  }
}

void SeedTerminals(Database& db) {
  const json data = SeedJson("seed/terminals.json");
  auto area = db.Prepare("INSERT INTO port_areas(id, name, sort) VALUES (?1, ?2, ?3)");
  int sort = 0;
  for (const auto& a : data.at("portAreas")) {
    area.Reset();
    area.BindAll(a.at("id").get<std::string>(), a.at("name").get<std::string>(), ++sort).Run();
  }
  auto terminal = db.Prepare(
      "INSERT INTO terminals(id, port_area_id, name, full_name, latitude, longitude, sort) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  auto pricing = db.Prepare(
      "INSERT INTO terminal_pricing(terminal_id, container_type_id, base_price, price_per_km) "
      "VALUES (?1, ?2, ?3, ?4)");
  sort = 0;
  for (const auto& t : data.at("terminals")) {
    const auto id = t.at("id").get<std::int64_t>();
    terminal.Reset();
    terminal
        .BindAll(id, t.at("portArea").get<std::string>(), t.at("name").get<std::string>(),
                 t.at("fullName").get<std::string>(), t.at("lat").get<double>(), t.at("lon").get<double>(),
                 ++sort)
        .Run();
    const auto& base = t.at("pricing").at("base");
    const auto& perKm = t.at("pricing").at("perKm");
    // The two arrays are parallel and the position gives the container type: element 0 is type 1.
    // A perKm shorter than base makes at() throw, and the whole set is rolled back.
    for (std::size_t type = 0; type < base.size(); ++type) {
      pricing.Reset();
      pricing
          .BindAll(id, static_cast<std::int64_t>(type + 1), base.at(type).get<double>(),
                   perKm.at(type).get<double>())
          .Run();
    }
  }
}

void SeedOptions(Database& db) {
  const json data = SeedJson("seed/options.json");
  auto item = db.Prepare("INSERT INTO option_items(catalogue, id, name, sort) VALUES (?1, ?2, ?3, ?4)");
  for (const auto& [catalogue, items] : data.items()) {
    // Each top-level key that holds a list is a catalogue, with sort counted from 1 inside it;
    // other values are passed over.
    if (!items.is_array()) {
      continue;
    }
    int sort = 0;
    for (const auto& entry : items) {
      item.Reset();
      item.BindAll(catalogue, entry.at("id").get<std::string>(), entry.at("name").get<std::string>(), ++sort)
          .Run();
    }
  }
}

// Splits at every comma, with no quoting. An empty field in the middle is kept but one at the end
// is not: "a,b,,d," gives four fields.
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) {
    fields.push_back(field);
  }
  return fields;
}

void SeedWorldPorts(Database& db) {
  const auto text = EmbeddedFile("seed/world_ports.csv");
  if (!text) {
    throw DatabaseError("missing seed file world_ports.csv");
  }
  std::stringstream lines{std::string(*text)};
  std::string line;
  std::getline(lines, line);
  // Fields are bound by position, so the header must match exactly; Windows line endings would
  // leave a carriage return and stop the load here.
  if (line != "portCode,nameCn,nameEn,countryName,routeName") {
    throw DatabaseError("world_ports.csv: unexpected header");
  }
  auto port = db.Prepare(
      "INSERT INTO world_ports(port_code, name_cn, name_en, country_name, route_name) VALUES (?1, ?2, ?3, ?4, ?5)");
  while (std::getline(lines, line)) {
    if (line.empty()) {
      continue;
    }
    const auto fields = SplitCsvLine(line);
    if (fields.size() != 5) {
      throw DatabaseError("world_ports.csv: bad line " + line);
    }
    port.Reset();
    port.BindAll(fields[0], fields[1], fields[2], fields[3], fields[4]).Run();
  }
}

}  // namespace

std::vector<std::string> Seed(Database& db, std::int64_t now) {
  // The names are the keys in seed_sets: renaming a set here would make it load again.
  const std::vector<std::pair<std::string, std::function<void(Database&)>>> sets{
      {"regions", SeedRegions},
      {"terminals", SeedTerminals},
      {"options", SeedOptions},
      {"world_ports", SeedWorldPorts},
  };
  std::vector<std::string> loaded;
  const auto lock = db.Lock();
  for (const auto& [name, load] : sets) {
    auto known = db.Prepare("SELECT 1 FROM seed_sets WHERE name = ?1");
    known.BindAll(name);
    if (known.Step()) {
      continue;
    }
    // Rows and the set's name commit together, so a failure leaves neither and the next call tries
    // this set again; sets already committed stay.
    Transaction transaction(db);
    load(db);
    db.Prepare("INSERT INTO seed_sets(name, loaded_at) VALUES (?1, ?2)").BindAll(name, now).Run();
    transaction.Commit();
    loaded.push_back(name);
  }
  return loaded;
}

}  // namespace server::store
