// Makes sure the web engine is there and new enough, and writes the per-user values that put it
// in its newest standards mode and the platform's www host in the trusted zone.
#pragma once

#include "Registry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace drayko::client {

inline constexpr std::string_view kEmulationKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
inline constexpr std::string_view kEmulationValueName = "drayko.exe";
inline constexpr std::uint32_t kDefaultEmulation = 8888;
inline constexpr std::uint32_t kTrustedZone = 2;

// Emulation value for an engine version text; nullopt for an engine too old to run the page.
std::optional<std::uint32_t> EmulationValueFor(std::string_view version);

// The engine version from svcVersion, else Version; nullopt when neither is a non-empty string
// that fits the 25-unit buffer.
std::optional<std::string> ReadEngineVersion(platform::IRegistry& registry);

std::string ZoneKeyFor(std::string_view webDomain);

// Runs the browser-environment step. On a failure it calls `fail` with the message text and
// returns false (the caller shows the box and ends the process); nothing written is undone.
bool PrepareBrowserEnvironment(platform::IRegistry& registry, std::string_view webDomain,
                               const std::function<void(const std::string&)>& fail);

}  // namespace drayko::client
