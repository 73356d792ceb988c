// A stand-in for drayko.exe in the updater's end-to-end tests. Like the client it first settles
// an update cut short (an undo starts the client that was put back in its place), then notes
// its start in client.log in its working folder, reports that it came up and waits to be ended
// (two minutes at most, so a forgotten one goes away by itself). Built with
// DRAYKO_STANDIN_EXITS_AT_ONCE it is a broken client: it notes its start and ends at once.
#include "InstallSwap.h"
#include "Paths.h"
#include "VersionFile.h"

#include <fstream>
#include <unistd.h>

int main(int, char** argv) {
  const std::filesystem::path folder = drayko::platform::ExecutableDir();
  if (drayko::updater::RecoverInterruptedUpdate(
          folder, drayko::platform::UserCacheDir() / drayko::updater::kVersionFileName) ==
      drayko::updater::Recovery::Undone) {
    execv((folder / "drayko.exe").c_str(), argv);
  }
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::ofstream("client.log", std::ios::app)
      << "started " << getpid() << ' ' << (length > 0 ? self : "?") << std::endl;
#ifdef DRAYKO_STANDIN_EXITS_AT_ONCE
  return 1;
#else
  drayko::updater::ReportCameUp(folder, int(getpid()));
  alarm(120);
  for (;;) pause();
#endif
}
