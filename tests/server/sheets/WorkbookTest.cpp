/*
 * Builds workbooks from small tables, unpacks them again with the sheettest helpers and compares
 * the cell texts, so both the archive and the sheet inside are tested. Content that a spreadsheet
 * cannot hold must throw.
 */
#include "XlsxReader.h"

#include "sheets/Workbook.h"

#include <gtest/gtest.h>

namespace {

using server::sheets::Table;
using server::sheets::XlsxWorkbook;

TEST(Workbook, HeaderAndRowsReadBackWithTextAndNumbers) {
  const Table table{"账单",
                    {"订单号", "金额", "备注"},
                    {{std::string("DK20261130000001"), 150.5, std::string("a<b & \"c\"")},
                     {std::string("DK20261130000002"), 0.0, std::string()}}};
  const auto bytes = XlsxWorkbook(table);
  // ZIP archives begin with "PK"; rfind with position 0 looks at the start only.
  ASSERT_EQ(bytes.rfind("PK", 0), 0u);
  const auto files = sheettest::Unzip(bytes);
  EXPECT_TRUE(files.contains("[Content_Types].xml"));
  EXPECT_NE(files.at("xl/workbook.xml").find("name=\"账单\""), std::string::npos);
  // Numbers come back in their shortest form, 150.5 and 0. The last row has two entries because
  // the empty remark leaves no cell in the sheet.
  const std::vector<std::vector<std::string>> expected{{"订单号", "金额", "备注"},
                                                        {"DK20261130000001", "150.5", "a<b & \"c\""},
                                                        {"DK20261130000002", "0"}};
  EXPECT_EQ(sheettest::SheetRows(bytes), expected);
}

TEST(Workbook, HeaderOnlyWhenThereAreNoRows) {
  const auto rows = sheettest::SheetRows(XlsxWorkbook({"Sheet1", {"a", "b"}, {}}));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a", "b"}}));
}

TEST(Workbook, RefusesWhatASpreadsheetCannotHold) {
  // A sheet name with a character the format forbids, and text beyond a cell's 32,767 characters.
  EXPECT_THROW(XlsxWorkbook({"a/b", {"x"}, {}}), std::runtime_error);
  EXPECT_THROW(XlsxWorkbook({"Sheet1", {"x"}, {{std::string(40000, 'y')}}}), std::runtime_error);
}

}  // namespace
