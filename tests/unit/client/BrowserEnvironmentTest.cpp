/*
 * Runs PrepareBrowserEnvironment against an in-memory registry and checks what it writes, what it
 * reports and where it stops. Each test seeds the engine key under LocalMachine, calls Prepare,
 * and then looks at the returned messages and at the values under CurrentUser. The engine check
 * comes first, then the emulation value, then the zone value, and a later failure does not undo an
 * earlier write.
 */
#include "BrowserEnvironment.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

using drayko::client::kEmulationKey;
using drayko::client::PrepareBrowserEnvironment;
using drayko::client::ZoneKeyFor;
using drayko::platform::Hive;
using drayko::platform::kEngineKey;
using drayko::platform::RegistryValue;
using drayko::platform::ValueType;

// An in-memory registry whose keys can be made to fail.
class FakeRegistry : public drayko::platform::IRegistry {
 public:
  using Key = std::pair<Hive, std::string>;
  // Unlike FileRegistry, this map compares key and value names with case, so tests must spell them
  // just as the code under test does.
  std::map<Key, std::map<std::string, RegistryValue>> keys;
  std::set<std::string> failCreate;
  std::set<std::string> failWrite;

  bool OpenKey(Hive hive, std::string_view key) override { return keys.count({hive, std::string(key)}) > 0; }
  bool CreateKey(Hive hive, std::string_view key) override {
    if (failCreate.count(std::string(key))) return false;
    // Indexing adds an empty key when there is none and leaves the values of an existing one
    // alone.
    keys[{hive, std::string(key)}];
    return true;
  }
  std::optional<RegistryValue> ReadValue(Hive hive, std::string_view key, std::string_view name) override {
    const auto found = keys.find({hive, std::string(key)});
    if (found == keys.end()) return std::nullopt;
    const auto value = found->second.find(std::string(name));
    return value == found->second.end() ? std::nullopt : std::optional(value->second);
  }
  bool WriteDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t data) override {
    if (failWrite.count(std::string(key))) return false;
    // Creates the key if needed, which lets a test seed a value without calling CreateKey first.
    keys[{hive, std::string(key)}][std::string(name)] = {ValueType::Dword, {}, data};
    return true;
  }

  // Replaces the whole key. An empty map still makes the key exist, which is how an engine without
  // a readable version differs from no engine at all.
  void SetEngine(std::map<std::string, RegistryValue> values) { keys[{Hive::LocalMachine, std::string(kEngineKey)}] = std::move(values); }
  std::optional<std::uint32_t> Dword(std::string_view key, std::string_view name) {
    const auto value = ReadValue(Hive::CurrentUser, key, name);
    return value ? std::optional(value->dword) : std::nullopt;
  }
};

RegistryValue Text(std::string text, ValueType type = ValueType::String) { return {type, std::move(text), 0}; }

struct Outcome {
  bool ok;
  std::vector<std::string> messages;
};

// The callback appends to run by reference, so messages keep the order in which they were
// reported.
Outcome Prepare(FakeRegistry& registry) {
  Outcome run{};
  run.ok = PrepareBrowserEnvironment(registry, "example.cn", [&](const std::string& text) { run.messages.push_back(text); });
  return run;
}

TEST(BrowserEnvironmentTest, EmulationValueFollowsTheEngineVersion) {
  struct Case {
    std::map<std::string, RegistryValue> engine;
    std::uint32_t expected;
  };
  // The major version picks the value: 11 gives 11001, 10 gives 10001, 9 gives 9999, and 8 or no
  // usable version gives 8888. svcVersion wins over Version, so the first case yields 11001
  // although Version starts with 9. The overlong text has 29 characters and no Version to fall
  // back on, hence 8888.
  const std::vector<Case> cases = {
      {{{"svcVersion", Text("11.0.9600.18426")}, {"Version", Text("9.11.9600.18426")}}, 11001},
      {{{"Version", Text("9.0.8112.16421")}}, 9999},
      {{{"Version", Text("8.0.6001.18702")}}, 8888},
      {{{"svcVersion", Text("10.0.9200.16384", ValueType::ExpandString)}}, 10001},
      {{{"Version", Text("5.0.1")}}, 8888},
      {{{"svcVersion", Text("2.50.6")}}, 8888},
      {{{"svcVersion", Text("")}, {"Version", Text("9.0")}}, 9999},                   // empty counts as unreadable
      {{{"svcVersion", {ValueType::Dword, {}, 11}}, {"Version", Text("10.0")}}, 10001},  // not a string
      {{{"svcVersion", Text("11.0.9600.18426.1234567890123")}}, 8888},                 // does not fit 25 units
      {{}, 8888},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    registry.SetEngine(c.engine);
    const Outcome run = Prepare(registry);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(registry.Dword(kEmulationKey, "drayko.exe"), c.expected);
  }
}

TEST(BrowserEnvironmentTest, OldEnginesAndAMissingEngineAreRefused) {
  // Only majors 6 and 7 are tried here; 5.0.1 and 2.50.6 are accepted with 8888 in the table
  // above.
  for (const char* version : {"6.0.2900", "7.0.5730"}) {
    FakeRegistry registry;
    registry.SetEngine({{"Version", Text(version)}});
    const Outcome run = Prepare(registry);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.messages, std::vector<std::string>{"必须安装ie 8及以上版本!"});
    // The refusal must come before the emulation key is created.
    EXPECT_FALSE(registry.OpenKey(Hive::CurrentUser, kEmulationKey));
  }
  FakeRegistry none;
  EXPECT_EQ(Prepare(none).messages, std::vector<std::string>{"未安装ie!"});
}

TEST(BrowserEnvironmentTest, ExistingEmulationValueStaysAndZoneIsRewrittenEveryStart) {
  FakeRegistry registry;
  registry.SetEngine({{"svcVersion", Text("11.0.9600.18426")}});
  // Engine 11 would give 11001, so finding 8888 afterwards proves the stored value was left alone.
  registry.WriteDword(Hive::CurrentUser, kEmulationKey, "drayko.exe", 8888);
  registry.WriteDword(Hive::CurrentUser, ZoneKeyFor("example.cn"), "http", 4);
  EXPECT_TRUE(Prepare(registry).ok);
  EXPECT_EQ(registry.Dword(kEmulationKey, "drayko.exe"), 8888u);
  EXPECT_EQ(registry.Dword(ZoneKeyFor("example.cn"), "http"), 2u);
  EXPECT_EQ(ZoneKeyFor("example.cn"),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\example.cn\\www");
}

TEST(BrowserEnvironmentTest, RegistryFailuresStopWithTheirMessagesAndKeepEarlierWrites) {
  FakeRegistry openFails;
  // An empty engine key passes the version check with 8888, so the run gets as far as the failure
  // being tested.
  openFails.SetEngine({});
  openFails.failCreate.insert(std::string(kEmulationKey));
  EXPECT_EQ(Prepare(openFails).messages, std::vector<std::string>{"打开注册表失败!"});

  FakeRegistry emulationWriteFails;
  emulationWriteFails.SetEngine({});
  emulationWriteFails.failWrite.insert(std::string(kEmulationKey));
  EXPECT_EQ(Prepare(emulationWriteFails).messages, std::vector<std::string>{"写注册表失败!"});

  FakeRegistry zoneWriteFails;
  zoneWriteFails.SetEngine({});
  zoneWriteFails.failWrite.insert(ZoneKeyFor("example.cn"));
  const Outcome run = Prepare(zoneWriteFails);
  EXPECT_EQ(run.messages, std::vector<std::string>{"写注册表失败!"});
  // The emulation value was written before the zone write failed and stays in place.
  EXPECT_EQ(zoneWriteFails.Dword(kEmulationKey, "drayko.exe"), 8888u);

  FakeRegistry zoneKeyFails;  // a zone key that cannot be created is skipped silently
  zoneKeyFails.SetEngine({});
  zoneKeyFails.failCreate.insert(ZoneKeyFor("example.cn"));
  EXPECT_TRUE(Prepare(zoneKeyFails).ok);
}

}  // namespace
