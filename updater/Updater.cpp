#include "Updater.h"

#include "IniFile.h"
#include "SettingsFile.h"
#include "Shell.h"
#include "Texts.h"
#include "VersionFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drayko::updater {
namespace {

// The connect time-out; a few milliseconds fail on any real network.
constexpr std::chrono::seconds kConnectTimeout{5};
// The system's description of a failure is shown cut to a 1024-character buffer.
constexpr std::size_t kErrorTextChars = 1023;

class FileHandle {
 public:
  explicit FileHandle(int fd) : m_fd(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Valid() const { return m_fd >= 0; }
  int Get() const { return m_fd; }
  bool Close() {
    if (m_fd < 0) return true;
    const bool ok = close(m_fd) == 0;
    m_fd = -1;
    return ok;
  }

 private:
  int m_fd;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= std::size_t(written);
  }
  return true;
}

// Pieces are collected before they go to the file: one write per 2048-byte piece made the
// system calls, not the network, the limit of a download on a fast link.
class PieceWriter {
 public:
  explicit PieceWriter(int fd) : m_fd(fd) { m_buffer.reserve(kBufferSize); }
  bool Write(const char* data, std::size_t size) {
    m_buffer.insert(m_buffer.end(), data, data + size);
    return m_buffer.size() < kBufferSize || Flush();
  }
  bool Flush() {
    const bool ok = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  int m_fd;
  std::vector<char> m_buffer;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::filesystem::path Canonical(const std::filesystem::path& path) {
  std::error_code error;
  const auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical;
}

// A new file keeps the permissions of the one it replaces; a program file that is new to the
// folder must be executable to be started.
mode_t ModeFor(const std::filesystem::path& localName) {
  struct stat old {};
  if (stat(localName.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 0777;
  return IsProgramFile(localName) ? 0755 : 0644;
}

std::string CutErrorText(std::string text) {
  return ini::CutToUtf16Units(text, kErrorTextChars);
}

}  // namespace

std::vector<platform::ProcessEntry> SystemClientControl::Processes() {
  return platform::ListProcesses();
}

bool SystemClientControl::Terminate(int pid) { return platform::TerminateProcess(pid); }

void SystemClientControl::Start(const std::filesystem::path& folder,
                                const std::filesystem::path& file) {
  platform::OpenProgram(folder, file);
}

Updater::Updater(UpdateTarget target, UpdatePlaces places, UpdateUi& ui, ClientControl& clients,
                 ProgramVerifier& verifier)
    : m_target(std::move(target)),
      m_places{Canonical(places.ownFolder), std::move(places.cacheFolder)},
      m_ui(ui),
      m_clients(clients),
      m_verifier(verifier),
      m_session(std::string(texts::kAppName)) {}

void Updater::Prepare() {
  m_session.SetConnectTimeout(kConnectTimeout);
  m_ui.SetListItem(m_target.program + " " + m_target.installedVersion);
}

std::filesystem::path Updater::VersionFileCopy() const {
  return m_places.cacheFolder / kVersionFileName;
}

void Updater::SetStep(WizardStep step) {
  m_step = step;
  m_ui.SetWizardStep(step);
}

bool Updater::Pump() {
  if (!m_leaving && !m_ui.DispatchPendingEvents(kEventsPerPiece)) m_leaving = true;
  return !m_leaving;
}

bool Updater::WriteVersionFileCopy(platform::HttpRequest& request) {
  std::error_code error;
  if (std::filesystem::create_directories(m_places.cacheFolder, error)) {
    std::filesystem::permissions(m_places.cacheFolder, std::filesystem::perms::owner_all, error);
  }
  const std::filesystem::path copy = VersionFileCopy();
  FileHandle file(open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.Valid()) return false;
  std::array<char, kPieceSize> piece{};
  for (;;) {
    const auto count = request.Read(piece);
    if (!count) return false;
    if (*count == 0) break;
    if (!WriteAll(file.Get(), piece.data(), *count)) return false;
  }
  return file.Close();
}

Updater::CheckResult Updater::CheckForUpdate() {
  m_ui.SetStatus(std::string(texts::kConnecting));
  platform::HttpRequest request(m_session, m_target.host, m_target.port, m_target.object);
  request.SetWaitHook([this] { return Pump(); });
  if (!request.Send()) {
    m_ui.SetStatus(std::string(texts::kConnectFailed));
    return CheckResult::Failed;
  }
  m_ui.SetStatus(std::string(texts::kReadingVersion));
  // Only a complete copy is ever read: a broken transfer counts as an unreachable server.
  if (!WriteVersionFileCopy(request)) {
    std::error_code error;
    std::filesystem::remove(VersionFileCopy(), error);
    m_ui.SetStatus(std::string(texts::kConnectFailed));
    return CheckResult::Failed;
  }
  m_newVersion = ReadNewVersion(VersionFileCopy(), m_target.program);
  if (VersionNumber(m_target.installedVersion) >= VersionNumber(m_newVersion)) {
    m_ui.SetStatus(std::string(texts::kAlreadyNewest));
    std::error_code error;
    std::filesystem::remove(VersionFileCopy(), error);
    return CheckResult::Current;
  }
  m_ui.SetStatus(std::string(texts::kNewVersionFound) + m_target.program + " " + m_newVersion);
  SetStep(WizardStep::Update);
  return CheckResult::Newer;
}

int Updater::FindClientProcess() {
  const std::string client = m_target.program + ".exe";
  for (const platform::ProcessEntry& process : m_clients.Processes()) {
    if (!EqualsNoCase(process.name, client)) continue;
    // A program of the same name from another folder holds none of our files.
    if (Canonical(process.executable).parent_path() != m_places.ownFolder) continue;
    return process.pid;
  }
  return -1;
}

bool Updater::RunUpdate() {
  m_ui.SetBusy(true);
  struct BusyEnd {
    UpdateUi& ui;
    ~BusyEnd() { ui.SetBusy(false); }
  } busyEnd{m_ui};

  if (const int pid = FindClientProcess(); pid != -1) {
    if (m_ui.ConfirmOkCancel(m_target.program + std::string(texts::kClientRunning))) {
      m_clients.Terminate(pid);
    }
  }
  for (const std::string& file : ReadFileList(VersionFileCopy(), m_target.program)) {
    if (!DownloadFile(file)) {
      SetStep(WizardStep::Finish);
      return false;
    }
  }
  m_ui.SetListItem(m_target.program + " " + m_newVersion);
  SetStep(WizardStep::Finish);
  m_ui.SetStatus(std::string(texts::kUpdateComplete));
  settings::Write(m_target.program, settings::kVersionKey, m_newVersion);
  std::error_code error;
  std::filesystem::remove(VersionFileCopy(), error);
  m_clients.Start(m_places.ownFolder, m_target.program + ".exe");
  return true;
}

bool Updater::DownloadFile(const std::string& serverPath) {
  // A name that is no file of our folder ("", ".", "..") is refused like a bad signature,
  // before anything is fetched.
  const auto localName = LocalFileName(m_places.ownFolder, serverPath);
  if (!localName) return false;
  platform::HttpRequest request(m_session, m_target.host, m_target.port, serverPath);
  request.SetWaitHook([this] { return Pump(); });
  if (!request.Send()) {
    if (!m_leaving) m_ui.ShowMessage(CutErrorText(request.ErrorText()));
    return false;
  }
  // An error reply is never stored in place of one of our files.
  if (const long status = request.StatusCode(); status < 200 || status > 299) {
    m_ui.ShowMessage(CutErrorText(request.StatusLine()));
    return false;
  }
  m_ui.SetStatus(std::string(texts::kDownloading) + serverPath);
  const std::uint64_t total = request.ContentLength();

  const std::filesystem::path temporary = TemporaryName(*localName);
  const auto writeError = [&] {
    m_ui.ShowError(std::string(texts::kWriteFileError) + localName->string() +
                   std::string(texts::kFileInUse));
  };
  // Private and not executable until its signature has been checked.
  FileHandle file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       0600));
  if (!file.Valid() || fchmod(file.Get(), 0600) != 0) {
    writeError();
    return false;
  }
  const auto discard = [&] {
    file.Close();
    std::error_code error;
    std::filesystem::remove(temporary, error);
  };

  std::array<char, kPieceSize> piece{};
  PieceWriter writer(file.Get());
  std::uint64_t received = 0;
  for (;;) {
    const auto count = request.Read(piece);
    if (!count) {
      discard();
      if (!m_leaving) m_ui.ShowMessage(CutErrorText(request.ErrorText()));
      return false;
    }
    if (*count == 0) break;
    received += *count;
    m_ui.SetProgress(total == 0 ? 0 : int(std::min<std::uint64_t>(100, received * 100 / total)));
    if (!Pump()) {
      discard();
      return false;
    }
    if (!writer.Write(piece.data(), *count)) {
      discard();
      writeError();
      return false;
    }
  }
  if (!writer.Flush() || !file.Close()) {
    discard();
    writeError();
    return false;
  }
  if (IsProgramFile(*localName) && !m_verifier.IsTrusted(temporary)) {
    discard();
    return false;
  }
  chmod(temporary.c_str(), ModeFor(*localName));
  if (unlink(localName->c_str()) == 0) {
    std::rename(temporary.c_str(), localName->c_str());
    m_ui.SetStatus(serverPath + std::string(texts::kFileDone));
  }
  return true;
}

}  // namespace drayko::updater
