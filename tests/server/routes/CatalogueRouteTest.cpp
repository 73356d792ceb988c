// Catalogue routes of the pickers and the rate query over the seed data.
#include "ServerProcess.h"

#include "store/Database.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

// Asks a running server for region levels, option lists, terminals, prices and world ports, and
// compares the JSON with known seed records. Reply turns a path into the parsed value of a JSONP
// answer, and Find picks one record out of a list by a field. The server and its database are
// shared by the tests, so the one test that edits rows puts the old values back before it ends.
class CatalogueRouteTest : public SharedServerTest {
 protected:
  static nlohmann::json Reply(const std::string& pathAndQuery) {
    // A path with no query gets "?callback=cb"; one ending in "?provinceId=44" gets
    // "&callback=cb".
    const auto separator = pathAndQuery.find('?') == std::string::npos ? "?" : "&";
    const auto reply = Get(pathAndQuery + separator + "callback=cb");
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << pathAndQuery;
    return ParseJsonp(reply->body).value;
  }
};

// Returns a copy of the first match, or JSON null if there is none. Calling at() on that null
// throws, so a missing record fails the test even where the caller does not check. Comparison is
// typed: the number 20 does not equal the string "20".
nlohmann::json Find(const nlohmann::json& list, const char* field, const nlohmann::json& value) {
  for (const auto& record : list) {
    if (record.at(field) == value) {
      return record;
    }
  }
  return nullptr;
}

// Follows one branch by the ids the replies carry: province 44, cities 4403 and 4419, district
// 440306, then its towns. Each child record repeats its parent's id.
TEST_F(CatalogueRouteTest, RegionLevelsWalkDownByParentId) {
  const auto provinces = Reply("/assitantapi/get.province.list.jsonp");
  ASSERT_EQ(provinces, (nlohmann::json::parse(R"([{"pid":44,"pname":"广东省"}])")));

  const auto cities = Reply("/assitantapi/get.city.list.jsonp?provinceId=44");
  EXPECT_EQ(cities.size(), 21u);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(Find(cities, "cid", 4419), (nlohmann::json{{"cid", 4419}, {"cname", "东莞市"}, {"provinceId", 44}}));

  const auto districts = Reply("/assitantapi/get.district.list.jsonp?cityId=4403");
  EXPECT_EQ(Find(districts, "did", 440306), (nlohmann::json{{"did", 440306}, {"dname", "宝安区"}, {"cityId", 4403}}));
  for (const auto& district : districts) {
    EXPECT_EQ(district.at("cityId"), 4403);
  }

  const auto towns = Reply("/assitantapi/get.location.list.jsonp?districtId=440306");
  EXPECT_EQ(Find(towns, "tname", "沙井街道").at("did"), 440306);
  EXPECT_EQ(towns.size(), 10u);
}

TEST_F(CatalogueRouteTest, EveryCountyOfEverySeededCityReachesAPricedTownship) {
  // In the store: no city without a county, no county without a township, no point missing
  // for the price model.
  server::store::Database db(Data() / "platform.db");
  const auto count = [&](const char* sql) {
    const auto lock = db.Lock();
    auto statement = db.Prepare(sql);
    EXPECT_TRUE(statement.Step()) << sql;
    return statement.Int(0);
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM cities c WHERE NOT EXISTS (SELECT 1 FROM districts d WHERE d.city_id = c.id)"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM districts d WHERE NOT EXISTS (SELECT 1 FROM locations l WHERE l.district_id = d.id)"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cities WHERE latitude IS NULL OR longitude IS NULL"), 0);

  // Through the pickers' routes and the rate query: each county's first township has a price
  // row for every terminal of both port areas.
  std::size_t counties = 0;
  for (const auto& province : Reply("/assitantapi/get.province.list.jsonp")) {
    const auto cities = Reply("/assitantapi/get.city.list.jsonp?provinceId=" + province.at("pid").dump());
    ASSERT_FALSE(cities.empty());
    for (const auto& city : cities) {
      const auto districts = Reply("/assitantapi/get.district.list.jsonp?cityId=" + city.at("cid").dump());
      EXPECT_FALSE(districts.empty()) << city.at("cname");
      for (const auto& district : districts) {
        ++counties;
        const auto towns = Reply("/assitantapi/get.location.list.jsonp?districtId=" + district.at("did").dump());
        ASSERT_FALSE(towns.empty()) << city.at("cname") << district.at("dname");
        const auto town = towns.at(0).at("tid").dump();
        for (const auto& [area, terminals] : {std::pair{"755", 5u}, std::pair{"20", 7u}}) {
          const auto prices =
              Reply(std::string("/assitantapi/getpricelist?id=0&terminalCityId=") + area + "&locationId=" + town + "&from=10");
          ASSERT_EQ(prices.size(), terminals) << district.at("dname") << " " << area;
          EXPECT_GT(prices.at(0).at("priceGp20").get<int>(), 0) << district.at("dname");
        }
      }
    }
  }
  EXPECT_EQ(counties, static_cast<std::size_t>(count("SELECT COUNT(*) FROM districts")));
}

// An empty parent means no filter, while a value that matches no parent or is not a number gives
// an empty array with status 200, not an error.
TEST_F(CatalogueRouteTest, EmptyParentGivesTheWholeLevelAndUnknownParentNothing) {
  struct Case {
    const char* route;
    const char* parent;
    std::size_t atLeast;
  };
  // The counts are lower bounds for a whole level, so the seed may grow without breaking the test.
  for (const auto& c : {Case{"city", "provinceId", 21}, Case{"district", "cityId", 150}, Case{"location", "districtId", 500}}) {
    const std::string path = std::string("/assitantapi/get.") + c.route + ".list.jsonp?" + c.parent + "=";
    EXPECT_GE(Reply(path).size(), c.atLeast) << c.route;
    EXPECT_EQ(Reply(path + "999999"), nlohmann::json::array()) << c.route;
    EXPECT_EQ(Reply(path + "abc"), nlohmann::json::array()) << c.route;
    // Decodes to "44 OR 1=1". Pasted into the SQL it would return the whole level, and read only
    // up to the first non-digit it would return the cities of 44; the empty array rules out both.
    EXPECT_EQ(Reply(path + "44%20OR%201=1"), nlohmann::json::array()) << c.route;
  }
}

TEST_F(CatalogueRouteTest, OperatorChangesReachTheNextReply) {
  const auto province = "/assitantapi/get.province.list.jsonp";
  const auto cities = "/assitantapi/get.city.list.jsonp?provinceId=44";
  const auto customs = "/assitantapi/get.customstype.list.jsonp";
  const auto terminals = "/api/get.all.terminal";
  // Each asked twice, so a kept reply would be the one answered after the change.
  for (const auto* path : {province, cities, customs, terminals}) {
    EXPECT_EQ(Reply(path), Reply(path)) << path;
  }
  EXPECT_EQ(Reply(province)[0].at("pname"), "广东省");
  // Kept for two uses: to work out the expected changed names, and to confirm at the end that the
  // lists are back as they were.
  const auto customsBefore = Reply(customs);
  const auto terminalsBefore = Reply(terminals);

  // The operator edits the catalogue with a tool of its own while the server runs.
  server::store::Database operatorDb(Data() / "platform.db");
  // The lock lasts for one statement and is released when the lambda returns, so it is not held
  // while the server answers the next request.
  const auto change = [&](const char* sql) {
    const auto lock = operatorDb.Lock();
    operatorDb.Execute(sql);
  };
  change("UPDATE provinces SET name = '广东' WHERE id = 44");
  change("UPDATE cities SET name = '莞城' WHERE id = 4419");
  // Appending a mark changes each row without having to know its name, and it can be undone by
  // cutting off the last character, as the restoring statements do.
  change("UPDATE option_items SET name = name || '*' WHERE catalogue = 'customstype'");
  change("UPDATE terminals SET name = name || '*'");
  // The very next request must show the new name, with no waiting and no restart of the server.
  EXPECT_EQ(Reply(province)[0].at("pname"), "广东");
  EXPECT_EQ(Find(Reply(cities), "cid", 4419).at("cname"), "莞城");
  const auto customsAfter = Reply(customs);
  ASSERT_EQ(customsAfter.size(), customsBefore.size());
  EXPECT_EQ(customsAfter[0].at("ctname"), customsBefore[0].at("ctname").get<std::string>() + "*");
  EXPECT_EQ(Reply(terminals)[0].at("tname"), terminalsBefore[0].at("tname").get<std::string>() + "*");

  // The other tests compare these names exactly, so leaving the changes in place would make them
  // depend on the order they run in.
  change("UPDATE provinces SET name = '广东省' WHERE id = 44");
  change("UPDATE cities SET name = '东莞市' WHERE id = 4419");
  change("UPDATE option_items SET name = substr(name, 1, length(name) - 1) WHERE catalogue = 'customstype'");
  change("UPDATE terminals SET name = substr(name, 1, length(name) - 1)");
  EXPECT_EQ(Reply(customs), customsBefore);
  EXPECT_EQ(Reply(terminals), terminalsBefore);
}

// Field names differ from list to list (containerTypeId and typeName, ctid and ctname, id and
// name), and the callers depend on each. Comparing whole arrays fixes the order of the options as
// well.
TEST_F(CatalogueRouteTest, OptionCataloguesCarryTheirFields) {
  EXPECT_EQ(Reply("/assitantapi/get.containertype.list.jsonp"),
            nlohmann::json::parse(R"([{"containerTypeId":1,"typeName":"20GP"},{"containerTypeId":2,"typeName":"40GP"},
                                     {"containerTypeId":3,"typeName":"40HQ"},{"containerTypeId":4,"typeName":"45HQ"}])"));
  EXPECT_EQ(Reply("/assitantapi/get.customstype.list.jsonp"),
            nlohmann::json::parse(R"([{"ctid":1,"ctname":"出口清关"},{"ctid":2,"ctname":"出口转关"},{"ctid":3,"ctname":"进口清关"}])"));
  EXPECT_EQ(Reply("/assitantapi/get.isweight.list.jsonp"),
            nlohmann::json::parse(R"([{"id":0,"name":"不过磅"},{"id":1,"name":"只过重磅"},{"id":2,"name":"空重都过磅"}])"));
  const auto weights = Reply("/assitantapi/get.estimategrossweight.list.jsonp");
  ASSERT_FALSE(weights.empty());
  EXPECT_EQ(weights.at(0), (nlohmann::json{{"wg", 1}}));
  // For these lists only the shape is checked: at least two options, each with an id and a text
  // name.
  for (const char* route : {"cyreservation", "shippingtail", "doublecontainer"}) {
    const auto list = Reply(std::string("/assitantapi/get.") + route + ".list.jsonp");
    ASSERT_GE(list.size(), 2u) << route;
    for (const auto& record : list) {
      EXPECT_TRUE(record.contains("id") && record.at("name").is_string()) << route;
    }
  }
}

TEST_F(CatalogueRouteTest, AllTerminalsOfBothPortAreas) {
  const auto terminals = Reply("/api/get.all.terminal");
  // Twelve is the sum of the two areas' price lists below, 5 rows for area 755 and 7 for area 20.
  EXPECT_EQ(terminals.size(), 12u);
  EXPECT_EQ(Find(terminals, "tid", 101).at("tname"), "盐田国际");
  // The area id is a string here although tid is a number; a reply with the number 20 would fail.
  EXPECT_EQ(Find(terminals, "tid", 201).at("terminalCityId"), "20");
}

TEST_F(CatalogueRouteTest, PriceListHasOneRowPerTerminalOfThePortArea) {
  // 长安镇 上沙社区 (Dongguan) from Shenzhen, parameters in the page's order.
  const auto shenzhen = Reply("/assitantapi/getpricelist?id=0&terminalCityId=755&locationId=441923002&from=10");
  ASSERT_EQ(shenzhen.size(), 5u);
  for (const auto& row : shenzhen) {
    for (const char* field : {"terminalId", "terminalName", "priceGp20", "priceGp40", "priceHq40", "priceGp4"}) {
      EXPECT_TRUE(row.contains(field)) << field;
    }
    // Prices rise with the container type, but the two 40-foot types may cost the same. Prices of
    // 1200, 1800, 1800 and 2000 would pass; 1205 as the first would not, since it must be a
    // multiple of ten.
    EXPECT_LT(row.at("priceGp20").get<int>(), row.at("priceGp40").get<int>());
    EXPECT_LE(row.at("priceGp40").get<int>(), row.at("priceHq40").get<int>());
    EXPECT_LT(row.at("priceHq40").get<int>(), row.at("priceGp4").get<int>());
    EXPECT_EQ(row.at("priceGp20").get<int>() % 10, 0);
  }
  // Same address, other port area: the number of rows follows the area's terminals, not the
  // address.
  const auto guangzhou = Reply("/assitantapi/getpricelist?id=0&terminalCityId=20&locationId=441923002&from=10");
  ASSERT_EQ(guangzhou.size(), 7u);
  EXPECT_EQ(guangzhou.at(0).at("terminalName"), "南沙一期");
}

TEST_F(CatalogueRouteTest, FartherAddressesCostMore) {
  // From Shekou: Nanshan's 蛇口街道 is next door, Huizhou's 淡水街道 far away.
  const auto nearby = Reply("/assitantapi/getpricelist?id=0&terminalCityId=755&locationId=440305004&from=10");
  const auto far = Reply("/assitantapi/getpricelist?id=0&terminalCityId=755&locationId=441303001&from=10");
  // Comparing the same terminal in both lists leaves the address as the only difference between
  // the two prices.
  const auto shekouNear = Find(nearby, "terminalId", 102);
  const auto shekouFar = Find(far, "terminalId", 102);
  ASSERT_FALSE(shekouNear.is_null());
  ASSERT_FALSE(shekouFar.is_null());
  EXPECT_LT(shekouNear.at("priceGp40").get<int>(), shekouFar.at("priceGp40").get<int>());
}

TEST_F(CatalogueRouteTest, PriceListWithoutCompleteInputIsEmpty) {
  // In turn: no address, no port area, an unknown area, and 440306, which is a district's id and
  // not a town's. Each gives an empty list with status 200, since Reply checks the status.
  for (const char* query : {"id=0&terminalCityId=755&locationId=&from=10", "id=0&terminalCityId=&locationId=441923002&from=10",
                            "id=0&terminalCityId=999&locationId=441923002&from=10",
                            "id=0&terminalCityId=755&locationId=440306&from=10"}) {
    EXPECT_EQ(Reply(std::string("/assitantapi/getpricelist?") + query), nlohmann::json::array()) << query;
  }
}

TEST_F(CatalogueRouteTest, WorldPortListPages) {
  const auto first = Reply("/api/query.world.port?ListType=100&pager.pageSize=10&pager.currentPage=1");
  EXPECT_EQ(first.at("returnCode"), 1);
  EXPECT_EQ(first.at("result").size(), 10u);
  // A reference into first, which has to stay alive as long as info is used.
  const auto& info = first.at("pageInfo");
  EXPECT_GT(info.at("total").get<int>(), 300);
  // Rounds up, so a partly filled last page counts: 301 ports give 310 / 10 = 31 pages, and 310
  // ports also give 319 / 10 = 31.
  EXPECT_EQ(info.at("pages"), (info.at("total").get<int>() + 9) / 10);
  EXPECT_EQ(info.at("pageSize"), 10);
  EXPECT_EQ(info.at("currentPageInit"), 1);
  const auto row = first.at("result").at(0);
  for (const char* field : {"id", "portCode", "nameCn", "nameEn", "countryName", "routeName"}) {
    EXPECT_TRUE(row.contains(field)) << field;
  }
  const auto second = Reply("/api/query.world.port?ListType=100&pager.pageSize=10&pager.currentPage=2");
  // Guards against a page number that is accepted but ignored, which would return the first page
  // again.
  EXPECT_NE(second.at("result").at(0).at("id"), row.at("id"));
  const auto keyword = Reply("/api/query.world.port?pager.pageSize=10&pager.currentPage=1&search.worldPortNo=USL");
  // The total counts the ports that match the search, not the whole table.
  EXPECT_EQ(keyword.at("pageInfo").at("total"), 2);  // USLAX, USLGB
}

}  // namespace
}  // namespace servertest
