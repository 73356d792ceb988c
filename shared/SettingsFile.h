// The per-user settings file ".draykodataconfig" shared by the client and the updater.
// The client owns section "UseInfo", the updater section "drayko".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace drayko::settings {

inline constexpr std::string_view kFileName = ".draykodataconfig";
inline constexpr std::string_view kUserSection = "UseInfo";
inline constexpr std::string_view kNameKey = "Name";
inline constexpr std::string_view kAutoLoginKey = "autologin";
inline constexpr std::string_view kVersionKey = "VERSION";
// Reads of the page's values use a 260-unit buffer: 259 units and the terminator.
inline constexpr std::size_t kReadBufferChars = 260;

// $HOME/.draykodataconfig, looked up anew on every call (the profile folder may change between
// calls in tests, and the programs never cache it).
std::filesystem::path SettingsFilePath();

std::string Read(std::string_view section, std::string_view key, std::string_view fallback,
                 std::size_t bufferChars = kReadBufferChars);
bool Write(std::string_view section, std::string_view key, std::string_view value);

}  // namespace drayko::settings
