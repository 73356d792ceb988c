// Download throughput of the updater on loopback beside the curl command line: a 100 MB file
// fetched by Updater::DownloadFile (2048-byte pieces, window events dispatched at most every
// 15 ms, staged in the staging folder, checked against its SHA-256 and flushed to disk) and by
// `curl -s -o`, from the same server. Since curl does not check what it fetched, the same
// download followed by the check the updater makes (`openssl dgst -sha256`, the same library's
// SHA-256) is timed too.
#include "Sha256.h"
#include "Updater.h"

#include <httplib.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// 104,857,600 bytes, a whole number of MiB, so the throughput figures at the end divide without a
// remainder.
constexpr std::size_t kFileSize = 100u * 1024 * 1024;
constexpr int kRounds = 3;

class BenchUi final : public drayko::updater::UpdateUi {
 public:
  explicit BenchUi(bool gtk) : m_gtk(gtk) {}
  void SetStatus(const std::string&) override {}
  void SetProgress(int) override {}
  void SetListItem(const std::string&) override {}
  void SetWizardStep(drayko::updater::WizardStep) override {}
  void SetBusy(bool) override {}
  bool ConfirmOkCancel(const std::string&) override { return false; }
  void ShowMessage(const std::string& text) override { throw std::runtime_error(text); }
  void ShowError(const std::string& text) override { throw std::runtime_error(text); }
  bool DispatchPendingEvents(int limit) override {
    // `m_gtk` is tested first, so GTK is never asked for events without a display. The loop ends
    // at the limit or when the queue is empty: with a limit of 5 and two events waiting it runs
    // twice. FALSE keeps an iteration from blocking.
    for (int i = 0; m_gtk && i < limit && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
    return true;
  }

 private:
  bool m_gtk;
};

// Reports no running clients and starts or ends none, so the updater cannot touch a real process
// through it.
class NoClients final : public drayko::updater::ClientControl {
 public:
  std::vector<drayko::platform::ProcessEntry> Processes() override { return {}; }
  bool Terminate(int) override { return false; }
  std::optional<int> Start(const std::filesystem::path&, const std::filesystem::path&) override {
    return std::nullopt;
  }
  bool HasEnded(int) override { return true; }
};

class TrustNothing final : public drayko::updater::ProgramVerifier {
 public:
  bool IsTrusted(int) override { return false; }
  bool IsTrustedDetached(std::string_view, std::string_view) override { return false; }
};

// Fractional seconds: 250 ms becomes 0.25.
double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drayko-bench-XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern` itself, so `dir` may be taken from it only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::filesystem::path served = dir / "served";
  const std::filesystem::path folder = dir / "install";
  std::filesystem::create_directories(served);
  std::filesystem::create_directories(folder);
  drayko::updater::ListedFile listed{"/update/big.bin", ""};
  {
    // Bytes that vary with their position: each is the low eight bits of the shifted product, so
    // byte 0 is 0x00 and byte 1 is 0xBB. The inner scope releases this buffer before anything is
    // timed.
    std::string content(kFileSize, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char((i * 2654435761u) >> 13);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server offers it.
    std::ofstream(served / "big.bin", std::ios::binary) << content;
    drayko::updater::Sha256 digest;
    digest.Update(content.data(), content.size());
    listed.sha256 = digest.HexDigest();
  }

  httplib::Server server;
  server.set_mount_point("/update", served.string());
  // Bound before the thread starts: the port the system picked is needed for the updater and for
  // the URL.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const bool gtk = gtk_init_check(nullptr, nullptr);
  BenchUi ui(gtk);
  NoClients clients;
  TrustNothing verifier;
  drayko::updater::Updater updater({"drayko", "1.0", "127.0.0.1", port, "/update/update.ini"},
                                   {folder, dir / "cache"}, ui, clients, verifier);
  updater.Prepare();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/update/big.bin";
  const std::string curl = "curl -s -o '" + (dir / "curl.bin").string() + "' " + url;
  // `&&` skips the digest after a failed download and hands curl's exit status on, so the round is
  // not counted.
  const std::string curlChecked = curl + " && openssl dgst -sha256 '" + (dir / "curl.bin").string() + "' >/dev/null";

  // Start values far above any real round, so the first measurement replaces them.
  double best = 1e9;
  double bestCurl = 1e9;
  double bestChecked = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // A fresh swap for each round, begun before the clock starts. Only DownloadFile lies inside
    // the timed span; the size check and Discard come after it.
    drayko::updater::InstallSwap swap(folder);
    if (!swap.Begin()) return 1;
    auto start = Clock::now();
    if (!updater.DownloadFile(listed, swap)) return 1;
    best = std::min(best, Seconds(Clock::now() - start));
    if (std::filesystem::file_size(swap.StagedName("big.bin")) != kFileSize) return 1;
    swap.Discard();

    start = Clock::now();
    // The time includes starting the shell and curl, as it would on a command line.
    if (std::system(curl.c_str()) != 0) return 1;
    bestCurl = std::min(bestCurl, Seconds(Clock::now() - start));

    start = Clock::now();
    if (std::system(curlChecked.c_str()) != 0) return 1;
    bestChecked = std::min(bestChecked, Seconds(Clock::now() - start));
  }
  // listen_after_bind returns only once the server is stopped, so join would wait forever without
  // this. The folder is removed after the server has let go of it.
  server.stop();
  serving.join();
  std::filesystem::remove_all(dir);

  const double megabytes = double(kFileSize) / (1024 * 1024);
  std::printf("file: %.0f MiB over loopback, best of %d rounds%s\n", megabytes, kRounds,
              gtk ? ", window events dispatched during the download" : ", no display");
  std::printf("update.exe DownloadFile: %8.3f s  %8.1f MiB/s\n", best, megabytes / best);
  std::printf("curl -s -o:              %8.3f s  %8.1f MiB/s\n", bestCurl, megabytes / bestCurl);
  // Times are divided curl first, which makes this a ratio of speeds: 0.2 s for curl and 0.4 s for
  // the updater print 0.50, half of curl's throughput.
  std::printf("ratio update.exe / curl: %8.2f\n", bestCurl / best);
  std::printf("curl -s -o, openssl dgst: %7.3f s  %8.1f MiB/s\n", bestChecked, megabytes / bestChecked);
  std::printf("ratio update.exe / curl and its check: %4.2f\n", bestChecked / best);
  return 0;
}
