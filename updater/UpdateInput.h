// What a run of the updater works on: the program name, the installed version and the
// version-file URL, assembled into one text and split again as the updater always has.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace drayko::updater {

inline constexpr std::string_view kProgramName = "drayko";
inline constexpr std::string_view kDefaultInstalledVersion = "1.0";
// Version texts are read into a 128-character buffer.
inline constexpr std::size_t kVersionBufferChars = 128;
// Only this many characters of the assembled input are examined.
inline constexpr std::size_t kInputExamined = 128;

// Splits at blanks: a blank ends the current piece; the character right after a separating blank
// is never a separator itself; the piece open at the end of the text is the last one, but a piece
// still open after the first 128 characters is dropped.
std::vector<std::string> SplitInput(std::string_view text);

// The standard text-to-double reading: leading blanks skipped, the longest leading decimal number
// taken (sign, digits, point, exponent), 0 when there is none. Independent of the locale. A
// number beyond the range of a double (1e400) is no version either and reads as 0, never as an
// infinity that would outrank or undercut every real version.
double VersionNumber(std::string_view text);

// The two-line usage text with an example call naming `defaultUrl`.
std::string UsageText(std::string_view defaultUrl);

// The server side of a run.
struct UpdateTarget {
  std::string program;
  std::string installedVersion;
  std::string host;
  int port = 80;
  std::string object;  // path of the version file on the server
};

struct StartUp {
  enum class Outcome { Run, Usage, NotHttp };
  Outcome outcome = Outcome::Usage;
  UpdateTarget target;
};

// Reads the installed version, assembles and splits the input with `versionFileUrl`, and
// decides whether the dialog runs. The installed version is the settings file's, or in a
// package's installation (`installFolder`) the package's: the package manager installs the
// versions there, and the settings file never hears of them.
StartUp PrepareStartUp(std::string_view versionFileUrl, const std::filesystem::path& installFolder);

}  // namespace drayko::updater
