#pragma once

#include <map>
#include <string>
#include <vector>

namespace sheettest {

// The files of a zip archive by name, inflated; an empty map when the bytes are not one.
std::map<std::string, std::string> Unzip(const std::string& archive);

// The cells of the first sheet of an .xlsx workbook, row by row from the first: shared strings
// resolved to their text, numbers as the workbook writes them. Empty when the bytes are not a
// workbook with a sheet.
std::vector<std::vector<std::string>> SheetRows(const std::string& workbook);

}  // namespace sheettest
