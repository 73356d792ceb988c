// The order record's text forms and the operator commands on the wallet and the orders.
#include "OrderServer.h"

#include "orders/OrderCommand.h"
#include "orders/OrderRecord.h"
#include "wallet/WalletCommand.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ordertest {
namespace {

using server::orders::OrderError;
using server::orders::ParseAddressRecords;

// In the text form each field ends with "~~" and records are separated by "@@". A field splits at
// its first "=", so the factory name "a=b" survives whole.
TEST(OrderRecord, AddressRecordsKeepOrderAndEmptyLevels) {
  const auto records = ParseAddressRecords(
      "address_usage=1~~cofaId=~~uaid=12~~factoryName=a=b~~contactPerson=~~contactMobile=0769-1234~~"
      "contactTelephone=~~provinceId=44~~cityId=4419~~districtId=~~locationId=~~factoryAddress=x~~@@"
      "address_usage=0~~contactMobile=138~~provinceId=44~~");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].keepAsUsual);
  EXPECT_EQ(records[0].uaid, 12);
  // An id sent with an empty value is left unset and does not become 0. The second record shows
  // that fields may also be left out.
  EXPECT_FALSE(records[0].cofaId);
  EXPECT_EQ(records[0].factoryName, "a=b");
  EXPECT_EQ(records[0].cityId, 4419);
  EXPECT_FALSE(records[0].districtId);
  EXPECT_FALSE(records[1].keepAsUsual);
  EXPECT_EQ(records[1].provinceId, 44);
}

TEST(OrderRecord, MalformedAddressRecordsAreRefused) {
  // In order: a field that is not closed, a field given twice, a letter in an id, a usage flag
  // other than 0 or 1, a field without "=", a blank phone, and a separator with no record after
  // it.
  for (const char* text : {"contactMobile=138", "contactMobile=138~~contactMobile=139~~", "provinceId=4x~~contactMobile=1~~",
                           "address_usage=2~~contactMobile=1~~", "contactMobile~~", "contactMobile=  ~~",
                           "contactMobile=1~~@@"}) {
    EXPECT_THROW(ParseAddressRecords(text), OrderError) << text;
  }
}

// Reading stops at the first character that is not a digit, so "1234.5" gives 1234. Text without a
// leading digit gives no value, which callers can tell from a price of 0.
TEST(OrderRecord, PricesAreReadFromTheirLeadingDigits) {
  EXPECT_EQ(server::orders::LeadingWholeNumber("1234.5"), 1234);
  EXPECT_EQ(server::orders::LeadingWholeNumber("0 "), 0);
  EXPECT_FALSE(server::orders::LeadingWholeNumber("null"));
  EXPECT_FALSE(server::orders::LeadingWholeNumber(""));
}

// The commands work on the data directory of a server that is still running. Exit codes are 0 for
// done, 1 for a refusal such as an unknown company, and 2 for an argument that is not acceptable,
// such as a negative amount.
TEST(OrderCommands, CreditAndListThroughTheOperatorCommands) {
  std::string company = "命令测试公司";
  std::string data;
  {
    OrderServer server;
    server.SignedIn("13800138005", company);
    data = server.Data().string();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(server::wallet::RunWalletCommand({"credit", "--company", company, "--amount", "4000", "--data", data}, out,
                                              err),
              0)
        << err.str();
    // Checked before out is handed to the next commands, which would append to it.
    EXPECT_EQ(out.str(), "credited 4000.00 to 命令测试公司, balance 4000.00\n");
    std::ostringstream refused;
    EXPECT_EQ(server::wallet::RunWalletCommand({"credit", "--company", "无此公司", "--amount", "1", "--data", data}, out,
                                              refused),
              1);
    EXPECT_EQ(server::wallet::RunWalletCommand({"credit", "--company", company, "--amount", "-5", "--data", data}, out,
                                              refused),
              2);
    std::ostringstream list;
    EXPECT_EQ(server::orders::RunOrderCommand({"list", "--data", data}, list, err), 0);
    // A credit creates no order, so the list consists of its heading alone.
    EXPECT_EQ(list.str(), "order\tcompany\tmobile\tterminal\tcontainers\ttotal\tpayment\tstatus\n");
  }
}

}  // namespace
}  // namespace ordertest
