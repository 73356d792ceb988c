// The dialog's texts and states, read from its widgets: CUpdateDlg runs in the test's own
// process on the X display, against a loopback server.
#include "CUpdateApp.h"
#include "CUpdateDlg.h"
#include "E2eSupport.h"
#include "SettingsFile.h"

#include <gtk/gtk.h>

namespace drayko::test {
namespace {

// Holds copies of what a box showed, so a test can check them after the box is gone.
struct SeenBox {
  std::string title;
  std::string text;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  std::vector<std::string> buttons;
};

// Answers the next message box that opens with `response` and notes what it showed.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(GtkResponseType response) : m_response(response) {
    // Polls every 50 ms from the main loop, so a box that blocks its caller in a nested loop is
    // still answered. The source holds this pointer, so the object has to stay where it is while
    // the timer runs.
    m_source = g_timeout_add(50, &BoxAnswerer::Poll, this);
  }
  ~BoxAnswerer() {
    // Without this the timer would call Poll on a destroyed object.
    if (m_source != 0) g_source_remove(m_source);
  }
  const std::vector<SeenBox>& Seen() const { return m_seen; }

 private:
  // Looks through the toplevel windows for visible message boxes, records each one and then sends
  // it the chosen response.
  static gboolean Poll(gpointer data) {
    auto* self = static_cast<BoxAnswerer*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        continue;
      }
      GtkMessageDialog* box = GTK_MESSAGE_DIALOG(item->data);
      SeenBox seen;
      seen.title = gtk_window_get_title(GTK_WINDOW(box));
      gchar* text = nullptr;
      // g_object_get hands out a copy of the text, which is freed below once the string has been
      // taken.
      g_object_get(box, "text", &text, "message-type", &seen.type, nullptr);
      seen.text = text != nullptr ? text : "";
      g_free(text);
      // Buttons are looked up by response, so the list holds OK before Cancel whatever their order
      // on screen, and a button with another response is not recorded.
      for (const GtkResponseType response : {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL}) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
        if (button != nullptr) seen.buttons.push_back(gtk_button_get_label(GTK_BUTTON(button)));
      }
      self->m_seen.push_back(seen);
      // The box is recorded before the response, as its owner may destroy it on being answered.
      gtk_dialog_response(GTK_DIALOG(box), self->m_response);
    }
    g_list_free(windows);
    // The timer goes on, so a second box is answered and recorded too; the tests check the number
    // seen to catch an unexpected one.
    return G_SOURCE_CONTINUE;
  }

  GtkResponseType m_response;
  guint m_source = 0;
  std::vector<SeenBox> m_seen;
};

// Gives every test its own home, install and server folders, and builds the dialog with recording
// clients in place of real processes.
class UpdaterDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // GTK is initialised once for the suite. Without a display the flag stays false and every test
    // is skipped.
    if (std::getenv("DISPLAY") != nullptr) s_haveDisplay = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    if (!s_haveDisplay) GTEST_SKIP() << "needs an X display (xvfb-run)";
    const char* home = std::getenv("HOME");
    m_oldHome = home != nullptr ? home : "";
    // The settings file is found through HOME on every call, so this sends the tests' reads and
    // writes to the temporary folder.
    setenv("HOME", m_home.Path().c_str(), 1);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when m_oldHome was never filled; the check keeps
    // HOME from being overwritten with an empty string.
    if (s_haveDisplay) setenv("HOME", m_oldHome.c_str(), 1);
  }

  std::filesystem::path Cache() const { return m_home.Path() / "cache"; }
  void Serve(const std::string& path, const std::string& content) {
    // The leading slash is dropped because joining an absolute path would replace the server root
    // instead of extending it.
    WriteFile(m_serverRoot.Path() / path.substr(1), content);
  }
  // The version file as the publisher puts it out, after the files it lists.
  void ServeVersionFile(const std::string& content) {
    // The file is written first, since the signature is made over its content.
    Serve("/update/update.ini", content);
    TestPki::Get().SignVersionFile(m_serverRoot.Path() / "update" / "update.ini", "publisher");
  }

  // Builds a dialog for installed version 1.0. Tests fill m_processes before the call, because it
  // is handed to the clients here.
  std::unique_ptr<CUpdateDlg> MakeDialog(int port) {
    UpdateEnvironment environment;
    environment.places = {m_install.Path(), Cache()};
    auto clients = std::make_unique<RecordingClients>();
    // Ownership moves into the environment below. This pointer is kept only to inspect the
    // recorded calls and must not be used once the dialog that took them is gone.
    m_clients = clients.get();
    m_clients->processes = m_processes;
    environment.clients = std::move(clients);
    // The running updater's signature, by the test publisher.
    const auto reference = m_home.Path() / "update.exe";
    // The literal is split because 'E' is a hex digit and would otherwise be read as part of the
    // \x escape.
    WriteFile(reference, "\x7f" "ELF the running updater");
    TestPki::Get().Sign(reference, "publisher");
    environment.verifier = std::make_unique<updater::SignatureVerifier>(reference);
    return std::make_unique<CUpdateDlg>(
        nullptr, updater::UpdateTarget{"drayko", "1.0", "127.0.0.1", port, "/update/update.ini"},
        std::move(environment));
  }
  static void DrainEvents() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }
  static std::string Label(GtkButton* button) { return gtk_button_get_label(button); }

  static inline bool s_haveDisplay = false;
  TempDir m_home;
  TempDir m_install;
  TempDir m_serverRoot;
  std::string m_oldHome;
  std::vector<platform::ProcessEntry> m_processes;
  RecordingClients* m_clients = nullptr;
};

// Takes one update from the found version to the end: the first click downloads and installs, the
// second closes the dialog with IDOK.
TEST_F(UpdaterDialog, ShowsTheNewVersionAndWalksThroughTheWizard) {
  Serve("/update/readme.txt", std::string(20'000, 'r'));
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/readme.txt\n");
  WriteFile(m_install.Path() / "readme.txt", "old");
  UpdateServer server(m_serverRoot.Path());
  auto dialog = MakeDialog(server.Port());
  ASSERT_TRUE(dialog->Create());
  dialog->Show();
  DrainEvents();

  EXPECT_STREQ(gtk_window_get_title(dialog->Window()), "Update");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(dialog->Window())));
  EXPECT_EQ(dialog->ListItemText(), "drayko 1.0");
  EXPECT_EQ(dialog->StatusText(), "发现新的版本:drayko 1.1");
  EXPECT_EQ(Label(dialog->WizardButton()), "更新(_U)");
  EXPECT_TRUE(gtk_button_get_use_underline(dialog->WizardButton()));
  EXPECT_EQ(Label(dialog->CancelButton()), "取消(_C)");
  EXPECT_TRUE(gtk_widget_has_default(GTK_WIDGET(dialog->WizardButton())));
  EXPECT_EQ(gtk_window_get_icon(dialog->Window()) != nullptr, true);
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-dialog-newer.png");

  gtk_button_clicked(dialog->WizardButton());
  DrainEvents();
  EXPECT_EQ(dialog->StatusText(), "完成更新！");
  EXPECT_EQ(Label(dialog->WizardButton()), "完成(_O)");
  EXPECT_EQ(dialog->ListItemText(), "drayko 1.1");
  EXPECT_DOUBLE_EQ(dialog->ProgressFraction(), 1.0);
  EXPECT_EQ(ReadFile(m_install.Path() / "readme.txt"), std::string(20'000, 'r'));
  // Finishing the update starts the client from the install folder, before the last button is
  // pressed.
  EXPECT_EQ(m_clients->started, std::vector<std::filesystem::path>{m_install.Path() / "drayko.exe"});
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-dialog-done.png");

  EXPECT_FALSE(dialog->Ended());
  // The same button now means finish, so this click ends the dialog instead of starting another
  // update.
  gtk_button_clicked(dialog->WizardButton());
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(dialog->Result(), CUpdateDlg::IDOK);
}

// The published version equals the installed 1.0, so Create returns false and the dialog has
// already ended. The version file must not be left in the cache.
TEST_F(UpdaterDialog, NothingNewerEndsBeforeTheWindowIsShown) {
  ServeVersionFile("[drayko]\nVERSION=1.0\n");
  UpdateServer server(m_serverRoot.Path());
  auto dialog = MakeDialog(server.Port());
  EXPECT_FALSE(dialog->Create());
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(dialog->StatusText(), "您现在用的版本已是最新的！");
  EXPECT_FALSE(std::filesystem::exists(Cache() / "update.ini"));
}

TEST_F(UpdaterDialog, AFailedCheckKeepsTheNextButtonAndCancelEnds) {
  // Nothing listens on this port at first, so the check fails. The server started further down
  // takes the same port, because the dialog keeps the address it was built with.
  const int port = UnusedPort();
  auto dialog = MakeDialog(port);
  ASSERT_TRUE(dialog->Create());
  dialog->Show();
  DrainEvents();
  EXPECT_EQ(dialog->StatusText(), "连接服务器失败！");
  EXPECT_EQ(Label(dialog->WizardButton()), "下一步(_N)");
  EXPECT_EQ(dialog->ListItemText(), "drayko 1.0");
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-dialog-no-server.png");

  ServeVersionFile("[drayko]\nVERSION=1.1\n");
  UpdateServer server(m_serverRoot.Path(), "127.0.0.1", port);
  // The button repeats the check in the same dialog, which now finds 1.1 and offers the update.
  gtk_button_clicked(dialog->WizardButton());
  EXPECT_EQ(dialog->StatusText(), "发现新的版本:drayko 1.1");
  EXPECT_EQ(Label(dialog->WizardButton()), "更新(_U)");

  gtk_button_clicked(dialog->CancelButton());
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(dialog->Result(), CUpdateDlg::IDCANCEL);
}

// Runs the update once for each answer. Both rounds end with the update completed; the answer only
// decides whether process 4242 is terminated.
TEST_F(UpdaterDialog, AsksBeforeEndingTheRunningClient) {
  ServeVersionFile("[drayko]\nVERSION=1.1\n");
  UpdateServer server(m_serverRoot.Path());
  m_processes = {{4242, "drayko.exe", m_install.Path() / "drayko.exe"}};
  for (const GtkResponseType answer : {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL}) {
    // Puts the stored version back to 1.0, so that the second round does not start from what the
    // first one left.
    ASSERT_TRUE(settings::Write("drayko", "VERSION", "1.0"));
    auto dialog = MakeDialog(server.Port());
    ASSERT_TRUE(dialog->Create());
    dialog->Show();
    // Has to exist before the click, which returns only after the box has been answered.
    BoxAnswerer answerer(answer);
    gtk_button_clicked(dialog->WizardButton());
    ASSERT_EQ(answerer.Seen().size(), 1u);
    const SeenBox& box = answerer.Seen()[0];
    EXPECT_EQ(box.title, "update");
    EXPECT_EQ(box.text, "drayko已在运行！\n请先关闭程序才能进行更新！\n如果选择确定将强行关闭程序！");
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"确定", "取消"}));
    // Each round has a new dialog with new clients, so the second list does not carry over the
    // first round's process.
    EXPECT_EQ(m_clients->terminated,
              answer == GTK_RESPONSE_OK ? std::vector<int>{4242} : std::vector<int>{});
    EXPECT_EQ(dialog->StatusText(), "完成更新！");
  }
}

// The file is staged and checked, but its place holds a folder that is not ours to replace.
TEST_F(UpdaterDialog, AFileThatCannotBePutInPlaceStopsWithTheFileInUseBox) {
  Serve("/update/held.txt", "new");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/held.txt\n");
  std::filesystem::create_directories(m_install.Path() / "held.txt");
  UpdateServer server(m_serverRoot.Path());
  auto dialog = MakeDialog(server.Port());
  ASSERT_TRUE(dialog->Create());
  dialog->Show();
  BoxAnswerer answerer(GTK_RESPONSE_OK);
  gtk_button_clicked(dialog->WizardButton());
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].type, GTK_MESSAGE_ERROR);
  EXPECT_EQ(answerer.Seen()[0].text, "写文件" + (m_install.Path() / "held.txt").string() +
                                         "错误！\n文件正在使用中，请先关闭程序！");
  EXPECT_EQ(Label(dialog->WizardButton()), "完成(_O)");
  EXPECT_EQ(dialog->StatusText(), "/update/held.txt完成更新!");
  EXPECT_TRUE(std::filesystem::is_directory(m_install.Path() / "held.txt"));
  EXPECT_FALSE(std::filesystem::exists(m_install.Path() / ".drayko-update"));
  EXPECT_EQ(settings::Read("drayko", "VERSION", "<none>", 128), "<none>");
}

TEST_F(UpdaterDialog, ANewClientThatEndsAtOnceIsUndoneAndSaysSo) {
  Serve("/update/readme.txt", "new");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/readme.txt\n");
  WriteFile(m_install.Path() / "readme.txt", "old");
  UpdateServer server(m_serverRoot.Path());
  auto dialog = MakeDialog(server.Port());
  m_clients->behaviour = RecordingClients::Behaviour::EndsAtOnce;
  ASSERT_TRUE(dialog->Create());
  dialog->Show();
  gtk_button_clicked(dialog->WizardButton());
  DrainEvents();
  EXPECT_EQ(dialog->StatusText(), "新版本未能启动，已恢复原来的版本！");
  EXPECT_EQ(Label(dialog->WizardButton()), "完成(_O)");
  EXPECT_EQ(dialog->ListItemText(), "drayko 1.0");
  EXPECT_EQ(ReadFile(m_install.Path() / "readme.txt"), "old");
  EXPECT_EQ(m_clients->started.size(), 2u);
  Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) / "updater-dialog-undone.png");
  EXPECT_EQ(settings::Read("drayko", "VERSION", "<none>", 128), "<none>");
}

// The texts of an update that cannot go on from what a former one left: each fits the one line
// of the status, and no client is started.
TEST_F(UpdaterDialog, WhatAFormerUpdateLeftIsSaidOnTheStatusLine) {
  const std::filesystem::path stage = m_install.Path() / ".drayko-update";
  struct Case {
    std::string name;
    std::function<void()> leave;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"another program's journal",
       [&] { WriteFile(stage / "journal", "[backup]\nstate=running\n"); },
       "无法识别.drayko-update中的记录，请移走后重试！"},
      {"an undo that did not go through",
       [&] {
         WriteFile(stage / "journal", "drayko update journal\nprogram drayko\nversion 1.1\n"
                                      "state swapped\nadd readme.txt\n");
         WriteFile(m_install.Path() / "readme.txt" / "in the way", "");
       },
       "未能完整恢复原来的版本！请重新运行更新。"},
  };
  Serve("/update/notes.txt", "new");
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/notes.txt\n");
  UpdateServer server(m_serverRoot.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(m_install.Path());
    c.leave();
    auto dialog = MakeDialog(server.Port());
    ASSERT_TRUE(dialog->Create());
    dialog->Show();
    gtk_button_clicked(dialog->WizardButton());
    DrainEvents();
    EXPECT_EQ(dialog->StatusText(), c.status);
    EXPECT_EQ(Label(dialog->WizardButton()), "完成(_O)");
    EXPECT_TRUE(m_clients->started.empty());
    EXPECT_TRUE(std::filesystem::exists(stage / "journal"));
    // The label is given its rectangle's width; the dialog clips what goes beyond.
    int natural = 0;
    int rectangle = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(dialog->StatusLabel()), nullptr, &natural);
    gtk_widget_get_size_request(GTK_WIDGET(dialog->StatusLabel()), &rectangle, nullptr);
    EXPECT_LE(natural, rectangle);
    // Painted on the frame clock's next ticks, after the events already queued.
    const auto painted = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < painted) {
      DrainEvents();
      g_usleep(10'000);
    }
    Screenshot(std::filesystem::path(DRAYKO_SCREENSHOT_DIR) /
               ("updater-dialog-left-" + std::to_string(&c - cases.data()) + ".png"));
  }
  EXPECT_EQ(settings::Read("drayko", "VERSION", "<none>", 128), "<none>");
}

TEST_F(UpdaterDialog, CancelDuringADownloadStopsIt) {
  // Large enough that the download outlasts the window's dispatch interval many times over,
  // however fast the loopback is.
  Serve("/update/big.txt", std::string(64'000'000, 'b'));
  ServeVersionFile("[drayko]\nVERSION=1.1\nFILE1=/update/big.txt\n");
  WriteFile(m_install.Path() / "big.txt", "old");
  UpdateServer server(m_serverRoot.Path());
  auto dialog = MakeDialog(server.Port());
  ASSERT_TRUE(dialog->Create());
  dialog->Show();
  // The press of Cancel waits in the event queue and is dispatched between two pieces.
  g_idle_add(+[](gpointer button) -> gboolean {
    // Queued as an idle callback before the update starts, this runs when the download dispatches
    // events, inside the click on the wizard button below.
    gtk_button_clicked(GTK_BUTTON(button));
    return G_SOURCE_REMOVE;
  }, dialog->CancelButton());
  // Returns only after the cancelled download has unwound, so the checks can follow without
  // draining events.
  gtk_button_clicked(dialog->WizardButton());
  EXPECT_TRUE(dialog->Ended());
  EXPECT_EQ(dialog->Result(), CUpdateDlg::IDCANCEL);
  // Compared inside EXPECT_TRUE so that a failure does not print up to 64 MB of file content.
  EXPECT_TRUE(ReadFile(m_install.Path() / "big.txt") == "old");
  // The partial download has to be removed as well, with the old file left in place.
  EXPECT_FALSE(std::filesystem::exists(m_install.Path() / "big.txt.upg"));
  EXPECT_EQ(settings::Read("drayko", "VERSION", "<none>", 128), "<none>");
}

// Starts the whole application with stored versions that spoil its arguments. Each case must show
// exactly one error box, and InitInstance must return false.
TEST_F(UpdaterDialog, StartUpErrorsShowTheirBoxAndNoDialog) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // An empty version leaves two pieces.
      {"", std::string("用法:update.exe 程序名 版本 版本文件 URL\n update.exe drayko 1.0 ") +
               DRAYKO_UPDATE_URL},
      // A blank in the version makes "beta" the URL.
      {"1.0 beta", "版本文件URL应一http://开头!"},
  };
  for (const auto& [version, text] : cases) {
    SCOPED_TRACE("VERSION=" + version);
    ASSERT_TRUE(settings::Write("drayko", "VERSION", version));
    // Created before InitInstance, which shows the box and waits for its answer.
    BoxAnswerer answerer(GTK_RESPONSE_OK);
    EXPECT_FALSE(CUpdateApp().InitInstance());
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text, text);
    EXPECT_EQ(answerer.Seen()[0].type, GTK_MESSAGE_ERROR);
    EXPECT_EQ(answerer.Seen()[0].title, "update");
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      // A window may exist as long as it is not a visible one titled "Update", the title of the
      // dialog.
      EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(item->data)) &&
                   g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), "Update") == 0);
    }
    g_list_free(windows);
  }
}

}  // namespace
}  // namespace drayko::test
