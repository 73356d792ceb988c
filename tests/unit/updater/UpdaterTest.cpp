/*
 * Runs the updater end to end against a local HTTP server, with temporary folders for the
 * installation and the home, a fake window and recorded client processes. A test serves files, has
 * the version file hashed and signed, makes an updater, calls CheckForUpdate and then RunUpdate,
 * and compares the folder, the recorded version, the cached copy and the window's texts with what
 * it expects. The order matters: listed files must be served before the version file is signed,
 * because their hashes go into it. The fixture's fake window and client list collect calls for a
 * whole test, so tests that loop over cases clear what they compare.
 */
#include "BlockWriter.h"
#include "SettingsFile.h"
#include "Sha256.h"
#include "Updater.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <signal.h>
#include <sys/resource.h>

namespace drayko::updater {
namespace {

using test::RecordingClients;

// One dialog the updater showed. The kind tells which of the three UpdateUi dialog calls it came
// from, so a test can tell a plain message from an error with the same text.
struct Box {
  enum class Kind { Confirm, Message, Error } kind;
  std::string text;
};

// Stands in for the window: it keeps the calls in order for later comparison and answers at once,
// so no test waits for a user. The answers are set through `confirm` and `leaveAfterPumps`.
class FakeUi final : public UpdateUi {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void SetListItem(const std::string& text) override { listItem = text; }
  void SetWizardStep(WizardStep value) override { step = value; }
  void SetBusy(bool value) override { busy.push_back(value); }
  bool ConfirmOkCancel(const std::string& text) override {
    boxes.push_back({Box::Kind::Confirm, text});
    return confirm;
  }
  void ShowMessage(const std::string& text) override { boxes.push_back({Box::Kind::Message, text}); }
  void ShowError(const std::string& text) override { boxes.push_back({Box::Kind::Error, text}); }
  // Returns false to tell the updater that the window is being left. The callback runs before the
  // comparison, so it can end the run in this same call: at the seventh dispatch, setting
  // leaveAfterPumps to 7 gives 7 < 7, which is false.
  bool DispatchPendingEvents(int limit) override {
    // An EXPECT rather than an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(limit, 10);
    ++pumps;
    if (onPump) onPump();
    return pumps < leaveAfterPumps;
  }

  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::string listItem;
  // Starts as Next, the step a check leaves when it offers nothing, so a test expecting Next also
  // shows that no other step was left behind.
  WizardStep step = WizardStep::Next;
  std::vector<bool> busy;
  std::vector<Box> boxes;
  // The answer to the OK/Cancel question; true stands for OK.
  bool confirm = true;
  // Counts over the whole test and is not reset between cases. A test that wants the dispatches of
  // one run takes the difference or sets its limit relative to this value.
  int pumps = 0;
  // So high that a run is not left unless a test lowers it.
  int leaveAfterPumps = 1'000'000;
  std::function<void()> onPump;
};

// The updater's own signature, by the test publisher, is the reference of every check.
std::filesystem::path SignedReference(const std::filesystem::path& folder) {
  const auto reference = folder / "update.exe";
  // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
  // the E of ELF is one.
  test::WriteFile(reference, "\x7f" "ELF the running updater");
  // Signing works on the file on disk, so it has to be written first.
  test::TestPki::Get().Sign(reference, "publisher");
  return reference;
}

// Gives each test its own home, installation folder and server root. GoogleTest builds a new
// fixture object for each test, so neither files nor recorded calls carry over from one test to
// the next.
class UpdaterRun : public ::testing::Test {
 protected:
  // The reference program lies beside the "drayko" folder, not in it, so comparisons of the
  // folder's files do not see it. The initializers use m_serverRoot and m_install, which therefore
  // must be declared before m_server and m_verifier.
  UpdaterRun() : m_server(m_serverRoot.Path()), m_verifier(SignedReference(m_install.Path())) {
    const char* home = std::getenv("HOME");
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned, and a null pointer must not reach std::string.
    m_oldHome = home != nullptr ? home : "";
    setenv("HOME", m_home.Path().c_str(), 1);
    std::filesystem::create_directories(Folder());
  }
  ~UpdaterRun() override { setenv("HOME", m_oldHome.c_str(), 1); }

  std::filesystem::path Folder() const { return m_install.Path() / "drayko"; }
  std::filesystem::path Cache() const { return m_home.Path() / ".cache" / "drayko"; }
  std::filesystem::path Copy() const { return Cache() / "update.ini"; }
  // Drops the leading slash, since joining an absolute path with operator/ would discard the
  // server root: "/update/a.txt" becomes "update/a.txt" below the root. The path must start with a
  // slash; "b.txt" would lose its first letter, and an empty string makes substr throw.
  std::filesystem::path Served(const std::string& serverPath) const {
    return m_serverRoot.Path() / serverPath.substr(1);
  }

  // Replaces what was served under this path before, which lets a test swap a file after its hash
  // has been listed. A signature file beside it stays as it was.
  void Serve(const std::string& serverPath, const std::string& content) {
    test::WriteFile(Served(serverPath), content);
  }
  // A program file signed by `signer`; returns its signed bytes.
  std::string ServeProgram(const std::string& serverPath, const std::string& content,
                           const std::string& signer = "publisher") {
    Serve(serverPath, content);
    test::TestPki::Get().Sign(Served(serverPath), signer);
    // Read back after signing, so that a test compares the installed program with the bytes the
    // server really sends and not with `content`.
    return test::ReadFile(Served(serverPath));
  }
  // The version file as the publisher puts it out: the SHA-256 of each listed file (served
  // beforehand, beside it) added and signed by `signer`.
  void ServeVersionFile(const std::string& content, const std::string& signer = "publisher") {
    // The text has to be in place before it is signed, as the signing step works on the served
    // file. The signature ends up beside it as update.ini.sig.
    Serve("/update/update.ini", content);
    test::TestPki::Get().SignVersionFile(Served("/update/update.ini"), signer);
  }

  // Port 0 means the fixture's own server; another port is passed on as it is, which is how a test
  // reaches a port where nothing answers. The updater comes back prepared, with its list item
  // already set, so callers go straight to CheckForUpdate.
  Updater MakeUpdater(const std::string& installed = "1.0", int port = 0) {
    UpdateTarget target{"drayko", installed, "127.0.0.1", port == 0 ? m_server.Port() : port,
                        "/update/update.ini"};
    // Every look at the clock moves it on by m_tick.
    Updater updater(target, {Folder(), Cache()}, m_ui, m_clients, m_verifier,
                    [this] { return m_now += m_tick; }, [this](const std::string& step) {
                      // The hook is looked up when a step happens, not when the updater is made,
                      // and may be empty. The lambdas capture the fixture and not the updater, so
                      // they stay valid when the updater is returned by value.
                      if (m_onStep) m_onStep(step);
                    });
    updater.Prepare();
    return updater;
  }
  std::string RecordedVersion() { return settings::Read("drayko", "VERSION", "<none>", 128); }
  // Hashes the file as it is served at the moment of the call. It is needed where a test writes
  // the hash lines itself instead of leaving them to SignVersionFile.
  std::string HashOf(const std::string& serverPath) const {
    Sha256 digest;
    const std::string content = test::ReadFile(Served(serverPath));
    digest.Update(content.data(), content.size());
    return digest.HexDigest();
  }
  // Whether `path` was asked for so far: the server notes a request only after its reply has
  // gone out, so a request still on its way is waited for when `expected`.
  bool Requested(const std::string& path, bool expected = false) {
    // With `expected` it looks up to 101 times with 100 pauses of 50 ms between them, so it gives
    // up after about five seconds. Without it, the first look decides and there is no pause.
    for (int attempt = 0;; ++attempt) {
      const auto requests = m_server.Requests();
      if (std::any_of(requests.begin(), requests.end(),
                      [&](const httplib::Request& r) { return r.path == path; })) {
        return true;
      }
      if (!expected || attempt == 100) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // The order of these members is part of the setup: they are built from top to bottom, and the
  // server and the verifier need folders declared above them. Destruction runs the other way, so
  // the server is gone before its root folder is.
  test::TempDir m_home;
  test::TempDir m_install;
  test::TempDir m_serverRoot;
  test::UpdateServer m_server;
  std::string m_oldHome;
  FakeUi m_ui;
  RecordingClients m_clients;
  SignatureVerifier m_verifier;
  // The clock handed to the updater. It starts at zero and moves only when it is looked at, so
  // time limits pass without real waiting.
  std::chrono::steady_clock::time_point m_now;
  // How far one look moves the clock. A test raises it to reach a long time limit in a few looks.
  std::chrono::steady_clock::duration m_tick = std::chrono::milliseconds(1);
  std::function<void(const std::string&)> m_onStep;
};

// The folder's files by name, without the staging folder.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
  // Looks one level deep: a subfolder appears under its name with "<folder>" for its content. Two
  // equal maps therefore also show that no staging folder was left behind when the expected one
  // has none. The folder must exist, as directory_iterator throws otherwise.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : test::ReadFile(entry.path());
  }
  return files;
}

// What counts as not newer: an equal version, "1.10" against "1.9" (as decimal numbers 1.10 is the
// smaller, so the parts are not compared as whole numbers), "2.0" against "2", an empty version,
// and a page that is no version file. Each ends as Current and leaves no copy in the cache.
TEST_F(UpdaterRun, NothingNewerRemovesTheCopy) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.0", "1.0"}, {"1.9", "1.10"}, {"2", "2.0"}, {"1.5", ""}, {"1.0", "<html>404</html>"}};
  for (const auto& [installed, offered] : cases) {
    // The page is served as it stands, while a version is wrapped in a section. Both are signed by
    // the publisher, so it is the content that decides here and not the signature.
    ServeVersionFile(offered.starts_with("<") ? offered : "[drayko]\nVERSION=" + offered + "\n");
    // The exact list of statuses is compared below, so those of the case before must go.
    m_ui.statuses.clear();
    Updater updater = MakeUpdater(installed);
    EXPECT_EQ(m_ui.listItem, "drayko " + installed);
    EXPECT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Current) << installed << " vs " << offered;
    EXPECT_EQ(m_ui.statuses, (std::vector<std::string>{"正在连接到服务器...", "读取版本信息...",
                                                        "您现在用的版本已是最新的！"}));
    EXPECT_FALSE(std::filesystem::exists(Copy()));
    EXPECT_EQ(m_ui.step, WizardStep::Next);
  }
}

// "1.1a" counts as newer than "1.0" although it does not end in a digit. A newer version moves the
// window to the Update step and keeps the copy, which RunUpdate needs later.
TEST_F(UpdaterRun, NewerVersionIsOfferedAndTheCopyKept) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"1.0", "1.1"}, {"1.0", "1.1a"}};
  for (const auto& [installed, offered] : cases) {
    ServeVersionFile("[drayko]\nVERSION=" + offered + "\n");
    Updater updater = MakeUpdater(installed);
    EXPECT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    EXPECT_EQ(m_ui.statuses.back(), "发现新的版本:drayko " + offered);
    EXPECT_EQ(m_ui.step, WizardStep::Update);
    // With no files listed there are no hashes to add, so the copy can be compared with the text
    // exactly as it was written above.
    EXPECT_EQ(test::ReadFile(Copy()), "[drayko]\nVERSION=" + offered + "\n");
  }
  // The copy and the folder made for it are private to the user.
  EXPECT_EQ(std::filesystem::status(Copy()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(Cache()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// A failed connection has its own result, Failed, and is not taken for "nothing newer". It shows
// in the status without a dialog, and both the window and the updater's own Step stay at Next.
TEST_F(UpdaterRun, ServerThatDoesNotAnswerLeavesTheButtonForANewCheck) {
  Updater updater = MakeUpdater("1.0", test::UnusedPort());
  EXPECT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Failed);
  EXPECT_EQ(m_ui.statuses, (std::vector<std::string>{"正在连接到服务器...", "连接服务器失败！"}));
  EXPECT_EQ(m_ui.step, WizardStep::Next);
  EXPECT_EQ(updater.Step(), WizardStep::Next);
  EXPECT_TRUE(m_ui.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(Copy()));
}

// With no FILE1 there is nothing to download, and the run still succeeds: it records the version,
// shows it in the list item and removes the copy.
TEST_F(UpdaterRun, VersionWithoutFilesIsRecordedAlone) {
  ServeVersionFile("[drayko]\nVERSION=1.1\n");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_TRUE(updater.RunUpdate());
  EXPECT_EQ(RecordedVersion(), "1.1");
  EXPECT_EQ(m_ui.statuses.back(), "完成更新！");
  EXPECT_EQ(m_ui.listItem, "drayko 1.1");
  EXPECT_EQ(m_ui.step, WizardStep::Finish);
  EXPECT_FALSE(std::filesystem::exists(Copy()));
}

// The plain successful run from check to clean-up. It checks the state at three points: before the
// run, at the moment the new client starts, and after the end.
TEST_F(UpdaterRun, ReplacesTheClientRecordsTheVersionAndStartsIt) {
  // Large enough to arrive in many pieces, so that the progress and dispatch counts below mean
  // something: 100,010 bytes before signing make 49 pieces of 2048.
  const std::string client = ServeProgram("/update/drayko.exe", std::string(100'000, 'n') + "new client");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  test::WriteFile(Folder() / "drayko.exe", "old client");
  // An unusual mode, so that finding it again on the new file shows it was taken over from the old
  // one and is not a default.
  std::filesystem::permissions(Folder() / "drayko.exe", std::filesystem::perms(0750));
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  // The new client starts from the new file while nothing is recorded yet.
  m_clients.onStart = [&] {
    // This runs inside RunUpdate, between the swap and the confirmation.
    EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), client);
    EXPECT_EQ(RecordedVersion(), "<none>");
    EXPECT_TRUE(std::filesystem::exists(Copy()));
    // The old client is kept until the new one has reported, because a rollback needs it. It is
    // gone with the staging folder after the run.
    EXPECT_TRUE(std::filesystem::exists(Folder() / ".drayko-update" / "drayko.exe.old"));
  };
  EXPECT_TRUE(updater.RunUpdate());

  EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), client);
  EXPECT_EQ(std::filesystem::status(Folder() / "drayko.exe").permissions(),
            std::filesystem::perms(0750));
  EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "drayko.exe.upg"));
  EXPECT_EQ(RecordedVersion(), "1.1");
  EXPECT_FALSE(std::filesystem::exists(Copy()));
  EXPECT_EQ(m_clients.started, std::vector<std::filesystem::path>{Folder() / "drayko.exe"});
  EXPECT_TRUE(m_ui.boxes.empty());
  // Only the last four statuses belong to this comparison; the ones before them come from the
  // check and the start of the run.
  const std::vector<std::string> tail(m_ui.statuses.end() - 4, m_ui.statuses.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"正在下载文件：/update/drayko.exe",
                                            "/update/drayko.exe完成更新!", "正在启动新版本...",
                                            "完成更新！"}));
  // Busy is set once and taken back once, even though the run has several phases.
  EXPECT_EQ(m_ui.busy, (std::vector<bool>{true, false}));
  // Pieces of 2048 bytes, each shown in the progress bar; the window's events are dispatched
  // by the clock (every 15 ms, and the clock moves 1 ms a look), not after every piece.
  const std::size_t pieces = (client.size() + 2047) / 2048;
  EXPECT_EQ(m_ui.progress.size(), pieces);
  // For 49 pieces the dispatch count must be at least 3 (49 / 15) and below 24 (49 / 2). The lower
  // bound shows that the window is kept alive, the upper one that it is not served after each
  // piece.
  EXPECT_GE(m_ui.pumps, int(pieces / 15));
  EXPECT_LT(m_ui.pumps, int(pieces / 2));
  // The percentage is cut to a whole number, so the expectation uses the same integer division on
  // the signed size.
  EXPECT_EQ(m_ui.progress.front(), int(2048 * 100 / client.size()));
  EXPECT_EQ(m_ui.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(m_ui.progress.begin(), m_ui.progress.end()));
}

// A package.ini in the folder makes RunUpdate decline: the check still offers the new version, but
// the run only shows a message and returns false. Nothing is fetched, replaced, started or
// recorded.
TEST_F(UpdaterRun, InAPackagesFolderTheNewVersionIsLeftToThePackageManager) {
  const std::string client = ServeProgram("/update/drayko.exe", "new client");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  test::WriteFile(Folder() / "drayko.exe", "packaged client");
  test::WriteFile(Folder() / "package.ini", "[drayko]\nVERSION=1.0\n");
  // A client of this folder is running, so the empty `terminated` list below shows that the run
  // declines without ending it.
  m_clients.processes = {{42, "drayko.exe", Folder() / "drayko.exe"}};
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_EQ(m_ui.statuses.back(), "发现新的版本:drayko 1.1");

  EXPECT_FALSE(updater.RunUpdate());
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_EQ(m_ui.boxes[0].kind, Box::Kind::Message);
  EXPECT_EQ(m_ui.boxes[0].text, "本程序由系统的软件包管理器安装，新版本也请用软件包管理器安装：\ndrayko 1.1");
  EXPECT_EQ(m_ui.step, WizardStep::Finish);
  EXPECT_FALSE(Requested("/update/drayko.exe"));
  EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "packaged client");
  EXPECT_FALSE(std::filesystem::exists(Folder() / "drayko.exe.upg"));
  EXPECT_EQ(RecordedVersion(), "<none>");
  EXPECT_TRUE(m_clients.terminated.empty());
  EXPECT_TRUE(m_clients.started.empty());
  // Unlike a run that was stopped by an error, this one removes the copy.
  EXPECT_FALSE(std::filesystem::exists(Copy()));
}

// A listed file with no old counterpart is put in place with mode 0644, as there is no old file
// whose mode could be kept.
TEST_F(UpdaterRun, AFileNewToTheFolderIsInstalled) {
  Serve("/update/readme.txt", "notes");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/readme.txt\n");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_TRUE(updater.RunUpdate());
  EXPECT_EQ(test::ReadFile(Folder() / "readme.txt"), "notes");
  EXPECT_EQ(std::filesystem::status(Folder() / "readme.txt").permissions(),
            std::filesystem::perms(0644));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "readme.txt.upg"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
  // Third from the end, as one more status comes between the last file's and the closing one.
  EXPECT_EQ(m_ui.statuses.end()[-3], "/update/readme.txt完成更新!");
  EXPECT_EQ(m_ui.statuses.back(), "完成更新！");
  EXPECT_EQ(RecordedVersion(), "1.1");
}

// The size is deliberately not a multiple of the block size: the 3000 bytes at the end also test a
// last block that is not full.
TEST_F(UpdaterRun, AFileOfManyBlocksArrivesWholeAndInOrder) {
  // More blocks than the writer's queue holds, no two alike: each goes through the writer's
  // thread, and the download waits for it when the queue is full.
  std::string data((BlockWriter::kQueuedBlocks + 8) * BlockWriter::kBlockSize + 3000, '\0');
  // Each byte is computed from its index, so a lost, repeated or swapped block changes the result.
  // Index 0 gives 0, and index 1 gives 2654435761 >> 13 = 324027, of which the low byte, 187, is
  // kept.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = char((i * 2654435761u) >> 13);
  Serve("/update/data.bin", data);
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/data.bin\n");
  test::WriteFile(Folder() / "data.bin", "old data");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_TRUE(updater.RunUpdate());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both contents in full on a mismatch.
  EXPECT_TRUE(test::ReadFile(Folder() / "data.bin") == data);
  EXPECT_EQ(RecordedVersion(), "1.1");
}

// The list is read from FILE1 upwards and ends at the first missing number. Here FILE2 is missing,
// so FILE3 is neither fetched nor replaced, and the run still succeeds with a.txt alone.
TEST_F(UpdaterRun, AGapInTheNumbersEndsTheList) {
  Serve("/update/a.txt", "new a");
  // Served although it must not be fetched, so that the untouched c.txt cannot be explained by a
  // missing file on the server.
  Serve("/update/c.txt", "new c");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/a.txt\nFILE3=/update/c.txt\n");
  test::WriteFile(Folder() / "a.txt", "old a");
  test::WriteFile(Folder() / "c.txt", "old c");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_TRUE(updater.RunUpdate());
  EXPECT_EQ(test::ReadFile(Folder() / "a.txt"), "new a");
  EXPECT_EQ(test::ReadFile(Folder() / "c.txt"), "old c");
  const auto requests = m_server.Requests(2);
  EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                           [](const httplib::Request& r) { return r.path == "/update/c.txt"; }));
}

// The local name is the part after the last slash, so "/update/deep/a.txt" is installed as a.txt.
// An entry without a slash, "b.txt", is fetched from the server's root as "/b.txt".
TEST_F(UpdaterRun, LocalNamesWithAndWithoutSlash) {
  Serve("/update/deep/a.txt", "new a");
  Serve("/b.txt", "new b");
  // The publisher's folder holds each listed file under its local name.
  Serve("/update/a.txt", "new a");
  // These two are there for the signing step, which looks for a listed file beside the version
  // file under its local name. The downloads come from the paths served above.
  Serve("/update/b.txt", "new b");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/deep/a.txt\nFILE2=b.txt\n");
  test::WriteFile(Folder() / "a.txt", "old a");
  test::WriteFile(Folder() / "b.txt", "old b");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_TRUE(updater.RunUpdate());
  EXPECT_EQ(test::ReadFile(Folder() / "a.txt"), "new a");
  EXPECT_EQ(test::ReadFile(Folder() / "b.txt"), "new b");
}

// One reason for an update to stop. The bad entry is the second of three files, so each case has a
// good file staged before it and another good file waiting behind it.
struct StopCase {
  std::string name;
  // The text placed between FILE1 and FILE3. It may span two lines when the case brings its own
  // hash.
  std::string fileLine;
  // The single dialog expected, or nothing when the run has to stop without one.
  std::optional<Box> box;
  // Signed as written, where the signing step would refuse the file list.
  bool signedAsWritten = false;
};

// Whatever stops the run, the outcome is the same: RunUpdate returns false, the window is at
// Finish, the folder holds its old files, no staging folder is left, no version is recorded, and
// the copy stays in the cache.
TEST_F(UpdaterRun, AStoppedUpdateRecordsNothing) {
  const std::vector<StopCase> cases = {
      {"program not signed by the publisher", "FILE2=/update/drayko.exe", std::nullopt},
      {"missing file", "FILE2=/update/absent.exe",
       Box{Box::Kind::Message, "HTTP/1.1 404 Not Found"}},
      {"name outside the folder", "FILE2=/update/..\nFILE2_SHA256=" + std::string(64, 'a'),
       std::nullopt, true},
      {"no SHA-256 listed", "FILE2=/update/after.txt", std::nullopt, true},
      {"a folder where the file goes", "FILE2=/update/held.txt",
       Box{Box::Kind::Error, "写文件" + (Folder() / "held.txt").string() +
                                 "错误！\n文件正在使用中，请先关闭程序！"}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("/update/first.txt", "new first");
    // Its hash is listed correctly, as the signing step computes it from this very file. What
    // stops the run is that the signature belongs to a different signer.
    ServeProgram("/update/drayko.exe", "client of another publisher", "second");
    Serve("/update/held.txt", "held");
    Serve("/update/after.txt", "after");
    // Must exist while the version file is signed, so that its hash can be listed. It is removed
    // again below, and the download then gets a 404.
    Serve("/update/absent.exe", "gone before it is fetched");
    const std::string versionFile = "[drayko]\nVERSION=1.1\nFILE1=/update/first.txt\n" +
                                    c.fileLine + "\nFILE3=/update/after.txt\n";
    if (c.signedAsWritten) {
      // The hash lines for FILE1 and FILE3 are written by hand, and FILE2 keeps just what its case
      // gives. The signature over the whole text is valid, so the run gets past that check and
      // stops at the entry itself.
      Serve("/update/update.ini", versionFile + "FILE1_SHA256=" + HashOf("/update/first.txt") +
                                      "\nFILE3_SHA256=" + HashOf("/update/after.txt") + "\n");
      test::TestPki::Get().SignDetached(Served("/update/update.ini"), "publisher");
    } else {
      ServeVersionFile(versionFile);
    }
    std::filesystem::remove(Served("/update/absent.exe"));
    // Written again for each case, so that "unchanged" is measured against known contents.
    test::WriteFile(Folder() / "first.txt", "old first");
    test::WriteFile(Folder() / "drayko.exe", "old client");
    test::WriteFile(Folder() / "after.txt", "old after");
    std::filesystem::create_directories(Folder() / "held.txt");  // never replaced by a file
    m_ui.boxes.clear();

    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    EXPECT_FALSE(updater.RunUpdate());
    EXPECT_EQ(m_ui.step, WizardStep::Finish);
    EXPECT_EQ(RecordedVersion(), "<none>");
    EXPECT_TRUE(std::filesystem::exists(Copy()));
    EXPECT_TRUE(m_clients.started.empty());
    // Nothing in the folder changed, the files staged before the stop included.
    EXPECT_EQ(test::ReadFile(Folder() / "first.txt"), "old first");
    EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "old client");
    EXPECT_EQ(test::ReadFile(Folder() / "after.txt"), "old after");
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "held.txt"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
    // An ASSERT, because the lines below index the first dialog.
    ASSERT_EQ(m_ui.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(m_ui.boxes[0].kind, c.box->kind);
      EXPECT_EQ(m_ui.boxes[0].text, c.box->text);
    }
  }
}

// The client is recognised by its full path without regard to case. Process 12 has the right name
// in a wrong folder and is passed over; 13 is returned rather than 14, as it comes first in the
// list.
TEST_F(UpdaterRun, FindsOnlyThisInstallationsClient) {
  const std::filesystem::path elsewhere = m_install.Path() / "other";
  m_clients.processes = {
      {11, "bash", "/usr/bin/bash"},
      {12, "drayko.exe", elsewhere / "drayko.exe"},
      {13, "DRAYKO.EXE", Folder() / "DRAYKO.EXE"},
      {14, "drayko.exe", Folder() / "drayko.exe"},
  };
  Updater updater = MakeUpdater();
  EXPECT_EQ(updater.FindClientProcess(), 13);
  // Drops entries 13 and 14. What remains is an unrelated program and the client of another
  // folder, and -1 stands for "none found".
  m_clients.processes.erase(m_clients.processes.begin() + 2, m_clients.processes.end());
  EXPECT_EQ(updater.FindClientProcess(), -1);
}

// The question is about ending the running client, not about updating: after Cancel the process is
// left alone, while the files are still replaced and the version is still recorded. Only the
// moment of recording differs.
TEST_F(UpdaterRun, ARunningClientIsEndedOnlyAfterOk) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "ended" : "kept running");
    // The first round leaves 1.1 recorded. RunUpdate compares with the recorded version again, so
    // without this reset the second round would find nothing newer to install.
    ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.0"));
    const std::string client = ServeProgram("/update/drayko.exe", "new client");
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
    test::WriteFile(Folder() / "drayko.exe", "old client");
    // The ended client is still listed when the files are swapped, as one on its way out is.
    m_clients.processes = {{42, "drayko.exe", Folder() / "drayko.exe"}};
    m_clients.terminated.clear();
    m_clients.started.clear();
    m_ui.boxes.clear();
    m_ui.confirm = ok;
    // Once ended, the new client is started to be checked before anything is recorded; a client
    // kept running cannot be tried, and the client is started after the version is recorded.
    m_clients.onStart = [&] { EXPECT_EQ(RecordedVersion(), ok ? "1.0" : "1.1"); };

    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    EXPECT_TRUE(updater.RunUpdate());
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0].kind, Box::Kind::Confirm);
    EXPECT_EQ(m_ui.boxes[0].text,
              "drayko已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！");
    EXPECT_EQ(m_clients.terminated, ok ? std::vector<int>{42} : std::vector<int>{});
    EXPECT_EQ(m_clients.started, std::vector<std::filesystem::path>{Folder() / "drayko.exe"});
    // The file is replaced either way: a running program keeps the image it started from.
    EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), client);
    EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
    EXPECT_EQ(RecordedVersion(), "1.1");
    EXPECT_EQ(m_ui.statuses.back(), "完成更新！");
  }
  // The callback refers to the loop's `ok`, which no longer exists here, while m_clients lives
  // until the fixture is destroyed.
  m_clients.onStart = nullptr;
}

// Closing the window during a download is no error: RunUpdate returns false without a dialog, the
// old file stays, the partly written one is removed and no version is recorded.
TEST_F(UpdaterRun, LeavingDuringADownloadStopsItAndRemovesTheTemporaryFile) {
  struct Case {
    std::string name;
    std::size_t size;
    // Left at this window dispatch, or at the first one after a quarter of the file came.
    std::optional<int> pumpsBeforeLeaving;
  };
  const std::vector<Case> cases = {{"within the first block", 50'000, 2},
                                   {"with blocks at the writer", 16 * BlockWriter::kBlockSize, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("/update/big.txt", std::string(c.size, 'b'));
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/big.txt\n");
    test::WriteFile(Folder() / "big.txt", "old");
    // Without this, the checks on the progress below could be met by values of the case before.
    m_ui.progress.clear();
    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    if (c.pumpsBeforeLeaving) {
      // Relative to the count so far, because pumps is not reset. With 5 dispatches behind it and
      // a value of 2 the limit is 7: the sixth dispatch goes on, the seventh reports leaving.
      m_ui.leaveAfterPumps = m_ui.pumps + *c.pumpsBeforeLeaving;
    } else {
      m_ui.onPump = [this] {
        if (!m_ui.progress.empty() && m_ui.progress.back() >= 25) m_ui.leaveAfterPumps = m_ui.pumps;
      };
    }
    EXPECT_FALSE(updater.RunUpdate());
    m_ui.onPump = nullptr;
    ASSERT_FALSE(m_ui.progress.empty());
    // Below 100 shows that the download was cut short and not merely discarded after it was
    // complete.
    EXPECT_LT(m_ui.progress.back(), 100);
    EXPECT_EQ(test::ReadFile(Folder() / "big.txt"), "old");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "big.txt.upg"));
    EXPECT_TRUE(m_ui.boxes.empty());
    EXPECT_EQ(RecordedVersion(), "<none>");
  }
}

// A file larger than the process may write: the writes past the limit fail as on a full disk.
class FileSizeLimit {
 public:
  // The signal is ignored first, since by default SIGXFSZ ends the process; once ignored, a write
  // past the limit fails with an error that the code under test can handle. The limit holds for
  // the whole process, so files a test needs must be written before this object is made.
  explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
    // could not raise it again and the destructor has to restore the old value.
    const rlimit limited{bytes, m_old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler does, so there is no moment when a long write could
    // meet the default action.
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }
  // A copy would restore the limit and the handler a second time, possibly while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  sighandler_t m_oldHandler;
  rlimit m_old{};
};

// A full disk while staging: the file that does not fit stops the update, and the one staged
// before it never reaches the folder.
TEST_F(UpdaterRun, AFailedWriteEndsTheDownloadAsAWriteError) {
  // The writes fail after 4 blocks; the download, at most a full queue ahead of them, ends
  // when it next hands over a block, long before the end of the file.
  const std::size_t size = 3 * BlockWriter::kQueuedBlocks * BlockWriter::kBlockSize;
  Serve("/update/first.txt", "new first");
  Serve("/update/data.bin", std::string(size, 'd'));
  Serve("/update/after.txt", "after");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/first.txt\nFILE2=/update/data.bin\n"
                   "FILE3=/update/after.txt\n");
  test::WriteFile(Folder() / "first.txt", "old first");
  test::WriteFile(Folder() / "data.bin", "old data");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  {
    // In force for the run alone; the block ends before the checks, and everything the server
    // sends was written earlier.
    FileSizeLimit limit(4 * BlockWriter::kBlockSize);
    EXPECT_FALSE(updater.RunUpdate());
  }
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_EQ(m_ui.boxes[0].kind, Box::Kind::Error);
  EXPECT_EQ(m_ui.boxes[0].text, "写文件" + (Folder() / "data.bin").string() +
                                    "错误！\n文件正在使用中，请先关闭程序！");
  ASSERT_FALSE(m_ui.progress.empty());
  // The download can be about one full queue ahead of the failing write. With a queue of 16, say,
  // it would notice after roughly 20 of 48 blocks, near 42 percent, so staying under 50 shows that
  // the failure is noticed early.
  EXPECT_LT(m_ui.progress.back(), 50);
  EXPECT_EQ(test::ReadFile(Folder() / "first.txt"), "old first");
  EXPECT_EQ(test::ReadFile(Folder() / "data.bin"), "old data");
  EXPECT_FALSE(std::filesystem::exists(Folder() / ".drayko-update"));
  EXPECT_TRUE(std::filesystem::exists(Copy()));
  EXPECT_TRUE(m_clients.started.empty());
  // The list is worked through in order, and the file behind the failed one is not asked for.
  EXPECT_FALSE(Requested("/update/after.txt"));
  EXPECT_EQ(m_ui.step, WizardStep::Finish);
  EXPECT_EQ(RecordedVersion(), "<none>");
}

// A version file whose signature does not hold is treated like one with nothing newer: the check
// gives Current, no copy is stored, and RunUpdate after it returns false. The cases are a missing
// signature, two wrong signers, and a signature made for a different text.
TEST_F(UpdaterRun, AForgedVersionFileOffersNothingAndRecordsNothing) {
  const std::vector<std::string> forgeries = {"unsigned", "second", "impostor",
                                              "signature of another version file"};
  for (const std::string& forgery : forgeries) {
    SCOPED_TRACE(forgery);
    // The program itself is correctly signed, so refusing the update can only be due to the
    // version file.
    ServeProgram("/update/drayko.exe", "signed client");
    // A version far above the installed one, which would be offered if the signature were not
    // looked at.
    const std::string forged = "[drayko]\nVERSION=9e99\nFILE1=/update/drayko.exe\n";
    if (forgery == "unsigned") {
      ServeVersionFile(forged);
      std::filesystem::remove(Served("/update/update.ini.sig"));
    } else if (forgery == "signature of another version file") {
      ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
      // The file is signed with version 1.1 and then served again with that text replaced. Only
      // the version file is rewritten, so the signature beside it is genuine but belongs to the
      // earlier text.
      const std::string signedFile = test::ReadFile(Served("/update/update.ini"));
      Serve("/update/update.ini", std::string(signedFile).replace(signedFile.find("1.1"), 3, "9e99"));
    } else {
      // In the remaining cases the name of the forgery is also the name of the signer.
      ServeVersionFile(forged, forgery);
    }
    test::WriteFile(Folder() / "drayko.exe", "old client");
    Updater updater = MakeUpdater();
    EXPECT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Current);
    EXPECT_EQ(m_ui.statuses.back(), "您现在用的版本已是最新的！");
    EXPECT_FALSE(std::filesystem::exists(Copy()));
    EXPECT_FALSE(updater.RunUpdate());
    EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "old client");
    EXPECT_EQ(RecordedVersion(), "<none>");
    EXPECT_TRUE(m_clients.started.empty());
    EXPECT_FALSE(Requested("/update/drayko.exe"));
  }
}

// The copy is checked again when the update runs, not only when it is fetched. A line added in
// between breaks its signature, and the run stops before the first download.
TEST_F(UpdaterRun, ACopyChangedAfterTheCheckInstallsNothing) {
  const std::string client = ServeProgram("/update/drayko.exe", "signed client");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\n");
  test::WriteFile(Folder() / "drayko.exe", "old client");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  test::WriteFile(Copy(), test::ReadFile(Copy()) + "FILE2=/update/other.exe\n");
  EXPECT_FALSE(updater.RunUpdate());
  EXPECT_EQ(m_ui.step, WizardStep::Finish);
  EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "old client");
  EXPECT_EQ(RecordedVersion(), "<none>");
  EXPECT_FALSE(Requested("/update/drayko.exe"));
}

// A file can carry a good signature and still not be the one the version file lists. Only its hash
// shows that, so the hash has to be compared as well as the signature.
TEST_F(UpdaterRun, ASubstitutedSignedFileInstallsNothingAndRecordsNothing) {
  struct Case {
    std::string name;
    std::string listed;
    // Runs after the version file has been signed, so the listed hash belongs to the earlier
    // content.
    std::function<void()> substitute;
  };
  const std::vector<Case> cases = {
      {"another program of the publisher under the client's name", "/update/drayko.exe",
       [this] { ServeProgram("/update/drayko.exe", "the publisher's older client"); }},
      {"a changed data file", "/update/notes.txt",
       [this] { Serve("/update/notes.txt", "changed notes"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeProgram("/update/drayko.exe", "the new client");
    Serve("/update/notes.txt", "new notes");
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=" + c.listed + "\n");
    // Must stay behind ServeVersionFile. Before it, the changed file's hash would be listed and
    // the update would go through.
    c.substitute();
    test::WriteFile(Folder() / "drayko.exe", "old client");
    test::WriteFile(Folder() / "notes.txt", "old notes");
    m_ui.boxes.clear();
    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    EXPECT_FALSE(updater.RunUpdate());
    // The difference can only be found in the downloaded bytes, so the file must have been asked
    // for. The request may be noted late, hence the waiting form.
    EXPECT_TRUE(Requested(c.listed, true));
    EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "old client");
    EXPECT_EQ(test::ReadFile(Folder() / "notes.txt"), "old notes");
    EXPECT_FALSE(std::filesystem::exists(Folder() / "drayko.exe.upg"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "notes.txt.upg"));
    EXPECT_EQ(RecordedVersion(), "<none>");
    EXPECT_TRUE(std::filesystem::exists(Copy()));
    EXPECT_TRUE(m_ui.boxes.empty());
    EXPECT_TRUE(m_clients.started.empty());
  }
}

// Another run may record a version while this one waits for its button or downloads.
TEST_F(UpdaterRun, ALowerVersionIsNeverRecorded) {
  // Large enough for the window's events to be dispatched during the download, which is when the
  // callback below records the other version.
  Serve("/update/notes.txt", std::string(100'000, 'n'));
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/notes.txt\n");
  for (const bool duringDownload : {false, true}) {
    SCOPED_TRACE(duringDownload ? "recorded during the download" : "recorded before the update");
    // The first round leaves 1.2 recorded, so the second needs a lower version to start from.
    ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.0"));
    test::WriteFile(Folder() / "notes.txt", "old notes");
    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    if (duringDownload) {
      m_ui.onPump = [] { settings::Write("drayko", "VERSION", "1.2"); };
    } else {
      ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.2"));
    }
    // The two rounds end differently. With 1.2 recorded beforehand, RunUpdate finds 1.1 not newer
    // and returns false; recorded during the download, the run completes and returns true, but the
    // higher number stays.
    EXPECT_EQ(updater.RunUpdate(), duringDownload);
    m_ui.onPump = nullptr;
    EXPECT_EQ(RecordedVersion(), "1.2");
    // Found newer before anything was fetched, nothing is put in place.
    if (!duringDownload) {
      EXPECT_EQ(test::ReadFile(Folder() / "notes.txt"), "old notes");
      EXPECT_EQ(m_ui.statuses.back(), "您现在用的版本已是最新的！");
      EXPECT_EQ(m_ui.step, WizardStep::Finish);
    }
  }
}

// The third of four downloads breaks off halfway: the two staged before it never reach the
// folder, the fourth is never fetched.
TEST_F(UpdaterRun, ADownloadFailingAtTheThirdOfFourFilesChangesNothing) {
  const std::string third(200'000, 't');
  m_server.Server().Get("/update/third.bin", [&](const httplib::Request&, httplib::Response& reply) {
    reply.set_content_provider(third.size(), "application/octet-stream",
                               [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The reply announces 200,000 bytes. The first call, at offset 0,
                                 // sends 100,000; the next comes with offset 100,000, returns
                                 // false and so ends the connection before the announced length is
                                 // reached.
                                 if (offset >= third.size() / 2) return false;  // connection cut
                                 sink.write(third.data() + offset, third.size() / 2);
                                 return true;
                               });
  });
  const std::string client = ServeProgram("/update/drayko.exe", "new client");
  Serve("/update/notes.txt", "new notes");
  Serve("/update/third.bin", third);
  Serve("/update/fourth.txt", "new fourth");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\nFILE2=/update/notes.txt\n"
                   "FILE3=/update/third.bin\nFILE4=/update/fourth.txt\n");
  // Listed with its SHA-256, then served only by the handler that cuts it short.
  std::filesystem::remove(Served("/update/third.bin"));
  ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.0"));
  test::WriteFile(Folder() / "drayko.exe", "old client");
  test::WriteFile(Folder() / "notes.txt", "old notes");
  // Taken before the run and compared as a whole afterwards, which also catches a leftover staging
  // folder or temporary file.
  const auto before = FolderFiles(Folder());

  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_FALSE(updater.RunUpdate());
  EXPECT_TRUE(Requested("/update/third.bin", true));
  EXPECT_FALSE(Requested("/update/fourth.txt"));
  EXPECT_EQ(FolderFiles(Folder()), before);
  EXPECT_EQ(RecordedVersion(), "1.0");
  EXPECT_TRUE(std::filesystem::exists(Copy()));
  EXPECT_EQ(m_ui.step, WizardStep::Finish);
  EXPECT_TRUE(m_clients.started.empty());
  ASSERT_EQ(m_ui.boxes.size(), 1u);
  EXPECT_EQ(m_ui.boxes[0].kind, Box::Kind::Message);
}

// The new client ends at once or never reports: the old files come back, the old client is
// started, and the old version stays recorded.
TEST_F(UpdaterRun, ANewClientThatDoesNotComeUpIsRolledBack) {
  // Both ways of failing must lead to the same rollback. They differ in whether the new client has
  // to be ended first and in how long the updater waits.
  for (const auto behaviour : {RecordingClients::Behaviour::EndsAtOnce,
                               RecordingClients::Behaviour::StaysSilent}) {
    const bool silent = behaviour == RecordingClients::Behaviour::StaysSilent;
    SCOPED_TRACE(silent ? "silent for a minute" : "ends at once");
    const std::string client = ServeProgram("/update/drayko.exe", "broken client");
    Serve("/update/readme.txt", "new readme");
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\nFILE2=/update/readme.txt\n");
    ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.0"));
    test::WriteFile(Folder() / "drayko.exe", "old client");
    // Also drops the callback of the round before, which refers to an `atStarts` that no longer
    // exists.
    m_clients = {};
    m_clients.behaviour = behaviour;
    std::vector<std::map<std::string, std::string>> atStarts;
    // Captures the folder at each start, so the test sees what the new client and then the old
    // client were started from.
    m_clients.onStart = [&] { atStarts.push_back(FolderFiles(Folder())); };
    m_ui.statuses.clear();
    m_ui.boxes.clear();
    // A silent client is given up once the clock has passed the minute: ten seconds a look.
    m_tick = silent ? std::chrono::steady_clock::duration(std::chrono::seconds(10))
                    : std::chrono::milliseconds(1);

    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    const int pumpsBefore = m_ui.pumps;
    EXPECT_FALSE(updater.RunUpdate());
    // Two starts, the new client and then the old one. It is an ASSERT because both entries are
    // indexed below.
    ASSERT_EQ(atStarts.size(), 2u);
    EXPECT_EQ(atStarts[0].at("drayko.exe"), client);
    EXPECT_EQ(atStarts[0].at("readme.txt"), "new readme");
    // The second start is the old client, from the files put back.
    EXPECT_EQ(atStarts[1], (std::map<std::string, std::string>{{"drayko.exe", "old client"}}));
    // Both starts use the same path; only the contents behind it have changed.
    EXPECT_EQ(m_clients.started, (std::vector<std::filesystem::path>{Folder() / "drayko.exe",
                                                                     Folder() / "drayko.exe"}));
    // A silent client is still running and must be ended before the files are put back. One that
    // ended by itself needs no ending.
    EXPECT_EQ(m_clients.terminated, silent ? std::vector<int>{RecordingClients::kFirstPid}
                                           : std::vector<int>{});
    // The window's events went on being dispatched while the report was awaited.
    EXPECT_GE(m_ui.pumps - pumpsBefore, silent ? 5 : 0);
    EXPECT_EQ(FolderFiles(Folder()), atStarts[1]);
    EXPECT_EQ(RecordedVersion(), "1.0");
    EXPECT_TRUE(std::filesystem::exists(Copy()));
    EXPECT_EQ(m_ui.statuses.back(), "新版本未能启动，已恢复原来的版本！");
    EXPECT_EQ(m_ui.step, WizardStep::Finish);
    EXPECT_EQ(m_ui.listItem, "drayko 1.0");
    EXPECT_TRUE(m_ui.boxes.empty());
  }
}

// The undo after a new client that ended at once cannot put every file back: a folder of the
// name of the kept client, or of the added file, is in the way. The status says so, no client is
// started from the half-restored folder, nothing is recorded, and the journal stays: an update
// run again tries the undo again and says so while it still fails, and a start after the way is
// clear puts the old version back whole.
TEST_F(UpdaterRun, AnUndoThatCannotPutEveryFileBackSaysSoAndIsTriedAgain) {
  // The two names cover the two kinds of undo: drayko.exe has an old file to bring back,
  // readme.txt was added by the update and has to be removed.
  for (const std::string blocked : {"drayko.exe", "readme.txt"}) {
    SCOPED_TRACE(blocked + " in the way");
    const std::string client = ServeProgram("/update/drayko.exe", "broken client");
    Serve("/update/readme.txt", "new readme");
    ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\nFILE2=/update/readme.txt\n");
    ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.0"));
    test::WriteFile(Folder() / "drayko.exe", "old client");
    const auto oldFiles = FolderFiles(Folder());
    m_clients = {};
    m_clients.behaviour = RecordingClients::Behaviour::EndsAtOnce;
    m_clients.onStart = [&] {
      std::filesystem::remove_all(Folder() / blocked);
      // The folder gets a file inside it because an empty folder could simply be removed, and for
      // the added file that would clear the way.
      test::WriteFile(Folder() / blocked / "in the way", "");
    };
    m_ui.statuses.clear();
    m_ui.boxes.clear();

    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    EXPECT_FALSE(updater.RunUpdate());
    const std::string undoFailed = "未能完整恢复原来的版本！请重新运行更新。";
    EXPECT_EQ(m_ui.statuses.back(), undoFailed);
    // A single start, that of the new client. A rollback that works would have been followed by a
    // second one.
    EXPECT_EQ(m_clients.started, std::vector<std::filesystem::path>{Folder() / "drayko.exe"});
    EXPECT_EQ(m_ui.step, WizardStep::Finish);
    EXPECT_EQ(m_ui.listItem, "drayko 1.0");
    EXPECT_TRUE(m_ui.boxes.empty());
    EXPECT_EQ(RecordedVersion(), "1.0");
    EXPECT_TRUE(std::filesystem::exists(Copy()));
    EXPECT_TRUE(std::filesystem::exists(Folder() / ".drayko-update" / "journal"));

    Updater again = MakeUpdater();
    ASSERT_EQ(again.CheckForUpdate(), Updater::CheckResult::Newer);
    // The blocking folder is already there. The callback would only matter if a client were
    // started, which the unchanged count below rules out.
    m_clients.onStart = {};
    EXPECT_FALSE(again.RunUpdate());
    EXPECT_EQ(m_ui.statuses.back(), undoFailed);
    EXPECT_EQ(m_clients.started.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Folder() / ".drayko-update" / "journal"));

    std::filesystem::remove_all(Folder() / blocked);
    // With the way clear, the journal still holds enough to finish the undo, so the recovery works
    // without a new download.
    EXPECT_EQ(RecoverInterruptedUpdate(Folder(), Copy()), Recovery::Undone);
    EXPECT_EQ(FolderFiles(Folder()), oldFiles);
    EXPECT_EQ(RecordedVersion(), "1.0");
  }
}

// A crash after any step of the swap, and the next start: a copy of the folder taken at each
// step is settled as a start would, and holds the old version whole up to the new client's
// report, the new version whole after it.
TEST_F(UpdaterRun, ACrashAtAnyStepLeavesTheOldOrTheNewVersionWhole) {
  // One file that replaces an old one and one that is new, so the swap goes through both kinds of
  // steps.
  const std::string client = ServeProgram("/update/drayko.exe", "new client");
  Serve("/update/readme.txt", "new readme");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/drayko.exe\nFILE2=/update/readme.txt\n");
  test::WriteFile(Folder() / "drayko.exe", "old client");
  const auto oldFiles = FolderFiles(Folder());
  auto newFiles = oldFiles;
  newFiles["drayko.exe"] = client;
  newFiles["readme.txt"] = "new readme";

  test::TempDir crashes;
  std::vector<std::string> steps;
  m_onStep = [&](const std::string& step) {
    // The step is added before the copy is made, so the copies are numbered from 1: the folder for
    // steps[0] is "1". The loop below relies on this with i + 1.
    steps.push_back(step);
    std::filesystem::copy(Folder(), crashes.Path() / std::to_string(steps.size()),
                          std::filesystem::copy_options::recursive);
  };
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  EXPECT_TRUE(updater.RunUpdate());
  // The replaced client has a "kept" and a "placed" step, while the added readme.txt has no old
  // file to keep and only a "placed" one. "confirmed" marks the new client's report and comes
  // before the version is recorded.
  EXPECT_EQ(steps, (std::vector<std::string>{"staged", "journal", "kept drayko.exe",
                                             "placed drayko.exe", "placed readme.txt", "swapped",
                                             "confirmed", "recorded"}));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("crash after " + steps[i]);
    // The dividing line between undoing and finishing. A crash after "swapped" is still undone,
    // although the new files are already in place, because the new client had not reported yet.
    const bool confirmed = steps[i] == "confirmed" || steps[i] == "recorded";
    const std::filesystem::path folder = crashes.Path() / std::to_string(i + 1);
    // Puts the recorded version back to what it was at that step. For "confirmed" that is 1.0, so
    // the 1.1 expected below must come from the recovery itself.
    ASSERT_TRUE(settings::Write("drayko", "VERSION", steps[i] == "recorded" ? "1.1" : "1.0"));
    test::WriteFile(Copy(), "copy");
    EXPECT_EQ(RecoverInterruptedUpdate(folder, Copy()),
              confirmed ? Recovery::Finished : Recovery::Undone);
    // Neither map has an entry for the staging folder, so equality also shows that the recovery
    // cleared it away.
    EXPECT_EQ(FolderFiles(folder), confirmed ? newFiles : oldFiles);
    EXPECT_EQ(RecordedVersion(), confirmed ? "1.1" : "1.0");
    EXPECT_EQ(std::filesystem::exists(Copy()), !confirmed);
    // Settled once, a start finds nothing more to do.
    EXPECT_EQ(RecoverInterruptedUpdate(folder, Copy()), Recovery::Nothing);
  }
}

// The folder lock is taken by another holder between the check and the run. RunUpdate then returns
// false with its own status, before it asks the server for a listed file.
TEST_F(UpdaterRun, AnotherUpdaterAtWorkOnTheFolderStopsTheUpdate) {
  Serve("/update/notes.txt", "new notes");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/notes.txt\n");
  test::WriteFile(Folder() / "notes.txt", "old notes");
  Updater updater = MakeUpdater();
  ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
  {
    const auto other = FolderLock::TryTake(Folder());
    ASSERT_TRUE(other);
    // The lock also excludes a second holder in the same process, which is what allows the test to
    // play the other updater itself.
    EXPECT_FALSE(FolderLock::TryTake(Folder()));
    EXPECT_FALSE(updater.RunUpdate());
  }
  EXPECT_EQ(m_ui.statuses.back(), "另一个更新正在进行中！");
  EXPECT_EQ(m_ui.step, WizardStep::Finish);
  EXPECT_FALSE(Requested("/update/notes.txt"));
  EXPECT_EQ(test::ReadFile(Folder() / "notes.txt"), "old notes");
  EXPECT_EQ(RecordedVersion(), "<none>");
}

// A journal in the staging folder that is not ours, or that cannot be read, is no other update
// at work: the status says what stops the update, and the folder is left as it is.
TEST_F(UpdaterRun, AJournalThatIsNotOursStopsTheUpdateAndSaysSo) {
  Serve("/update/notes.txt", "new notes");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/notes.txt\n");
  const std::filesystem::path journal = Folder() / ".drayko-update" / "journal";
  // Three things found at the journal's path: a file with foreign content, a folder, and a
  // symbolic link.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"another program's", [&] { test::WriteFile(journal, "[backup]\nstate=running\n"); }},
      {"a folder", [&] { std::filesystem::create_directories(journal / "inside"); }},
      {"a link", [&] {
         // The link's target carries the text "drayko update journal", unlike the foreign file
         // above, so the case does not rest on foreign content.
         test::WriteFile(Folder() / "elsewhere", "drayko update journal\n");
         std::filesystem::create_directories(journal.parent_path());
         std::filesystem::create_symlink(Folder() / "elsewhere", journal);
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // Starts each case from an empty folder, so that the staging folder of the case before is
    // gone.
    std::filesystem::remove_all(Folder());
    test::WriteFile(Folder() / "notes.txt", "old notes");
    make();
    const auto before = FolderFiles(Folder());
    // Taken separately because FolderFiles does not go into subfolders; the first map shows the
    // staging folder only as "<folder>".
    const auto staged = FolderFiles(journal.parent_path());
    Updater updater = MakeUpdater();
    ASSERT_EQ(updater.CheckForUpdate(), Updater::CheckResult::Newer);
    EXPECT_FALSE(updater.RunUpdate());
    EXPECT_EQ(m_ui.statuses.back(), "无法识别.drayko-update中的记录，请移走后重试！");
    EXPECT_EQ(m_ui.step, WizardStep::Finish);
    // The journal is looked at before the first download, so a folder in this state costs no
    // transfer.
    EXPECT_FALSE(Requested("/update/notes.txt"));
    EXPECT_EQ(FolderFiles(Folder()), before);
    EXPECT_EQ(FolderFiles(journal.parent_path()), staged);
    EXPECT_EQ(RecordedVersion(), "<none>");
  }
}

}  // namespace
}  // namespace drayko::updater
