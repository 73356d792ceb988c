/*
 * Checks FileRegistry, which keeps each hive as a JSON file in the folder it is given. The tests
 * cover names compared without case, values read back by a second instance, and hive files that
 * are missing, damaged or mistyped.
 */
#include "Registry.h"
#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using drayko::platform::FileRegistry;
using drayko::platform::Hive;
using drayko::platform::kEngineKey;
using drayko::platform::ValueType;

TEST(RegistryTest, MachineWithoutHiveFileReportsTheEngineVersion) {
  TempDir dir;
  // With no HKLM.json in the folder, the engine key is answered from the version passed here.
  FileRegistry registry(dir.path(), "2.50.6");
  EXPECT_TRUE(registry.OpenKey(Hive::LocalMachine, "software\\MICROSOFT\\internet explorer"));
  const auto version = registry.ReadValue(Hive::LocalMachine, kEngineKey, "SVCVERSION");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->type, ValueType::String);
  EXPECT_EQ(version->text, "2.50.6");
  EXPECT_FALSE(registry.OpenKey(Hive::CurrentUser, "Software\\Nothing"));
}

TEST(RegistryTest, WrittenValuesSurviveAnotherInstanceAndKeepTheirType) {
  TempDir dir;
  {
    FileRegistry registry(dir.path(), "x");
    EXPECT_FALSE(registry.WriteDword(Hive::CurrentUser, "Software\\A", "v", 1));  // key first
    ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software\\A"));
    ASSERT_TRUE(registry.WriteDword(Hive::CurrentUser, "Software\\A", "drayko.exe", 11001));
    // The other spelling addresses the same value, so 9999 replaces 11001 instead of adding a
    // second entry.
    ASSERT_TRUE(registry.WriteDword(Hive::CurrentUser, "software\\a", "DRAYKO.EXE", 9999));
  }
  // The first instance is gone by now, so the value can only come from disk.
  FileRegistry again(dir.path(), "x");
  const auto value = again.ReadValue(Hive::CurrentUser, "Software\\A", "drayko.exe");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, ValueType::Dword);
  EXPECT_EQ(value->dword, 9999u);
}

TEST(RegistryTest, CorruptHiveReadsAsEmptyAndUnwritableFolderFailsCreate) {
  TempDir dir;
  std::ofstream(dir.path() / "HKLM.json") << "{ not json";
  FileRegistry registry(dir.path(), "2.50.6");
  // A damaged hive file does not bring back the built-in engine version; that appears only when
  // the file is absent.
  EXPECT_FALSE(registry.OpenKey(Hive::LocalMachine, kEngineKey));
  EXPECT_FALSE(registry.ReadValue(Hive::LocalMachine, kEngineKey, "Version"));

  std::ofstream(dir.path() / "plain-file") << "x";
  // A path below a regular file cannot be created even by root, so this does not depend on who
  // runs the tests.
  FileRegistry blocked(dir.path() / "plain-file" / "registry", "2.50.6");
  EXPECT_FALSE(blocked.CreateKey(Hive::CurrentUser, "Software\\A"));
}

TEST(RegistryTest, HiveFileGivesStringTypesAndRejectsMistypedData) {
  TempDir dir;
  // In the raw string, each double backslash is JSON's escape for a single one.
  std::ofstream(dir.path() / "HKLM.json") << R"({"keys": {"Software\\Microsoft\\Internet Explorer": {
      "svcVersion": {"type": "expand_sz", "data": "11.0.9600.18426"},
      "Version": {"type": "dword", "data": "9.0"}}}})";
  FileRegistry registry(dir.path(), "ignored");
  const auto svc = registry.ReadValue(Hive::LocalMachine, kEngineKey, "svcVersion");
  ASSERT_TRUE(svc);
  EXPECT_EQ(svc->type, ValueType::ExpandString);
  EXPECT_FALSE(registry.ReadValue(Hive::LocalMachine, kEngineKey, "Version"));
}

}  // namespace
