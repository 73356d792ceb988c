// The client program: prepares the web engine's environment, acts on the command line and runs
// the main window until it ends.
#pragma once

namespace drayko::client {

class CdraykoDlg;

// The program's name towards the desktop: window class, desktop entry, notifications.
inline constexpr const char* kProgramName = "drayko";

// Exit code of a fatal start-up failure (0xFFFFFFFF, which a process exit status carries as 255).
inline constexpr int kFatalExitCode = -1;

class CdraykoApp {
 public:
  // Returns the process exit code.
  int InitInstance(int argc, char** argv);

 private:
  CdraykoDlg* m_pMainWnd = nullptr;  // the main window while it runs
};

}  // namespace drayko::client
