// A stand-in for drayko.exe in the updater's end-to-end tests: it notes each start in
// client.log in its working folder and then waits to be ended (two minutes at most, so a
// forgotten one goes away by itself).
#include <fstream>
#include <unistd.h>

int main() {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::ofstream("client.log", std::ios::app)
      << "started " << getpid() << ' ' << (length > 0 ? self : "?") << std::endl;
  alarm(120);
  for (;;) pause();
}
