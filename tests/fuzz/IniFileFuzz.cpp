// The settings file reader and writer on any file content, section, key, value and buffer size.
// Input: "<buffer size>|<section>|<key>|<value>|<file content>".
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "IniFile.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using drayko::ini::CutToUtf16Units;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\n', start);
    const std::size_t next = end == std::string::npos ? content.size() : end + 1;
    lines.push_back(content.substr(start, next - start));
    start = next;
  }
  return lines;
}

// The old line is the new one, or was the file's last line without a line break and gained one.
bool SameLine(const std::string& old, bool last, const std::string& now) {
  return now == old || (last && (now == old + "\n" || now == old + "\r\n"));
}

// The old lines but the one at `skipped` (none when it is past the end) appear in the new file in
// their order. Matching each line with its earliest match decides this for a fixed list of lines.
bool KeptInOrder(const std::vector<std::string>& old, std::size_t skipped, const std::vector<std::string>& now) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (i == skipped) continue;
    const bool last = i + 1 == old.size() && !old[i].ends_with('\n');
    while (at < now.size() && !SameLine(old[i], last, now[at])) ++at;
    if (at == now.size()) return false;
    ++at;
  }
  return true;
}

// Every line of the old file is still in the new one, in its order, except at most the one line
// the write replaced; the old last line may have gained a line break. Which line was replaced is
// tried line by line: pairing lines greedily would pair a kept line with a later copy of it and
// count the lines between as lost.
bool OtherLinesKept(const std::string& before, const std::string& after) {
  const auto old = Lines(before);
  const auto now = Lines(after);
  for (std::size_t skipped = 0; skipped <= old.size(); ++skipped) {
    if (KeptInOrder(old, skipped, now)) return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool Trimmed(std::string_view text) { return text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back())); }

// Section and key names the file format can carry, as the programs' own names are: a section name
// without "]" or line breaks, a key that cannot be read as a section or hold "=", neither with
// outer blanks (the reader trims, as the Windows functions do).
bool Nameable(std::string_view section, std::string_view key) {
  return Trimmed(section) && section.find(']') == std::string_view::npos && !HasLineBreak(section) &&
         Trimmed(key) && key.find('=') == std::string_view::npos && !HasLineBreak(key) &&
         (key.empty() || key.front() != '[');
}

// Values that read back as written: no outer blanks or quotes (the reader trims and unquotes).
bool RoundTrips(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return Trimmed(value) && !quoted;
}

std::string OneLine(std::string_view value) {
  std::string text(value);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// UTF-16 units of UTF-8 text by the table of well-formed byte sequences; every byte outside one
// counts as one unit.
std::size_t Units(std::string_view text) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto in = [&](std::size_t k, unsigned low, unsigned high) {
      return i + k < text.size() && static_cast<unsigned char>(text[i + k]) >= low &&
             static_cast<unsigned char>(text[i + k]) <= high;
    };
    const unsigned lead = static_cast<unsigned char>(text[i]);
    std::size_t bytes = 1;
    if (lead >= 0xC2 && lead <= 0xDF && in(1, 0x80, 0xBF)) {
      bytes = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && in(1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) &&
               in(2, 0x80, 0xBF)) {
      bytes = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4 && in(1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) &&
               in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
      bytes = 4;
    }
    units += bytes == 4 ? 2 : 1;
    i += bytes;
  }
  return units;
}

void CheckCut(const std::string& text, std::size_t units) {
  const std::string cut = CutToUtf16Units(text, units);
  fuzz::Require(text.starts_with(cut), "a cut keeps a prefix");
  fuzz::Require(Units(cut) <= units, "a cut text fits its buffer");
  fuzz::Require(Units(text) > units || cut == text, "text is whole when no cut is needed");
  if (cut != text) {
    fuzz::Require(CutToUtf16Units(text, units + 2).size() > cut.size(), "a cut drops nothing that fits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = fuzz::Fields(data, size, 5);
  std::size_t buffer = 0;
  std::from_chars(fields[0].data(), fields[0].data() + std::min<std::size_t>(fields[0].size(), 4), buffer);
  const std::string section(fields[1]);
  const std::string key(fields[2]);
  const std::string value(fields[3]);
  const std::string content(fields[4]);

  const fs::path file = fuzz::ProcessFolder() / "settings.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;

  const std::string read = drayko::ini::GetProfileString(file, section, key, value, buffer);
  CheckCut(read, buffer == 0 ? 0 : buffer - 1);
  CheckCut(value, buffer == 0 ? 0 : buffer - 1);

  if (!Nameable(section, key)) return 0;
  fuzz::Require(drayko::ini::WriteProfileString(file, section, key, value), "a write succeeds");
  const std::string written = ReadAll(file);
  fuzz::Require(OtherLinesKept(content, written), "a write keeps every other line");
  fuzz::Require(drayko::ini::WriteProfileString(file, section, key, value) && ReadAll(file) == written,
                "writing the same value again changes nothing");
  if (RoundTrips(OneLine(value))) {
    const std::string back = drayko::ini::GetProfileString(file, section, key, "", value.size() + 1);
    fuzz::Require(back == OneLine(value), "a written value reads back equal");
    fuzz::Require(drayko::ini::GetProfileString(file, section, key, "", buffer) ==
                      CutToUtf16Units(back, buffer == 0 ? 0 : buffer - 1),
                  "a read is the value cut to the buffer");
  }
  return 0;
}
