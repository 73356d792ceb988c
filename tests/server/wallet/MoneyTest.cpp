// Yuan as clients write them, read into fen and written back; the recharge gift computed from fen.
#include "wallet/GiftRule.h"
#include "wallet/Money.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using server::wallet::Fen;
using server::wallet::ParseYuan;

TEST(Money, ReadsYuanWithAtMostTwoDecimals) {
  // Fen are hundredths of a yuan. A single decimal counts tens of fen, so "12345.6" is 1234560.
  const std::pair<const char*, Fen> cases[] = {{"10000", 1000000},  {"12345.68", 1234568}, {"12345.6", 1234560},
                                               {"0.01", 1},          {"0.1", 10},           {"007", 700},
                                               {"9999.99", 999999}, {"10000000", 1000000000}};
  for (const auto& [text, fen] : cases) {
    EXPECT_EQ(ParseYuan(text), fen) << text;
  }
}

TEST(Money, RefusesEverythingElse) {
  // With the default bounds, zero is too little and 10000000.01 is one fen too much; the other
  // cases fail on their form.
  const char* refused[] = {"12345.678", "-5",   "-0.01", "0",  "0.00", "", "abc", "1e5", "10000000.01", " 5", "5 ",
                           "5.",        ".5",   "+5",    "5,00", "0x10", "1.2.3", "١٢", "５", "99999999999999999999"};
  for (const auto* text : refused) {
    EXPECT_EQ(ParseYuan(text), std::nullopt) << text;
  }
  // The view's length takes in the NUL, so the parser has to refuse it rather than stop there as
  // at the end of a C string.
  EXPECT_EQ(ParseYuan(std::string_view("5\0", 2)), std::nullopt);
}

TEST(Money, TheBoundIsTheCallers) {
  EXPECT_EQ(ParseYuan("100.00", 10000), 10000);
  EXPECT_EQ(ParseYuan("100.01", 10000), std::nullopt);
  EXPECT_EQ(ParseYuan("9999999999999.99", server::wallet::kMaxBalance), server::wallet::kMaxBalance);
  // One fen more than kMaxBalance.
  EXPECT_EQ(ParseYuan("10000000000000.00", server::wallet::kMaxBalance), std::nullopt);
  // Fifteen digits is the longest whole part: no overflow on the way to the bound.
  EXPECT_EQ(ParseYuan("999999999999999", std::numeric_limits<Fen>::max()), 99999999999999900);
  // Sixteen digits are refused for their number: 999999999999999900 fen would still fit in Fen.
  EXPECT_EQ(ParseYuan("9999999999999999", std::numeric_limits<Fen>::max()), std::nullopt);
  // A charge may be 0; a payment starts at one fen.
  EXPECT_EQ(ParseYuan("0", 10000, 0), 0);
  EXPECT_EQ(ParseYuan("0.00", 10000, 0), 0);
  EXPECT_EQ(ParseYuan("0.01", 10000, 0), 1);
  EXPECT_EQ(ParseYuan("-0", 10000, 0), std::nullopt);
  // The third argument is the least amount in fen: 99 is below 100, and "1" on the next line just
  // meets it.
  EXPECT_EQ(ParseYuan("0.99", 10000, 100), std::nullopt);
  EXPECT_EQ(ParseYuan("1", 10000, 100), 100);
}

TEST(Money, TellsTheOperatorTheRule) {
  EXPECT_EQ(server::wallet::YuanRule(0, server::wallet::kMaxBalance),
            "an amount of yuan from 0 to 9999999999999.99 with at most two decimals, e.g. 5000 or 1234.56");
  EXPECT_EQ(server::wallet::YuanRule(1, 1'000'000'000),
            "an amount of yuan from 0.01 to 10000000 with at most two decimals, e.g. 5000 or 1234.56");
}

TEST(Money, WritesYuanBack) {
  EXPECT_EQ(server::wallet::YuanText(1234568), "12345.68");
  EXPECT_EQ(server::wallet::YuanText(-350), "-3.50");
  EXPECT_EQ(server::wallet::YuanText(0), "0.00");
  EXPECT_EQ(server::wallet::YuanText(5), "0.05");
  // The lowest Fen has no positive counterpart, so negating it before writing the digits would
  // overflow.
  EXPECT_EQ(server::wallet::YuanText(std::numeric_limits<Fen>::min()), "-92233720368547758.08");
  // YuanFigure drops the decimals when both are zero, so 24000 gives "240" but 1230 keeps "12.30".
  // YuanNumber gives a JSON number, which has no trailing zero: 420050 is 4200.5.
  EXPECT_EQ(server::wallet::YuanFigure(24000), "240");
  EXPECT_EQ(server::wallet::YuanFigure(1234), "12.34");
  EXPECT_EQ(server::wallet::YuanFigure(1230), "12.30");
  EXPECT_EQ(server::wallet::YuanFigure(0), "0");
  EXPECT_EQ(server::wallet::YuanNumber(100000).dump(), "1000");
  EXPECT_EQ(server::wallet::YuanNumber(1234567).dump(), "12345.67");
  EXPECT_EQ(server::wallet::YuanNumber(420050).dump(), "4200.5");
  EXPECT_EQ(server::wallet::YuanNumber(999999999999999).dump(), "9999999999999.99");
}

TEST(Money, TheGiftIsTenPerCentFromTenThousandYuanToTheNearestFen) {
  // 999999 fen is one short of the threshold and earns nothing. 1234568 gives 123456.8, rounded to
  // 123457; 1000005 gives 100000.5, rounded up to 100001; 1000004 gives 100000.4, rounded down.
  const std::pair<Fen, Fen> cases[] = {{500000, 0},         {999999, 0},       {1000000, 100000},
                                       {1234568, 123457},   {1000005, 100001}, {1000004, 100000},
                                       {1000000000, 100000000}};
  for (const auto& [amount, gift] : cases) {
    EXPECT_EQ(server::wallet::GiftFor(amount, server::wallet::kRechargeGift), gift) << amount;
  }
  // The page gets the threshold in yuan, 10000, while GiftFor takes its amount in fen.
  EXPECT_EQ(server::wallet::GiftRuleForPage(server::wallet::kRechargeGift),
            nlohmann::json({{"rprate", 0.1}, {"rpmin", 10000}}));
}

}  // namespace
