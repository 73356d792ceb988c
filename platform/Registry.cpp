/*
 * Stores registry keys and values as JSON, one file per hive. Each operation loads the whole hive
 * anew and searches it by lower-cased name; a change edits that copy in memory and writes the
 * whole hive back through a temporary file. Nothing is cached between calls, so an edit counts
 * only once SaveHive has succeeded. A machine hive without a file is made up in memory and reaches
 * the disk with the first successful change.
 */
#include "Registry.h"

#include "Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace drayko::platform {
namespace {

using nlohmann::json;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// A hive file: {"keys": {"<key path>": {"<value name>": {"type": "sz"|"expand_sz"|"dword",
// "data": ...}}}}. Lookups go through lower-cased names; stored names keep their spelling.
// nullopt when the file cannot be read; a corrupt file reads as an empty hive.
std::optional<json> LoadHive(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions turned off, a syntax error yields a discarded value, which the next test
  // catches together with a wrong top-level shape.
  json hive = json::parse(in, nullptr, false);
  if (hive.is_discarded() || !hive.is_object() || !hive.contains("keys") ||
      !hive["keys"].is_object()) {
    return json{{"keys", json::object()}};
  }
  return hive;
}

// Returns a pointer into the given object, so writing through it changes the loaded hive; it must
// not outlive that hive. The scan is linear because the object is ordered by the stored spelling.
// A value that is not an object counts as holding nothing.
json* FindNoCase(json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const std::string wanted = Lower(name);
  for (auto& [stored, value] : object.items()) {
    if (Lower(stored) == wanted) return &value;
  }
  return nullptr;
}

bool SaveHive(const std::filesystem::path& path, const json& hive) {
  std::error_code error;
  // The error code decides, not the return value, which is also false when the folder exists
  // already.
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return false;
  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces the old hive in one step.
  std::string temp = path.string() + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  const std::string text = hive.dump(2) + "\n";
  // A short write counts as failure. The fsync comes before the rename so that the new name does
  // not point to data still missing from the disk.
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  close(fd);
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

std::optional<RegistryValue> ToValue(const json& entry) {
  if (!entry.is_object() || !entry.contains("type") || !entry.contains("data")) return std::nullopt;
  const json& type = entry["type"];
  const json& data = entry["data"];
  // Non-negative integers parse as unsigned, so -1, 1.5 and "5" are refused; 4294967295 still
  // fits, 4294967296 does not.
  if (type == "dword" && data.is_number_unsigned() && data.get<std::uint64_t>() <= UINT32_MAX) {
    return RegistryValue{ValueType::Dword, {}, data.get<std::uint32_t>()};
  }
  if ((type == "sz" || type == "expand_sz") && data.is_string()) {
    return RegistryValue{type == "sz" ? ValueType::String : ValueType::ExpandString,
                         data.get<std::string>(), 0};
  }
  return std::nullopt;
}

}  // namespace

FileRegistry::FileRegistry(std::filesystem::path folder, std::string engineVersion)
    : m_folder(std::move(folder)), m_engineVersion(std::move(engineVersion)) {}

std::filesystem::path FileRegistry::DefaultFolder() {
  // A variable set to nothing counts as unset.
  if (const char* dir = std::getenv("DRAYKO_REGISTRY_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  return UserConfigDir() / "registry";
}

std::filesystem::path FileRegistry::HivePath(Hive hive) const {
  return m_folder / (hive == Hive::LocalMachine ? "HKLM.json" : "HKCU.json");
}

namespace {

// The machine as installed when no machine hive file has been written: the engine key holds
// the web engine's version under both of its names.
json InstalledMachine(const std::string& engineVersion) {
  json values = {{"svcVersion", {{"type", "sz"}, {"data", engineVersion}}},
                 {"Version", {{"type", "sz"}, {"data", engineVersion}}}};
  return json{{"keys", {{std::string(kEngineKey), values}}}};
}

}  // namespace

std::optional<nlohmann::json> FileRegistry::Load(Hive hive) const {
  const auto path = HivePath(hive);
  std::error_code error;
  // Defaults apply only when the file is known to be absent. If the check itself fails, LoadHive
  // tries the file and reports nullopt, so a change is refused rather than written over content
  // that could not be read.
  if (!std::filesystem::exists(path, error) && !error) {
    return hive == Hive::LocalMachine ? InstalledMachine(m_engineVersion)
                                      : json{{"keys", json::object()}};
  }
  return LoadHive(path);
}

bool FileRegistry::OpenKey(Hive hive, std::string_view key) {
  auto loaded = Load(hive);
  return loaded && FindNoCase((*loaded)["keys"], key) != nullptr;
}

bool FileRegistry::CreateKey(Hive hive, std::string_view key) {
  auto loaded = Load(hive);
  if (!loaded) return false;
  // An existing key returns without touching the file, and keeps its first spelling: after
  // "Software\\Abc", creating "software\\abc" adds nothing.
  if (FindNoCase((*loaded)["keys"], key) != nullptr) return true;
  (*loaded)["keys"][std::string(key)] = json::object();
  return SaveHive(HivePath(hive), *loaded);
}

std::optional<RegistryValue> FileRegistry::ReadValue(Hive hive, std::string_view key,
                                                     std::string_view name) {
  auto loaded = Load(hive);
  if (!loaded) return std::nullopt;
  json* values = FindNoCase((*loaded)["keys"], key);
  if (values == nullptr) return std::nullopt;
  json* entry = FindNoCase(*values, name);
  return entry != nullptr ? ToValue(*entry) : std::nullopt;
}

bool FileRegistry::WriteDword(Hive hive, std::string_view key, std::string_view name,
                              std::uint32_t data) {
  auto loaded = Load(hive);
  if (!loaded) return false;
  json* values = FindNoCase((*loaded)["keys"], key);
  if (values == nullptr) return false;  // as on Windows: a value needs an open key
  json entry = {{"type", "dword"}, {"data", data}};
  // Overwriting replaces type and data together, so a former string becomes a dword, while the
  // name keeps its stored spelling.
  if (json* existing = FindNoCase(*values, name)) {
    *existing = entry;
  } else {
    (*values)[std::string(name)] = entry;
  }
  return SaveHive(HivePath(hive), *loaded);
}

}  // namespace drayko::platform
