#pragma once

#include <string>
#include <variant>
#include <vector>

namespace server::sheets {

// One cell of a sheet: text, or a number that stays a number for the spreadsheet's sums.
using Cell = std::variant<std::string, double>;

// A sheet of a workbook: a header row and the rows under it.
struct Table {
  std::string sheetName;
  std::vector<std::string> header;
  std::vector<std::vector<Cell>> rows;
};

// The bytes of an .xlsx workbook with this one sheet: the header row bold and frozen, the
// columns wide enough for their longest text. Throws std::runtime_error when the workbook cannot
// be written.
std::string XlsxWorkbook(const Table& table);

}  // namespace server::sheets
