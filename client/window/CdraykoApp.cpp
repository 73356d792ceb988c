#include "CdraykoApp.h"

#include "BrowserEnvironment.h"
#include "CdraykoDlg.h"
#include "ClassFactory.h"
#include "CommandLine.h"
#include "MessageBox.h"
#include "Registry.h"
#include "ServiceFile.h"
#include "SessionClient.h"
#include "UpdateCheck.h"

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

#ifndef DRAYKO_WEB_DOMAIN
#error "DRAYKO_WEB_DOMAIN must be set by the build"
#endif

namespace drayko::client {
namespace {

std::string EngineVersion() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// Test-only: a shorter period of the updater timer, so tests need not wait three hours.
guint UpdatePeriodMs() {
  const char* value = std::getenv("DRAYKO_TEST_UPDATE_PERIOD_MS");
  if (value == nullptr || *value == '\0') return kUpdatePeriodMs;
  char* end = nullptr;
  const unsigned long period = std::strtoul(value, &end, 10);
  return (*end == '\0' && period > 0 && period <= kUpdatePeriodMs) ? guint(period) : kUpdatePeriodMs;
}

std::string StartupId() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

int CdraykoApp::InitInstance(int argc, char** argv) {
  SettleUpdateAtStart(argv);
  // One name however the program was started (by path, through a link, by the bus), so the
  // window's class and the notifications match the desktop entry.
  g_set_prgname(kProgramName);
  const CommandLineInfo commandLine =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Registration runs only write or remove a file: they need no display.
  const bool registration =
      commandLine.shellCommand == ShellCommand::Register || commandLine.shellCommand == ShellCommand::Unregister;
  // Opening the display takes the launcher's startup id out of the environment; a client that
  // shows its window for this start needs it to be let take the focus.
  const std::string startupId = StartupId();
  // Classic scroll bars: an overlay indicator is painted over the page's own masks beside its panes.
  g_setenv("GTK_OVERLAY_SCROLLING", "0", TRUE);
  const bool display = gtk_init_check(&argc, &argv);
  if (!display && !registration) {
    std::fprintf(stderr, "drayko.exe: cannot open the display; the client needs a graphical session\n");
    return 1;
  }
  if (display) gdk_set_program_class(kProgramName);

  platform::FileRegistry registry(platform::FileRegistry::DefaultFolder(), EngineVersion());
  PrepareBrowserEnvironment(registry, DRAYKO_WEB_DOMAIN, [display](const std::string& text) {
    if (display) {
      platform::ShowMessageBox(nullptr, "Error", text);
    } else {
      std::fprintf(stderr, "drayko.exe: %s\n", text.c_str());
    }
    std::exit(kFatalExitCode);
  });

  ClassFactory factory([this] { return m_pMainWnd; });
  switch (commandLine.shellCommand) {
    case ShellCommand::Embedding:
      factory.RegisterRunning();
      break;
    case ShellCommand::Unregister:
      UnregisterServer();
      return 0;
    case ShellCommand::Register:
      RegisterServer();
      return 0;
    case ShellCommand::Normal:
      RegisterServer();
      break;
  }

  // An ordinary start hands over to the client already running in the session. Automation and
  // WebDriver starts keep a process of their own.
  SessionClient session([this](const std::string& id) {
    if (m_pMainWnd != nullptr) m_pMainWnd->Present(id);
  });
  if (commandLine.shellCommand == ShellCommand::Normal && !commandLine.webDriverSession &&
      session.HandOver(startupId)) {
    return 0;
  }

  CdraykoDlg dialog({.webDriverSession = commandLine.webDriverSession,
                     .updatePeriodMs = UpdatePeriodMs()});
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return 0;
}

}  // namespace drayko::client
