/*
 * Turns a table into the bytes of an .xlsx file by way of a temporary folder. Cells go to the
 * library's workbook one at a time while a running width is kept per column; the widths are
 * applied once all rows are in. The workbook must be closed before the file is read back, since
 * closing is what writes it. Failures are thrown as exceptions, and the two owning types then
 * close the workbook first and delete the folder after it.
 */
#include "sheets/Workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace server::sheets {

namespace {

constexpr double kMinWidth = 8;
constexpr double kMaxWidth = 60;

// The library writes its workbook, and the parts it zips, to files only; they live in a folder
// of their own that goes when the workbook has been read back.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drayko-xlsx-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no folder for the workbook");
    }
    m_path = pattern;
  }
  ~ScratchFolder() {
    // The overload with an error code keeps the destructor from throwing while another exception
    // is on its way.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// workbook_close writes the file and frees the workbook; a workbook given up on is closed too.
struct WorkbookClose {
  void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookClose>;

void Check(lxw_error error) {
  if (error != LXW_NO_ERROR) {
    throw std::runtime_error(std::string("workbook not written: ") + lxw_strerror(error));
  }
}

// Width in character units: a character of a CJK script takes about two.
double TextWidth(const std::string& text) {
  double width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 character gives its length, and three bytes or more count as wide:
    // "AB" measures 2.2, two Chinese characters 4.2. A sequence cut off at the end just ends the
    // loop.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    width += length >= 3 ? 2.1 : 1.1;
    i += length;
  }
  return width;
}

double CellWidth(const Cell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) {
    return TextWidth(*text);
  }
  std::ostringstream number;
  // A stream prints six significant digits by default, so 1234567 is measured as 1.23457e+06, 11
  // characters or 12.1 units. The cell itself gets the full number.
  number << std::get<double>(cell);
  return TextWidth(number.str());
}

}  // namespace

std::string XlsxWorkbook(const Table& table) {
  // Declared before the workbook handle so that it is destroyed after it: closing still needs the
  // folder.
  const ScratchFolder folder;
  const auto file = (folder.Path() / "book.xlsx").string();
  {
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(folder.Path().c_str());
    WorkbookHandle workbook(workbook_new_opt(file.c_str(), &options));
    if (!workbook) {
      throw std::runtime_error("workbook not created");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), table.sheetName.c_str());
    if (sheet == nullptr) {
      throw std::runtime_error("worksheet not created");
    }
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);

    std::vector<double> widths;
    const auto widen = [&widths](std::size_t column, double width) {
      if (widths.size() <= column) {
        widths.resize(column + 1, kMinWidth);
      }
      // The lower bound is the width so far, so a column never shrinks. A text of 2.2 units gives
      // 4.2 and stays at 8, one of 21 gives 23, and a very long one stops at 60. Widths start at 8
      // and end at 60 at most, which keeps the bounds in the order clamp requires.
      widths[column] = std::clamp(width + 2, widths[column], kMaxWidth);
    };
    for (std::size_t column = 0; column < table.header.size(); ++column) {
      Check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), table.header[column].c_str(), bold));
      widen(column, TextWidth(table.header[column]));
    }
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
      // Sheet row 0 holds the header, so the first data row lands in row 1.
      const auto sheetRow = static_cast<lxw_row_t>(row + 1);
      for (std::size_t column = 0; column < table.rows[row].size(); ++column) {
        const auto& cell = table.rows[row][column];
        const auto sheetColumn = static_cast<lxw_col_t>(column);
        if (const auto* text = std::get_if<std::string>(&cell)) {
          Check(worksheet_write_string(sheet, sheetRow, sheetColumn, text->c_str(), nullptr));
        } else {
          Check(worksheet_write_number(sheet, sheetRow, sheetColumn, std::get<double>(cell), nullptr));
        }
        widen(column, CellWidth(cell));
      }
    }
    for (std::size_t column = 0; column < widths.size(); ++column) {
      const auto sheetColumn = static_cast<lxw_col_t>(column);
      Check(worksheet_set_column(sheet, sheetColumn, sheetColumn, widths[column], nullptr));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // The handle lets go first because workbook_close frees the workbook; otherwise it would be
    // freed a second time at the end of the block.
    Check(workbook_close(workbook.release()));
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    throw std::runtime_error("workbook not read back");
  }
  return bytes.str();
}

}  // namespace server::sheets
