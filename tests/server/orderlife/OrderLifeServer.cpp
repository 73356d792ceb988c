/*
 * Places an order through the same HTTP route the pages use, so that tests of later moves start
 * from an order the server has accepted. A quote is fetched first and its prices are sent back
 * inside the order, because the server refuses prices that differ from its own. The caller
 * supplies a server and the cookie of a signed-in user.
 */
#include "OrderLifeServer.h"

#include <gtest/gtest.h>

namespace ordertest {

// The form id is built from so, so calls with different so values are separate orders. Orders
// placed by one user in one test need distinct values.
std::string PlaceMonthlyOrder(OrderServer& server, const std::string& cookie, const std::string& so,
                              bool twoAddresses) {
  constexpr std::int64_t kYantian = 101;
  // Quoted to Futian alone, also when Liwan is added as a second address.
  const auto quote = Quote(server, "755", kYantian, kFutian.location);
  std::string addresses = AddressRecord(kFutian, "福田工厂");
  if (twoAddresses) {
    // Records are joined with "@@", and Futian stays the first address.
    addresses += "@@" + AddressRecord(kLiwan, "荔湾仓库");
  }
  const httplib::Params order{{"orderType", "1"},
                              {"formid", "form-" + so},
                              {"fromTerminalCityid", "755"},
                              {"terminalId", std::to_string(kYantian)},
                              {"expectedPackingDate", "2026-12-01 14:00:00"},
                              {"customsTypeName", "出口清关"},
                              {"customsType", "1"},
                              {"isWeight", "1"},
                              {"consignRemark", "小心轻放"},
                              {"so", so},
                              {"estimateGrossWeight", "2"},
                              {"cyReservation", "1"},
                              {"cyOpenDay", "2026-11-30 08:00:00"},
                              {"siTime", "2026-11-30 18:00:00"},
                              {"cyClosingTime", "2026-12-02 12:00:00"},
                              {"shippingTail", "2"},
                              {"doubleContainer", "1"},
                              {"gp20Count", "1"},
                              {"gp40Count", "0"},
                              {"hq40Count", "0"},
                              {"hq45Count", "0"},
                              {"gp20Price", std::to_string(quote.at("20GP"))},
                              {"gp40Price", std::to_string(quote.at("40GP"))},
                              {"hq40Price", std::to_string(quote.at("40HQ"))},
                              {"hq45Price", std::to_string(quote.at("45HQ"))},
                              {"fromTerminalCityName", "深圳"},
                              {"terminalName", "盐田国际"},
                              {"payType", "2"},
                              {"multFactory", addresses}};
  const auto reply = server.Get("/amdorder/GenConsignationOrder", order, cookie);
  // A function that returns a value cannot use ASSERT, so a refused order is reported here and the
  // test goes on with an empty order number.
  EXPECT_EQ(reply.at("returnCode"), 1) << reply.dump();
  return reply.value("orderNo", "");
}

}  // namespace ordertest
