// INI access with the semantics of the Windows private-profile functions, which both programs
// rely on: section and key names compare case-insensitively, a missing file or key reads as the
// default, a read is cut to the caller's buffer, the first write creates the file, and a write
// keeps every other line of the file byte for byte.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace drayko::ini {

// Reads section/key from the file; returns `fallback` when the file, section or key is missing
// or the file cannot be read. `bufferChars` is the size of the caller's buffer in UTF-16 units,
// terminator included, so at most bufferChars - 1 units come back (a character outside the
// basic plane counts as two and is never split).
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view fallback,
                             std::size_t bufferChars);

// Writes section/key = value, creating the file and the section when needed. An empty value is
// stored as a key with an empty value. Line breaks inside the value are written as blanks so that
// a value can never add lines (and so sections or keys) of its own. The file is replaced
// atomically: a failed write leaves the old file whole. Returns false when the write failed.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

// Cuts UTF-8 text to at most `units` UTF-16 code units without splitting a character. A byte that
// is not part of well-formed UTF-8 is kept as it is and counts as one unit.
std::string CutToUtf16Units(std::string_view text, std::size_t units);

}  // namespace drayko::ini
