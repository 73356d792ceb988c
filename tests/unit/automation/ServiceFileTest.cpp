#include "ServiceFile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace drayko::client {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ServiceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("drayko-service-" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    if (const char* home = std::getenv("HOME")) m_home = home;
    ::setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("HOME", m_home.c_str(), 1);
    fs::remove_all(m_dir);
  }
  fs::path m_dir;
  std::string m_home;
};

TEST_F(ServiceFileTest, LivesInTheSessionBusServiceFolderOfTheUser) {
  EXPECT_EQ(ServiceFilePath(), m_dir / "dbus-1/services/drayko.Application.service");
  ::setenv("XDG_DATA_HOME", "relative/share", 1);
  ::setenv("HOME", m_dir.c_str(), 1);
  // A relative XDG_DATA_HOME is ignored, so the path falls back to .local/share under HOME.
  EXPECT_EQ(ServiceFilePath(), m_dir / ".local/share/dbus-1/services/drayko.Application.service");
}

TEST_F(ServiceFileTest, ExecQuotesTheProgramAndPassesTheEmbeddingSwitch) {
  struct Case {
    const char* executable;
    const char* exec;
  } cases[] = {
      {"/opt/drayko/drayko.exe", "Exec='/opt/drayko/drayko.exe' -Embedding"},
      {"/home/a b/drayko.exe", "Exec='/home/a b/drayko.exe' -Embedding"},
      // The entry's own escaping doubles the backslash of the shell quoting.
      {"/home/it's/drayko.exe", "Exec='/home/it'\\\\''s/drayko.exe' -Embedding"},
  };
  // For it's, shell quoting gives 'it'\''s' and the entry's escaping then gives 'it'\\''s', which
  // is why the C++ literal needs four backslashes.
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceFileText(c.executable),
              std::string("[D-BUS Service]\nName=drayko.Application\n") + c.exec + "\n")
        << c.executable;
  }
}

TEST_F(ServiceFileTest, WritesOnlyWhenTheTextDiffers) {
  const fs::path file = ServiceFilePath();
  ASSERT_EQ(WriteServiceFile("/opt/drayko/drayko.exe"), FileChange::Changed);
  EXPECT_EQ(ReadFile(file), ServiceFileText("/opt/drayko/drayko.exe"));

  // Backdating by a day makes any rewrite visible, since two writes in quick succession could
  // otherwise carry the same timestamp.
  const auto past = fs::last_write_time(file) - std::chrono::hours(24);
  fs::last_write_time(file, past);
  EXPECT_EQ(WriteServiceFile("/opt/drayko/drayko.exe"), FileChange::Unchanged);
  EXPECT_EQ(fs::last_write_time(file), past);

  EXPECT_EQ(WriteServiceFile("/srv/other/drayko.exe"), FileChange::Changed);
  EXPECT_EQ(ReadFile(file), ServiceFileText("/srv/other/drayko.exe"));
  EXPECT_NE(fs::last_write_time(file), past);
}

TEST_F(ServiceFileTest, NoPerUserFileWhenTheSystemWideOneStartsTheSameProgram) {
  // As the Debian package installs it, in the second of two system folders.
  const fs::path system = m_dir / "system";
  fs::create_directories(system / "dbus-1/services");
  std::ofstream(system / "dbus-1/services/drayko.Application.service")
      << "[D-BUS Service]\nName=drayko.Application\nExec=/usr/lib/drayko/drayko.exe -Embedding\n";
  ::setenv("XDG_DATA_DIRS", ("relative:" + (m_dir / "empty").string() + ":" + system.string()).c_str(), 1);
  EXPECT_EQ(SystemServiceProgram(), "/usr/lib/drayko/drayko.exe");

  struct Case {
    const char* executable;
    bool perUserBefore;  // a per-user file this program wrote, as before the package was known
    FileChange change;
    bool perUserAfter;
  } cases[] = {
      {"/usr/lib/drayko/drayko.exe", false, FileChange::Unchanged, false},
      {"/usr/lib/drayko/drayko.exe", true, FileChange::Changed, false},
      // A per-user install beside the package registers itself, shadowing the package's.
      {"/home/a/.local/share/drayko-client/drayko.exe", false, FileChange::Changed, true},
  };
  for (const Case& c : cases) {
    fs::remove(ServiceFilePath());
    if (c.perUserBefore) {
      fs::create_directories(ServiceFilePath().parent_path());
      std::ofstream(ServiceFilePath()) << ServiceFileText(c.executable);
    }
    EXPECT_EQ(WriteServiceFile(c.executable), c.change) << c.executable;
    EXPECT_EQ(fs::exists(ServiceFilePath()), c.perUserAfter) << c.executable;
  }
}

TEST_F(ServiceFileTest, RemovalSaysWhetherThereWasAFile) {
  ASSERT_EQ(WriteServiceFile("/opt/drayko/drayko.exe"), FileChange::Changed);
  EXPECT_EQ(RemoveServiceFile(), FileChange::Changed);
  EXPECT_FALSE(fs::exists(ServiceFilePath()));
  EXPECT_EQ(RemoveServiceFile(), FileChange::Unchanged);
}

TEST_F(ServiceFileTest, AProgramPathWithALineBreakIsNotRegistered) {
  // The entry is made of lines, so a line break in the path would split Exec in two.
  EXPECT_EQ(WriteServiceFile("/opt/dr\nayko/drayko.exe"), FileChange::Failed);
  EXPECT_FALSE(fs::exists(ServiceFilePath()));
}

TEST_F(ServiceFileTest, AFolderThatCannotBeMadeIsAFailure) {
  // A file where the services folder should be.
  fs::create_directories(m_dir / "dbus-1");
  std::ofstream(m_dir / "dbus-1/services") << "not a folder";
  EXPECT_EQ(WriteServiceFile("/opt/drayko/drayko.exe"), FileChange::Failed);
}

}  // namespace
}  // namespace drayko::client
