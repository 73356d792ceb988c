#include "BrowserEnvironment.h"

#include "IniFile.h"

namespace drayko::client {

using platform::Hive;
using platform::kEngineKey;
using platform::ValueType;

std::optional<std::uint32_t> EmulationValueFor(std::string_view version) {
  const std::string_view head = version.substr(0, 2);
  if (head == "6." || head == "7.") return std::nullopt;
  if (head == "8.") return 8888;
  if (head == "9.") return 9999;
  if (head == "10") return 10001;
  if (head == "11") return 11001;
  return kDefaultEmulation;
}

std::optional<std::string> ReadEngineVersion(platform::IRegistry& registry) {
  // The version is read into 25 UTF-16 units with the terminator: a longer text does not fit.
  constexpr std::size_t kBufferUnits = 25;
  for (const std::string_view name : {"svcVersion", "Version"}) {
    const auto value = registry.ReadValue(Hive::LocalMachine, kEngineKey, name);
    if (!value || (value->type != ValueType::String && value->type != ValueType::ExpandString)) {
      continue;
    }
    if (value->text.empty() ||
        ini::CutToUtf16Units(value->text, kBufferUnits - 1) != value->text) {
      continue;
    }
    return value->text;
  }
  return std::nullopt;
}

std::string ZoneKeyFor(std::string_view webDomain) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\" +
         std::string(webDomain) + "\\www";
}

bool PrepareBrowserEnvironment(platform::IRegistry& registry, std::string_view webDomain,
                               const std::function<void(const std::string&)>& fail) {
  if (!registry.OpenKey(Hive::LocalMachine, kEngineKey)) {
    fail("未安装ie!");
    return false;
  }
  std::uint32_t emulation = kDefaultEmulation;
  if (const auto version = ReadEngineVersion(registry)) {
    const auto chosen = EmulationValueFor(*version);
    if (!chosen) {
      fail("必须安装ie 8及以上版本!");
      return false;
    }
    emulation = *chosen;
  }

  if (!registry.CreateKey(Hive::CurrentUser, kEmulationKey)) {
    fail("打开注册表失败!");
    return false;
  }
  if (!registry.ReadValue(Hive::CurrentUser, kEmulationKey, kEmulationValueName) &&
      !registry.WriteDword(Hive::CurrentUser, kEmulationKey, kEmulationValueName, emulation)) {
    fail("写注册表失败!");
    return false;
  }

  const std::string zoneKey = ZoneKeyFor(webDomain);
  if (registry.CreateKey(Hive::CurrentUser, zoneKey) &&
      !registry.WriteDword(Hive::CurrentUser, zoneKey, "http", kTrustedZone)) {
    fail("写注册表失败!");
    return false;
  }
  return true;
}

}  // namespace drayko::client
