// A small registry: hives of keys with typed values, kept per hive in a file of the per-user
// configuration folder. Key and value names compare case-insensitively, as on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace drayko::platform {

enum class Hive { LocalMachine, CurrentUser };
enum class ValueType { String, ExpandString, Dword };

struct RegistryValue {
  ValueType type = ValueType::String;
  std::string text;      // String and ExpandString
  std::uint32_t dword = 0;
};

// What the start-up code needs of a registry; tests hand in their own.
class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // True when the key exists and can be read ("open for reading").
  virtual bool OpenKey(Hive hive, std::string_view key) = 0;
  // Creates the key when absent; true when it exists afterwards.
  virtual bool CreateKey(Hive hive, std::string_view key) = 0;
  virtual std::optional<RegistryValue> ReadValue(Hive hive, std::string_view key,
                                                 std::string_view name) = 0;
  virtual bool WriteDword(Hive hive, std::string_view key, std::string_view name,
                          std::uint32_t data) = 0;
};

// The registry kept in files "<folder>/HKLM.json" and "<folder>/HKCU.json".
// When the machine hive has no file, it is the installed machine as this layer sees it: the
// browser-engine key reports `engineVersion` (the web engine's own version). An unreadable or
// corrupt hive file reads as an empty hive; a write never leaves a half-written file behind.
class FileRegistry final : public IRegistry {
 public:
  FileRegistry(std::filesystem::path folder, std::string engineVersion);

  // $DRAYKO_REGISTRY_DIR when set (tests), else <user config dir>/registry.
  static std::filesystem::path DefaultFolder();

  bool OpenKey(Hive hive, std::string_view key) override;
  bool CreateKey(Hive hive, std::string_view key) override;
  std::optional<RegistryValue> ReadValue(Hive hive, std::string_view key,
                                         std::string_view name) override;
  bool WriteDword(Hive hive, std::string_view key, std::string_view name,
                  std::uint32_t data) override;

 private:
  std::filesystem::path HivePath(Hive hive) const;
  // The hive's content; nullopt when its file exists but cannot be read.
  std::optional<nlohmann::json> Load(Hive hive) const;

  std::filesystem::path m_folder;
  std::string m_engineVersion;
};

inline constexpr std::string_view kEngineKey = "Software\\Microsoft\\Internet Explorer";

}  // namespace drayko::platform
