#include "CdraykoApp.h"

#include "BrowserEnvironment.h"
#include "CdraykoDlg.h"
#include "ClassFactory.h"
#include "CommandLine.h"
#include "MessageBox.h"
#include "Registry.h"
#include "ServiceFile.h"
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

  CdraykoDlg dialog({.webDriverSession = commandLine.webDriverSession,
                     .updatePeriodMs = UpdatePeriodMs()});
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return 0;
}

}  // namespace drayko::client
