/*
 * Turns a suggested name into one usable file name, then claims a free variant of it on disk.
 * MoveIntoPlace asks NumberedName for each candidate in turn and lets the rename itself find out
 * whether it is taken.
 */
#include "DownloadName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <glib.h>

namespace drayko::client {

std::string SafeFileName(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested) {
    // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
    // signed, and be dropped.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  }
  if (!g_utf8_validate(name.c_str(), -1, nullptr)) {
    g_autofree char* valid = g_utf8_make_valid(name.c_str(), -1);
    name = valid;
  }
  const std::size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  constexpr std::size_t kMaxBytes = 200;
  if (name.size() > kMaxBytes) {
    const char* end = name.c_str() + kMaxBytes;
    // Steps back to the start of the character holding byte 200: 67 three-byte characters (201
    // bytes) are cut to 198.
    const char* cut = g_utf8_find_prev_char(name.c_str(), end + 1);
    name.resize(static_cast<std::size_t>((cut != nullptr && cut <= end ? cut : end) - name.c_str()));
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name.empty() ? "download" : name;
}

std::string NumberedName(const std::string& name, int n) {
  if (n <= 1) return name;
  // "a.tar.gz" with n = 2 becomes "a.tar (2).gz".
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return stem + " (" + std::to_string(n) + ")" + extension;
}

std::optional<std::filesystem::path> MoveIntoPlace(const std::filesystem::path& temporary,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name) {
  constexpr int kMaxNumber = 10000;
  for (int n = 1; n <= kMaxNumber; ++n) {
    const std::filesystem::path target = folder / NumberedName(name, n);
    // Check and move are one atomic step, so a file created meanwhile is kept. Only EEXIST tries
    // the next number.
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace drayko::client
