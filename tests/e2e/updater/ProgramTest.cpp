// update.exe itself, under X, against a loopback server at the build's version-file address.
#include "E2eSupport.h"
#include "Http.h"
#include "IniFile.h"
#include "InstallSwap.h"

#include <fstream>

#include <sched.h>
#include <sys/mount.h>

namespace drayko::test {
namespace {

class UpdaterProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (xvfb-run)";
    const auto url = platform::ParseUrl(DRAYKO_UPDATE_URL);
    ASSERT_TRUE(url);
    m_url = *url;
    const char* home = std::getenv("HOME");
    m_oldHome = home != nullptr ? home : "";
    // Changed in the test process itself, because Child hands its own environment on to the
    // programs it spawns.
    setenv("HOME", m_home.Path().c_str(), 1);
    // A cache folder set in the caller's environment would take the place of $HOME/.cache, where
    // Copy() looks.
    unsetenv("XDG_CACHE_HOME");

    std::filesystem::copy_file(DRAYKO_UPDATE_EXE, Updater());
    // The updater takes the publisher it trusts from its own signature, so it needs one before any
    // served version file can be accepted.
    TestPki::Get().Sign(Updater(), "publisher");
    std::filesystem::copy_file(DRAYKO_STANDIN_CLIENT, Folder() / "drayko.exe");
    m_oldClient = ReadFile(Folder() / "drayko.exe");
    m_newClient = m_serverRoot.Path() / "newclient";
    std::filesystem::copy_file(DRAYKO_STANDIN_CLIENT, m_newClient);
  }

  void TearDown() override {
    EndStartedClients();
    unsetenv("DRAYKO_TEST_SWAP_PAUSE");
    setenv("HOME", m_oldHome.c_str(), 1);
  }

  // Clients the updater started are ours to end: only stand-ins running from our folder (the
  // path of a replaced file reads as that of the file now in its place).
  void EndStartedClients() {
    for (const int pid : RunningClients()) {
      kill(pid, SIGKILL);
      WaitFor([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid) + "/exe"); });
    }
  }
  std::vector<int> RunningClients() const {
    std::vector<int> running;
    std::istringstream log(ReadFile(Folder() / "client.log"));
    for (std::string word, pid, exe; log >> word >> pid >> exe;) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink("/proc/" + pid + "/exe", error);
      if (!error && target.parent_path() == Folder()) running.push_back(std::stoi(pid));
    }
    return running;
  }

  std::filesystem::path Folder() const { return m_install.Path(); }
  std::filesystem::path Updater() const { return Folder() / "update.exe"; }
  std::filesystem::path Copy() const { return m_home.Path() / ".cache" / "drayko" / "update.ini"; }
  std::string RecordedVersion() const {
    return ini::GetProfileString(m_home.Path() / ".draykodataconfig", "drayko", "VERSION", "<none>",
                                 128);
  }
  // Each start ends its log line with one line break, so counting those counts starts, whether the
  // test or the updater made them.
  std::size_t ClientStarts() const {
    const std::string log = ReadFile(Folder() / "client.log");
    return std::size_t(std::count(log.begin(), log.end(), '\n'));
  }

  void Serve(const std::string& path, const std::string& content) {
    // The leading slash has to go: joining a folder with an absolute path yields the absolute path
    // alone. "/update/drayko.exe" thus lands in update/drayko.exe under the server root.
    WriteFile(m_serverRoot.Path() / path.substr(1), content);
  }
  void ServeVersionFile(const std::string& content) { Serve(m_url.object, content); }
  // The new client, signed by `signer` ("" leaves it unsigned).
  void ServeClient(const std::string& signer) {
    std::filesystem::copy_file(DRAYKO_STANDIN_CLIENT, m_newClient,
                               std::filesystem::copy_options::overwrite_existing);
    if (!signer.empty()) TestPki::Get().Sign(m_newClient, signer);
    Serve("/update/drayko.exe", ReadFile(m_newClient));
  }
  // Publishes what is served, as the build's signing step does (the SHA-256 of each listed file
  // in the version file and its signature beside it), and serves it.
  void StartServer() {
    // Signing records the hashes of the listed files, so the version file and the client must be
    // in place before this call. What is changed afterwards no longer matches.
    TestPki::Get().SignVersionFile(m_serverRoot.Path() / m_url.object.substr(1), "publisher");
    m_server = std::make_unique<UpdateServer>(m_serverRoot.Path(), m_url.host, m_url.port);
  }

  std::string WaitForDialog(Child& updater) {
    std::string window;
    WaitFor([&] {
      const auto windows = VisibleWindows("^Update$");
      if (!windows.empty()) window = windows.front();
      return !window.empty() || !updater.Running();
    });
    return window;
  }
  // The message box the dialog opened over itself, or "" when none came.
  std::string WaitForMessageBox(const std::string& dialog) {
    std::string box;
    WaitFor([&] {
      for (const std::string& id : VisibleWindows("^update$")) {
        if (id != dialog) box = id;
      }
      return !box.empty();
    });
    return box;
  }
  // Presses the default button until the updater has ended: the first press runs the action
  // the button offers, presses during an action are dropped, and "完成(&O)" ends the program.
  bool PressReturnUntilEnd(Child& updater, const std::string& window) {
    return WaitFor([&] {
      if (!updater.Running()) return true;
      PressReturn(window);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return !updater.Running();
    }, std::chrono::seconds(60));
  }

  std::optional<std::string> Installed(const std::string& name) const {
    if (!std::filesystem::exists(Folder() / name)) return std::nullopt;
    return ReadFile(Folder() / name);
  }

  TempDir m_home;
  TempDir m_install;
  TempDir m_serverRoot;
  platform::ParsedUrl m_url;
  std::string m_oldHome;
  std::string m_oldClient;
  std::filesystem::path m_newClient;
  // Declared after m_serverRoot, so it is destroyed first and the server stops before its folder
  // goes away.
  std::unique_ptr<UpdateServer> m_server;
};

TEST_F(UpdaterProgram, NothingNewerEndsWithoutAWindowAndRemovesTheCopy) {
  ServeVersionFile("[drayko]\nVERSION=1.0\nFILE1=/update/drayko.exe\n");
  ServeClient("publisher");
  StartServer();
  Child updater(Updater(), Folder());
  bool windowSeen = false;
  ASSERT_TRUE(WaitFor([&] {
    // Remembers a window seen in any poll, even if it has closed again by the time the updater
    // ends.
    windowSeen = windowSeen || !VisibleWindows("^Update$").empty();
    return !updater.Running();
  }));
  EXPECT_FALSE(windowSeen);
  // Reading the status is valid here because the wait above succeeded only once Running() had
  // stored it.
  ASSERT_TRUE(WIFEXITED(*updater.Status()));
  EXPECT_EQ(WEXITSTATUS(*updater.Status()), 0);
  EXPECT_EQ(m_server->Requests(1).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Copy()));
  // The test never creates this folder, so its presence shows that the updater did get as far as
  // its cache.
  EXPECT_TRUE(std::filesystem::exists(Copy().parent_path()));
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), m_oldClient);
  EXPECT_EQ(RecordedVersion(), "<none>");
}

TEST_F(UpdaterProgram, UpdateReplacesTheClientRecordsTheVersionAndStartsIt) {
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  ServeClient("publisher");
  StartServer();
  Child updater(Updater(), Folder());
  const std::string window = WaitForDialog(updater);
  ASSERT_FALSE(window.empty()) << "no dialog";
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-newer.png");
  EXPECT_TRUE(std::filesystem::exists(Copy()));

  PressReturn(window);
  // The version and the log line come from two different processes, so both are awaited. The
  // updater itself stays open until its button is pressed again.
  ASSERT_TRUE(WaitFor([&] { return RecordedVersion() == "1.1" && ClientStarts() == 1; }));
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-done.png");
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), ReadFile(m_newClient));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "drayko.exe.upg"));
  EXPECT_FALSE(std::filesystem::exists(Copy()));
  EXPECT_NE(ReadFile(Folder() / "client.log").find(" " + (Folder() / "drayko.exe").string()),
            std::string::npos);
  ASSERT_TRUE(PressReturnUntilEnd(updater, window));
  EXPECT_EQ(WEXITSTATUS(*updater.Status()), 0);
}

TEST_F(UpdaterProgram, ARunningClientIsFoundAndEndedAfterOk) {
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  ServeClient("publisher");
  StartServer();
  Child client(Folder() / "drayko.exe", Folder());
  ASSERT_TRUE(WaitFor([&] { return ClientStarts() == 1; }));
  Child updater(Updater(), Folder());
  const std::string window = WaitForDialog(updater);
  ASSERT_FALSE(window.empty()) << "no dialog";

  PressReturn(window);
  const std::string box = WaitForMessageBox(window);
  ASSERT_FALSE(box.empty()) << "no message box";
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-client-running.png");
  EXPECT_TRUE(client.Running()) << "ended before the user agreed";

  PressReturn(box);
  ASSERT_TRUE(WaitFor([&] { return !client.Running(); }));
  ASSERT_TRUE(WIFSIGNALED(*client.Status()));
  EXPECT_EQ(WTERMSIG(*client.Status()), SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return RecordedVersion() == "1.1" && ClientStarts() == 2; }));
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), ReadFile(m_newClient));
  ASSERT_TRUE(PressReturnUntilEnd(updater, window));
}

TEST_F(UpdaterProgram, TheButtonsAnswerTheirMnemonicsAndEscapeCancels) {
  // No FILE1 is listed, so the update has no client to fetch and the recorded version is the sign
  // that it ran.
  ServeVersionFile("[drayko]\nVERSION=1.1\n");
  StartServer();
  {
    Child updater(Updater(), Folder());
    const std::string window = WaitForDialog(updater);
    ASSERT_FALSE(window.empty()) << "no dialog";
    PressKey(window, "Escape");
    ASSERT_TRUE(WaitFor([&] { return !updater.Running(); }));
    // With nothing recorded after the cancel, the second updater below is offered 1.1 again.
    EXPECT_EQ(RecordedVersion(), "<none>");
  }
  {
    Child updater(Updater(), Folder());
    const std::string window = WaitForDialog(updater);
    ASSERT_FALSE(window.empty()) << "no dialog";
    PressKey(window, "alt+u");
    ASSERT_TRUE(WaitFor([&] { return RecordedVersion() == "1.1"; }));
    PressKey(window, "alt+c");
    ASSERT_TRUE(WaitFor([&] { return !updater.Running(); }));
  }
}

TEST_F(UpdaterProgram, AClientNotSignedByOurPublisherStopsTheUpdate) {
  // StartServer signs the version file as the publisher in every round and with the served
  // client's own hash, so the client's signature is the only thing wrong.
  for (const std::string signer : {"second", "impostor", ""}) {
    SCOPED_TRACE("signed by [" + signer + "]");
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
    ServeClient(signer);
    StartServer();
    Child updater(Updater(), Folder());
    const std::string window = WaitForDialog(updater);
    ASSERT_FALSE(window.empty()) << "no dialog";
    ASSERT_TRUE(PressReturnUntilEnd(updater, window));
    EXPECT_EQ(RecordedVersion(), "<none>");
    EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), m_oldClient);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "drayko.exe.upg"));
    // Unlike after a successful update, the cached version file stays.
    EXPECT_TRUE(std::filesystem::exists(Copy()));
    EXPECT_EQ(ClientStarts(), 0u);
    // Frees the address for the next round's server.
    m_server.reset();
  }
}

TEST_F(UpdaterProgram, AForgedVersionFileOrASubstitutedProgramInstallsNothing) {
  for (const bool forged : {true, false}) {
    SCOPED_TRACE(forged ? "version file changed after signing" : "another signed program served");
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
    ServeClient("publisher");
    StartServer();
    if (forged) {
      const auto versionFile = m_serverRoot.Path() / m_url.object.substr(1);
      std::string content = ReadFile(versionFile);
      // Turns VERSION=1.1 into VERSION=9e99, which is newer whether compared as a number or as
      // text, so the missing offer comes from the broken signature and not from the version.
      WriteFile(versionFile, content.replace(content.find("1.1"), 3, "9e99"));
    } else {
      // The publisher's own updater, served under the client's name.
      Serve("/update/drayko.exe", ReadFile(Updater()));
    }
    Child updater(Updater(), Folder());
    // A forged version file is refused before any dialog appears; a substituted program comes to
    // light only once the update has been started from the dialog.
    if (forged) {
      bool windowSeen = false;
      ASSERT_TRUE(WaitFor([&] {
        windowSeen = windowSeen || !VisibleWindows("^Update$").empty();
        return !updater.Running();
      }));
      EXPECT_FALSE(windowSeen);
      EXPECT_FALSE(std::filesystem::exists(Copy()));
    } else {
      const std::string window = WaitForDialog(updater);
      ASSERT_FALSE(window.empty()) << "no dialog";
      ASSERT_TRUE(PressReturnUntilEnd(updater, window));
    }
    EXPECT_EQ(RecordedVersion(), "<none>");
    EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), m_oldClient);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "drayko.exe.upg"));
    EXPECT_EQ(ClientStarts(), 0u);
    m_server.reset();
  }
}

// Unsigned, the updater has no publisher to trust: no version file is signed by it, so nothing
// is offered.
TEST_F(UpdaterProgram, AnUnsignedUpdaterOffersNothing) {
  // Replaces the signed copy from SetUp; everything served below is valid, so only the updater's
  // own missing signature can stop the offer.
  std::filesystem::copy_file(DRAYKO_UPDATE_EXE, Updater(),
                             std::filesystem::copy_options::overwrite_existing);
  RemoveSignature(Updater());
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  ServeClient("publisher");
  StartServer();
  Child updater(Updater(), Folder());
  bool windowSeen = false;
  ASSERT_TRUE(WaitFor([&] {
    windowSeen = windowSeen || !VisibleWindows("^Update$").empty();
    return !updater.Running();
  }));
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(RecordedVersion(), "<none>");
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), m_oldClient);
}

TEST_F(UpdaterProgram, AServerThatDoesNotAnswerLeavesTheButtonForANewCheck) {
  Child updater(Updater(), Folder());
  const std::string window = WaitForDialog(updater);
  ASSERT_FALSE(window.empty()) << "the failed check must show the dialog";
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-no-server.png");
  EXPECT_FALSE(std::filesystem::exists(Copy()));

  // The server comes up; the same button checks again, then updates, then ends.
  ServeVersionFile("[drayko]\nVERSION=1.2\n");
  StartServer();
  ASSERT_TRUE(PressReturnUntilEnd(updater, window));
  EXPECT_EQ(RecordedVersion(), "1.2");
  EXPECT_EQ(m_server->Requests(1).front().path, m_url.object);
}

// Stopped by the kernel (SIGSTOP): the state letter in /proc/<pid>/stat.
bool IsStopped(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// update.exe killed with SIGKILL after each step of the swap, then the next start (update.exe
// or the client, in turn): the folder holds the old version whole up to the new client's
// report, the new version whole after it, and the version recorded matches.
TEST_F(UpdaterProgram, KilledAtAnyStepOfTheSwapTheNextStartLeavesOneWholeVersion) {
  ServeClient("publisher");
  Serve("/update/readme.txt", "new readme");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\nFILE2=/update/readme.txt\n");
  StartServer();
  const std::string newClient = ReadFile(m_newClient);
  const std::vector<std::string> steps = {"staged", "journal", "kept drayko.exe",
                                          "placed drayko.exe", "placed readme.txt", "swapped",
                                          "confirmed", "recorded"};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    const bool byClient = i % 2 == 1;
    SCOPED_TRACE("killed after " + step + (byClient ? ", then the client" : ", then update.exe"));
    const bool confirmed = step == "confirmed" || step == "recorded";
    EndStartedClients();
    std::filesystem::remove(Folder() / "client.log");
    std::filesystem::remove(m_home.Path() / ".draykodataconfig");
    std::filesystem::remove(Folder() / "readme.txt");
    WriteFile(Folder() / "drayko.exe", m_oldClient);

    setenv("DRAYKO_TEST_SWAP_PAUSE", step.c_str(), 1);
    {
      Child updater(Updater(), Folder());
      unsetenv("DRAYKO_TEST_SWAP_PAUSE");
      const std::string window = WaitForDialog(updater);
      ASSERT_FALSE(window.empty()) << "no dialog";
      PressReturn(window);
      ASSERT_TRUE(WaitFor([&] { return IsStopped(updater.Pid()); })) << "never reached " << step;
      kill(updater.Pid(), SIGKILL);
      ASSERT_TRUE(WaitFor([&] { return !updater.Running(); }));
    }
    EXPECT_TRUE(std::filesystem::exists(Folder() / ".drayko-update"));
    EXPECT_EQ(RecordedVersion(), step == "recorded" ? "1.1" : "<none>");
    // The new client that was started before the kill (it has reported) is gone as well.
    EndStartedClients();
    const std::size_t startsBefore = ClientStarts();

    if (byClient) {
      Child client(Folder() / "drayko.exe", Folder());
      ASSERT_TRUE(WaitFor([&] { return ClientStarts() == startsBefore + 1; }));
    } else {
      Child updater(Updater(), Folder());
      // The old version is offered again; after the new one nothing is newer.
      if (confirmed) {
        ASSERT_TRUE(WaitFor([&] { return !updater.Running(); }));
      } else {
        const std::string window = WaitForDialog(updater);
        ASSERT_FALSE(window.empty()) << "no dialog";
        PressKey(window, "Escape");
        ASSERT_TRUE(WaitFor([&] { return !updater.Running(); }));
      }
    }
    EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
    EXPECT_EQ(Installed("drayko.exe"), confirmed ? newClient : m_oldClient);
    EXPECT_EQ(Installed("readme.txt"), confirmed ? std::optional<std::string>("new readme") : std::nullopt);
    EXPECT_EQ(RecordedVersion(), confirmed ? "1.1" : "<none>");
    EXPECT_EQ(std::filesystem::exists(Copy()), !confirmed);
  }
}

// A new version whose client ends at once: the old client is back and started, nothing is
// recorded, and the copy of the version file stays for another try.
TEST_F(UpdaterProgram, ANewClientThatEndsAtOnceIsRolledBack) {
  std::filesystem::copy_file(DRAYKO_STANDIN_BROKEN, m_newClient,
                             std::filesystem::copy_options::overwrite_existing);
  TestPki::Get().Sign(m_newClient, "publisher");
  Serve("/update/drayko.exe", ReadFile(m_newClient));
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  StartServer();
  Child updater(Updater(), Folder());
  const std::string window = WaitForDialog(updater);
  ASSERT_FALSE(window.empty()) << "no dialog";
  PressReturn(window);
  // The broken client notes its start and ends; then the old one is started again.
  ASSERT_TRUE(WaitFor([&] { return ClientStarts() == 2 && RunningClients().size() == 1; }));
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-undone.png");
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), m_oldClient);
  EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
  EXPECT_EQ(RecordedVersion(), "<none>");
  EXPECT_TRUE(std::filesystem::exists(Copy()));
  ASSERT_TRUE(PressReturnUntilEnd(updater, window));
  EXPECT_EQ(RecordedVersion(), "<none>");
}

// A full disk while staging: the installation lies on a small file system of its own, the new
// client fits on it, the next listed file does not. Nothing in the folder changes, nothing is
// recorded, and the write error box says which file.
TEST_F(UpdaterProgram, AFullDiskWhileStagingChangesNothing) {
  // A mount namespace of this test's own, so the small file system is seen by nobody else.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "needs a mount namespace of its own (root)";
  }
  ServeClient("publisher");
  Serve("/update/big.bin", std::string(8 << 20, 'b'));
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\nFILE2=/update/big.bin\n");
  StartServer();
  const std::string updater = ReadFile(Updater());
  const std::string size = std::to_string(updater.size() + m_oldClient.size() +
                                          ReadFile(m_newClient).size() + (1 << 20));
  ASSERT_EQ(mount("tmpfs", Folder().c_str(), "tmpfs", 0, ("size=" + size).c_str()), 0);
  struct Unmount {
    std::filesystem::path folder;
    ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
  } unmount{Folder()};
  WriteFile(Updater(), updater);
  WriteFile(Folder() / "drayko.exe", m_oldClient);
  std::filesystem::permissions(Updater(), std::filesystem::perms::owner_all);
  std::filesystem::permissions(Folder() / "drayko.exe", std::filesystem::perms::owner_all);

  Child process(Updater(), Folder());
  const std::string window = WaitForDialog(process);
  ASSERT_FALSE(window.empty()) << "no dialog";
  PressReturn(window);
  const std::string box = WaitForMessageBox(window);
  ASSERT_FALSE(box.empty()) << "no write error box";
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-disk-full.png");
  PressReturn(box);
  ASSERT_TRUE(PressReturnUntilEnd(process, window));
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), m_oldClient);
  EXPECT_FALSE(std::filesystem::exists(Folder() / "big.bin"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
  EXPECT_EQ(RecordedVersion(), "<none>");
  EXPECT_TRUE(std::filesystem::exists(Copy()));
  EXPECT_EQ(ClientStarts(), 0u);
}

#ifdef DRAYKO_CLIENT_EXE
// The real client, started while an updater holds the folder and awaits the swapped version's
// check: it leaves the swap alone and reports its own pid once its window shows the page.
TEST_F(UpdaterProgram, TheClientReportsThatItCameUpWhileASwapAwaitsIt) {
  std::filesystem::copy_file(DRAYKO_CLIENT_EXE, Folder() / "drayko.exe",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(DRAYKO_CLIENT_EXTENSION,
                             Folder() / std::filesystem::path(DRAYKO_CLIENT_EXTENSION).filename());
  const std::filesystem::path stage = Folder() / ".drayko-update";
  std::filesystem::create_directories(stage);
  std::filesystem::copy_file(Folder() / "drayko.exe", stage / "drayko.exe.old");
  const updater::SwapJournal journal{
      "drayko", "1.1", updater::SwapJournal::State::Swapped, {{"drayko.exe", true}}};
  WriteFile(stage / "journal", updater::JournalText(journal));
  const auto lock = updater::FolderLock::TryTake(Folder());
  ASSERT_TRUE(lock);

  Child client(Folder() / "drayko.exe", Folder());
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(stage / "ready") || !client.Running(); },
                      std::chrono::seconds(60)));
  ASSERT_TRUE(client.Running());
  EXPECT_EQ(ReadFile(stage / "ready"), std::to_string(client.Pid()));
  EXPECT_FALSE(VisibleWindows("^驰港拖车助手$").empty());
  EXPECT_EQ(ReadFile(stage / "journal"), updater::JournalText(journal));
  EXPECT_TRUE(std::filesystem::exists(stage / "drayko.exe.old"));
}
#endif

#ifdef DRAYKO_PLATFORM_SERVER
// The stand-in platform server serves the update files from the update/ folder of its data
// folder; update.exe updates from it as from any update server.
TEST_F(UpdaterProgram, UpdatesFromTheStandInPlatformServer) {
  const std::filesystem::path data = m_serverRoot.Path() / "data";
  std::filesystem::create_directories(data / "update");
  ServeClient("publisher");
  std::filesystem::copy_file(m_newClient, data / "update" / "drayko.exe");
  WriteFile(data / "update" / "update.ini", "[drayko]\r\nVERSION=1.1\r\nFILE1=/update/drayko.exe\r\n");
  TestPki::Get().SignVersionFile(data / "update" / "update.ini", "publisher");
  const std::filesystem::path launcher = m_serverRoot.Path() / "run-server.sh";
  WriteFile(launcher, "#!/bin/sh\nexec '" DRAYKO_PLATFORM_SERVER "' --listen " + m_url.host + ":" +
                          std::to_string(m_url.port) + " --data '" + data.string() +
                          "' >server.log 2>&1\n");
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  Child server(launcher, m_serverRoot.Path());
  ASSERT_TRUE(WaitFor([&] {
    return ReadFile(m_serverRoot.Path() / "server.log").find("listening") != std::string::npos ||
           !server.Running();
  }));
  ASSERT_TRUE(server.Running()) << ReadFile(m_serverRoot.Path() / "server.log");

  Child updater(Updater(), Folder());
  const std::string window = WaitForDialog(updater);
  ASSERT_FALSE(window.empty()) << "no dialog";
  ASSERT_TRUE(PressReturnUntilEnd(updater, window));
  EXPECT_EQ(RecordedVersion(), "1.1");
  EXPECT_EQ(ReadFile(Folder() / "drayko.exe"), ReadFile(m_newClient));
  EXPECT_EQ(ClientStarts(), 1u);
}
#endif

}  // namespace
}  // namespace drayko::test
