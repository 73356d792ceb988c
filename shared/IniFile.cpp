/*
 * Reads and writes single values of an INI file by handling it as a list of lines. Both entry
 * points load the whole file, split it into lines that keep their terminators, and look for the
 * section and then the key inside it. A read trims, unquotes and cuts the value it finds; a write
 * changes or inserts one line, joins the list again and swaps the new file in by a rename. Nothing
 * is cached or locked between calls, so of two overlapping writers the later rename wins.
 */
#include "IniFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace drayko::ini {
namespace {

// Text and terminator joined give back the exact bytes of the line, which is how a write leaves
// the other lines unchanged.
struct Line {
  std::string text;        // without its line terminator
  std::string terminator;  // "\r\n", "\n" or "" for a last line without one
};

// Sets missing only when the file does not exist. A caller can thus tell a file it may create from
// one that is there but cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, bool& missing) {
  missing = false;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    missing = !std::filesystem::exists(file);
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

// Splits "a\r\nb" into {"a", "\r\n"} and {"b", ""}. Content that ends in a newline yields no extra
// empty line, and empty content yields no lines.
std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({content.substr(start), ""});
      break;
    }
    std::size_t textEnd = end;
    std::string terminator = "\n";
    // Only a carriage return directly before the newline belongs to the terminator; one elsewhere
    // stays in the text.
    if (textEnd > start && content[textEnd - 1] == '\r') {
      --textEnd;
      terminator = "\r\n";
    }
    lines.push_back({content.substr(start, textEnd - start), terminator});
    start = end + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only, independent of the locale; the bytes of other characters must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  // A header without its closing bracket still counts, its name running to the end of the line.
  // Whatever follows the bracket is ignored: "[ a ] x" gives "a".
  std::string_view name = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
  return Trim(name);
}

// Splits "key=value" into its trimmed parts; nullopt when the line has no '='.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  // The first '=' divides the line, so "a=b=c" gives the key "a" and the value "b=c".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
}

struct SectionRange {
  std::size_t header;  // index of the "[name]" line
  std::size_t end;     // one past its last line
};

// The first section of that name wins, and a later one with the same name is not looked at. The
// range ends at the next header or at the end of the file.
std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i].text);
    if (!name || !EqualsNoCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end].text)) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

// Returns the first match, so of duplicate keys in a section the first is the one read and
// replaced.
std::optional<std::size_t> FindKey(const std::vector<Line>& lines, SectionRange range,
                                   std::string_view key) {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto kv = KeyValue(lines[i].text);
    if (kv && EqualsNoCase(kv->first, key)) return i;
  }
  return std::nullopt;
}

// Removes one pair of matching quotes. The length check keeps a value that is a single quote
// character from counting as its own pair.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string OneLine(std::string_view value) {
  std::string text(value);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// Writes a temporary file beside the target, because a rename is atomic only within one file
// system. If writing or renaming fails, the temporary file is removed and the target stays
// untouched.
bool ReplaceFile(const std::filesystem::path& file, const std::string& content) {
  std::string pattern = file.string() + ".XXXXXX";
  // Fills in the X's in place, so pattern holds the real temporary name for the rename and unlink
  // below.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  struct stat old {};
  // The rename would otherwise give the file mkstemp's mode, so the old file's permission bits are
  // carried over; a new file is readable by its owner only.
  fchmod(fd, stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);
  std::size_t written = 0;
  // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
  // what was written.
  while (written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += std::size_t(n);
  }
  // The data is flushed before the rename, so that the name does not point at content that has yet
  // to reach the disk.
  const bool ok = written == content.size() && fsync(fd) == 0;
  close(fd);
  if (!ok || std::rename(pattern.c_str(), file.c_str()) != 0) {
    unlink(pattern.c_str());
    return false;
  }
  return true;
}

// The byte length of the well-formed UTF-8 character at the start of `text` (no overlong form,
// no surrogate, nothing above U+10FFFF), or 0 when it does not start with one.
std::size_t CharacterLength(std::string_view text) {
  // Reads the first byte unchecked, so text must not be empty.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 only values past the range,
  // so none of them gets a length.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = static_cast<unsigned char>(text[1]);
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // above U+10FFFF
  return length;
}

}  // namespace

// Stops at the first character that does not fit, even if a shorter one follows. With 2 units,
// "a😀b" gives "a": the emoji would bring the count to 1 + 2 = 3.
std::string CutToUtf16Units(std::string_view text, std::size_t units) {
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = CharacterLength(text.substr(pos));
    // A byte that starts no character stays as it is and takes one unit, as the replacement
    // character it would be shown as; a character outside the basic plane takes two.
    const std::size_t bytes = length == 0 ? 1 : length;
    const std::size_t cost = length == 4 ? 2 : 1;
    if (used + cost > units) break;
    used += cost;
    pos += bytes;
  }
  return std::string(text.substr(0, pos));
}

std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view fallback,
                             std::size_t bufferChars) {
  // One unit is kept for the terminator. The test for zero stops the unsigned subtraction from
  // wrapping to a huge limit.
  const std::size_t limit = bufferChars == 0 ? 0 : bufferChars - 1;
  bool missing = false;
  const auto content = ReadWholeFile(file, missing);
  if (!content) return CutToUtf16Units(fallback, limit);
  const auto lines = SplitLines(*content);
  const auto range = FindSection(lines, section);
  if (!range) return CutToUtf16Units(fallback, limit);
  const auto index = FindKey(lines, *range, key);
  if (!index) return CutToUtf16Units(fallback, limit);
  // FindKey only returns lines that hold an '=', so the second KeyValue always has a result.
  return CutToUtf16Units(Unquote(KeyValue(lines[*index].text)->second), limit);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  bool missing = false;
  const auto content = ReadWholeFile(file, missing);
  if (!content && !missing) return false;  // unreadable: never replace what we cannot keep
  std::vector<Line> lines = content ? SplitLines(*content) : std::vector<Line>{};

  // New lines take the first terminator found in the file, and "\r\n" when there is none.
  std::string newline = "\r\n";
  for (const Line& line : lines) {
    if (!line.terminator.empty()) {
      newline = line.terminator;
      break;
    }
  }
  const std::string entry = std::string(key) + "=" + OneLine(value);

  if (const auto range = FindSection(lines, section)) {
    if (const auto index = FindKey(lines, *range, key)) {
      // Only the text is exchanged and the line keeps its own terminator. Blanks or quotes around
      // the old value are lost with it.
      lines[*index].text = entry;
    } else {
      // Steps back over blank lines so that the key joins the section's last entry. For "[a]",
      // "x=1", "", "[b]" the section ends at 3 and the new line goes in at 2. The header bounds
      // the walk.
      std::size_t at = range->end;
      while (at > range->header + 1 && Trim(lines[at - 1].text).empty()) --at;
      // A last line without a terminator would otherwise run into the new one, as in "x=1y=2".
      if (lines[at - 1].terminator.empty()) lines[at - 1].terminator = newline;
      lines.insert(lines.begin() + std::ptrdiff_t(at), Line{entry, newline});
    }
  } else {
    if (!lines.empty() && lines.back().terminator.empty()) lines.back().terminator = newline;
    lines.push_back({"[" + std::string(section) + "]", newline});
    lines.push_back({entry, newline});
  }

  std::string out;
  for (const Line& line : lines) out += line.text + line.terminator;
  return ReplaceFile(file, out);
}

}  // namespace drayko::ini
