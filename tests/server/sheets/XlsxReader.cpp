/*
 * Reads an .xlsx workbook back into rows of cell texts for the tests. The archive is unpacked into
 * a map from part name to content, following its central directory; the first sheet and the shared
 * strings are then picked from that map and searched with regular expressions. These fit simple
 * markup and are no general XML parser.
 */
#include "XlsxReader.h"

#include <zlib.h>

#include <cstdint>
#include <regex>

namespace sheettest {

namespace {

// The lowest byte comes first: the bytes 02 01 give 0x0102. Reading past the end throws, because
// at() checks the range.
std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  }
  return value;
}

std::string Inflated(const std::string& raw, std::size_t expected) {
  std::string out(expected, '\0');
  z_stream stream{};
  // Negative window bits select raw deflate data without a zlib header, which is how ZIP entries
  // hold it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    return {};
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  // The buffer has the size the directory names. Data that does not end within it gives an empty
  // string, as damaged data does.
  return result == Z_STREAM_END ? out : std::string();
}

std::string Unescaped(std::string text) {
  // &amp; has to come last: "&amp;lt;" stands for the text "&lt;" and would otherwise turn into
  // "<".
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    // Searching on from at + 1 skips the character just written, so "&amp;amp;" becomes "&amp;"
    // and is not decoded twice.
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), character);
    }
  }
  return text;
}

// "C12" -> column 2, row 11 (both from 0).
std::pair<std::size_t, std::size_t> CellAt(const std::string& reference) {
  std::size_t column = 0;
  std::size_t i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
    // Letters count from 1, as there is no zero digit: "AA" is 1 * 26 + 1 = 27, which is column 26
    // from 0.
    column = column * 26 + static_cast<std::size_t>(reference[i] - 'A' + 1);
  }
  return {column - 1, std::stoul(reference.substr(i)) - 1};
}

}  // namespace

std::map<std::string, std::string> Unzip(const std::string& archive) {
  std::map<std::string, std::string> files;
  // The closing record sits at the end of the archive, so it is searched from the back. Its fixed
  // part is 22 bytes long.
  const auto end = archive.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > archive.size()) {
    return files;
  }
  const auto entries = Little(archive, end + 10, 2);
  std::size_t at = Little(archive, end + 16, 4);
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    if (Little(archive, at, 4) != 0x02014b50) {
      return {};
    }
    const auto method = Little(archive, at + 10, 2);
    const auto packed = Little(archive, at + 20, 4);
    const auto size = Little(archive, at + 24, 4);
    const auto nameLength = Little(archive, at + 28, 2);
    const auto extraLength = Little(archive, at + 30, 2);
    const auto commentLength = Little(archive, at + 32, 2);
    const std::size_t local = Little(archive, at + 42, 4);
    const auto name = archive.substr(at + 46, nameLength);
    // The name and extra lengths are taken from the local header, since its extra field may differ
    // in length from the one in the directory.
    const auto dataAt = local + 30 + Little(archive, local + 26, 2) + Little(archive, local + 28, 2);
    const auto raw = archive.substr(dataAt, packed);
    // Method 0 is stored data; everything else is treated as deflate.
    files[name] = method == 0 ? raw : Inflated(raw, size);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return files;
}

std::vector<std::vector<std::string>> SheetRows(const std::string& workbook) {
  auto files = Unzip(workbook);
  const auto sheet = files.find("xl/worksheets/sheet1.xml");
  if (sheet == files.end()) {
    return {};
  }
  std::vector<std::string> shared;
  // An empty <si></si> matches too and adds an empty string. Skipping it would shift the index of
  // all strings after it.
  const std::regex item("<si>(?:<t[^>]*>([^<]*)</t>)?</si>");
  // Without this part the lookup adds an empty one, so there are no shared strings; the iterator
  // to the sheet stays valid.
  const auto& strings = files["xl/sharedStrings.xml"];
  for (std::sregex_iterator it(strings.begin(), strings.end(), item), none; it != none; ++it) {
    shared.push_back(Unescaped((*it)[1].str()));
  }
  std::vector<std::vector<std::string>> rows;
  // The groups are the reference, the remaining attributes and the value. Cells that close
  // themselves match as well, with an empty value.
  const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(?:/>|>(?:<v>([^<]*)</v>)?</c>)");
  for (std::sregex_iterator it(sheet->second.begin(), sheet->second.end(), cell), none; it != none; ++it) {
    const auto [column, row] = CellAt((*it)[1].str());
    // The table grows as far as each cell needs, so skipped rows stay empty and skipped cells
    // become empty strings.
    if (rows.size() <= row) {
      rows.resize(row + 1);
    }
    if (rows[row].size() <= column) {
      rows[row].resize(column + 1);
    }
    const auto value = (*it)[3].str();
    const bool text = (*it)[2].str().find("t=\"s\"") != std::string::npos;
    // With t="s" the value is an index into the shared strings, otherwise it is the text itself.
    // An index outside the list throws.
    rows[row][column] = text ? shared.at(std::stoul(value)) : value;
  }
  return rows;
}

}  // namespace sheettest
