#include "Updater.h"

#include "BlockWriter.h"
#include "FileHandle.h"
#include "IniFile.h"
#include "PackageInstall.h"
#include "SettingsFile.h"
#include "Shell.h"
#include "Texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drayko::updater {
namespace {

// The connect time-out; a few milliseconds fail on any real network.
constexpr std::chrono::seconds kConnectTimeout{5};
// The system's description of a failure is shown cut to a 1024-character buffer.
constexpr std::size_t kErrorTextChars = 1023;

// `path` still names the file open as `fd`.
bool NamesOpenFile(const std::filesystem::path& path, int fd) {
  struct stat named {};
  struct stat open {};
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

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

std::optional<int> SystemClientControl::Start(const std::filesystem::path& folder,
                                              const std::filesystem::path& file) {
  return platform::StartProgram(folder, file);
}

bool SystemClientControl::HasEnded(int pid) { return platform::HasEnded(pid); }

Updater::Updater(UpdateTarget target, UpdatePlaces places, UpdateUi& ui, ClientControl& clients,
                 ProgramVerifier& verifier, Clock clock, StepHook swapHook)
    : m_target(std::move(target)),
      m_places{Canonical(places.ownFolder), std::move(places.cacheFolder)},
      m_ui(ui),
      m_clients(clients),
      m_verifier(verifier),
      m_clock(std::move(clock)),
      m_swapHook(std::move(swapHook)),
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
  m_lastDispatch = m_clock();
  if (!m_leaving && !m_ui.DispatchPendingEvents(kEventsPerDispatch)) m_leaving = true;
  return !m_leaving;
}

bool Updater::PumpAfterPiece() {
  if (m_lastDispatch && m_clock() - *m_lastDispatch < kDispatchInterval) return !m_leaving;
  return Pump();
}

bool Updater::WriteVersionFileCopy(platform::HttpRequest& request, std::string& content) {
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
    content.append(piece.data(), *count);
  }
  return file.Close();
}

std::optional<std::string> Updater::FetchVersionSignature(const std::string& content) {
  platform::HttpRequest request(m_session, m_target.host, m_target.port,
                                SignatureObject(m_target.object));
  request.SetWaitHook([this] { return Pump(); });
  if (!request.Send()) return std::nullopt;
  std::string signature;
  std::array<char, kPieceSize> piece{};
  for (;;) {
    const auto count = request.Read(piece);
    if (!count) return std::nullopt;
    if (*count == 0) break;
    signature.append(piece.data(), *count);
  }
  if (!m_verifier.IsTrustedDetached(content, signature)) return std::nullopt;
  return signature;
}

bool Updater::CopyIsSigned() {
  FileHandle copy(open(VersionFileCopy().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!copy.Valid() || m_versionSignature.empty()) return false;
  const auto content = ReadWholeFile(copy.Get());
  return content && m_verifier.IsTrustedDetached(*content, m_versionSignature);
}

bool Updater::InstalledIsOlder() const {
  const std::string installed = settings::Read(m_target.program, settings::kVersionKey,
                                               kDefaultInstalledVersion, kVersionBufferChars);
  return VersionNumber(installed) < VersionNumber(m_newVersion);
}

Updater::CheckResult Updater::CheckForUpdate() {
  m_ui.SetStatus(std::string(texts::kConnecting));
  std::string content;
  {
    platform::HttpRequest request(m_session, m_target.host, m_target.port, m_target.object);
    request.SetWaitHook([this] { return Pump(); });
    if (!request.Send()) {
      m_ui.SetStatus(std::string(texts::kConnectFailed));
      return CheckResult::Failed;
    }
    m_ui.SetStatus(std::string(texts::kReadingVersion));
    // Only a complete copy is ever read: a broken transfer counts as an unreachable server.
    if (!WriteVersionFileCopy(request, content)) {
      std::error_code error;
      std::filesystem::remove(VersionFileCopy(), error);
      m_ui.SetStatus(std::string(texts::kConnectFailed));
      return CheckResult::Failed;
    }
  }
  m_newVersion = ReadNewVersion(VersionFileCopy(), m_target.program);
  m_versionSignature.clear();
  // A newer version counts only from a version file our publisher signed; any other reply is
  // treated like one that is no version file at all.
  if (VersionNumber(m_target.installedVersion) < VersionNumber(m_newVersion)) {
    if (auto signature = FetchVersionSignature(content)) m_versionSignature = std::move(*signature);
  }
  if (m_versionSignature.empty()) {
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
  const auto stop = [this] {
    SetStep(WizardStep::Finish);
    return false;
  };

  // One update of the folder at a time; an update cut short before is settled first, and what
  // it leaves decides what is still to do.
  const auto lock = FolderLock::TryTake(m_places.ownFolder);
  const Recovery recovery =
      lock ? RecoverHeld(*lock, m_places.ownFolder, VersionFileCopy()) : Recovery::Busy;
  switch (recovery) {
    case Recovery::Busy: m_ui.SetStatus(std::string(texts::kUpdateBusy)); return stop();
    case Recovery::Foreign: m_ui.SetStatus(std::string(texts::kForeignJournal)); return stop();
    case Recovery::Failed: m_ui.SetStatus(std::string(texts::kUndoFailed)); return stop();
    case Recovery::Nothing:
    case Recovery::Undone:
    case Recovery::Finished: break;
  }
  // Another run may have recorded this version or a newer one since the check: nothing older is
  // put over it. And the file list is read only from the copy whose signature was checked.
  if (!InstalledIsOlder()) {
    m_ui.SetStatus(std::string(texts::kAlreadyNewest));
    return stop();
  }
  if (!CopyIsSigned()) return stop();
  // A package's files are the package manager's to replace: a file put there by us would fight
  // the next package upgrade, and the folder is usually not the user's to write anyway.
  if (PackagedVersion(m_places.ownFolder, m_target.program)) {
    m_ui.ShowMessage(std::string(texts::kPackageManagerInstalls) + "\n" + m_target.program + " " +
                     m_newVersion);
    std::error_code error;
    std::filesystem::remove(VersionFileCopy(), error);
    return stop();
  }
  bool clientKept = false;
  int ended = -1;
  if (const int pid = FindClientProcess(); pid != -1) {
    if (m_ui.ConfirmOkCancel(m_target.program + std::string(texts::kClientRunning))) {
      m_clients.Terminate(pid);
      ended = pid;
    } else {
      clientKept = true;
    }
  }

  InstallSwap swap(m_places.ownFolder, m_swapHook);
  std::vector<std::string> names;
  if (!StageFiles(swap, names)) {
    swap.Discard();
    return stop();
  }
  if (names.empty()) {
    // Nothing to swap and nothing to try: the version alone is recorded.
    if (InstalledIsOlder()) settings::Write(m_target.program, settings::kVersionKey, m_newVersion);
    std::error_code error;
    std::filesystem::remove(VersionFileCopy(), error);
  } else {
    std::string failed;
    if (!swap.Swap(m_target.program, m_newVersion, names, failed)) {
      const bool undone = swap.Undo();
      ShowWriteError(m_places.ownFolder / failed);
      if (!undone) m_ui.SetStatus(std::string(texts::kUndoFailed));
      return stop();
    }
    // A client that runs now keeps the program and libraries it started from, so the new ones
    // cannot be tried until it ends: the swapped files count as installed once they are in
    // place, and its next start runs them. The client ended after the user's OK may still be on
    // its way out.
    const int running = FindClientProcess();
    clientKept = clientKept || (running != -1 && running != ended);
    if (clientKept) {
      swap.Confirm();
    } else if (!CheckNewClient(swap)) {
      return stop();
    }
    swap.Finish(VersionFileCopy());
  }
  m_ui.SetListItem(m_target.program + " " + m_newVersion);
  SetStep(WizardStep::Finish);
  m_ui.SetStatus(std::string(texts::kUpdateComplete));
  // The checked client runs already; otherwise the client is started as after every update.
  if (clientKept || names.empty()) m_clients.Start(m_places.ownFolder, m_target.program + ".exe");
  return true;
}

bool Updater::StageFiles(InstallSwap& swap, std::vector<std::string>& names) {
  const std::vector<ListedFile> files = ReadFileList(VersionFileCopy(), m_target.program);
  if (files.empty()) return true;
  if (!swap.Begin()) {
    ShowWriteError(swap.StageFolder());
    return false;
  }
  for (const ListedFile& file : files) {
    if (!DownloadFile(file, swap)) return false;
    // A name listed twice is staged once, with the content listed last.
    const std::string name = LocalFileName(m_places.ownFolder, file.path)->filename().string();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (!swap.FlushStage()) {
    ShowWriteError(swap.StageFolder());
    return false;
  }
  return true;
}

bool Updater::CheckNewClient(InstallSwap& swap) {
  m_ui.SetStatus(std::string(texts::kStartingNewVersion));
  const std::string client = m_target.program + ".exe";
  const std::optional<int> pid = m_clients.Start(m_places.ownFolder, client);
  bool reported = false;
  if (pid) {
    const auto deadline = m_clock() + kReportTimeout;
    for (;;) {
      if (swap.Reported(*pid)) {
        reported = true;
        break;
      }
      if (m_clients.HasEnded(*pid)) {
        reported = swap.Reported(*pid);
        break;
      }
      if (m_clock() >= deadline) break;
      // The window stays painted, also after a press of Cancel: the folder is settled before
      // the dialog ends.
      m_ui.DispatchPendingEvents(kEventsPerDispatch);
      std::this_thread::sleep_for(kReportPoll);
    }
  }
  // Once confirmed, the swap stays whatever happens next; a journal that cannot say so would
  // have the next start undo the version about to be recorded.
  if (reported && swap.Confirm()) return true;
  if (pid && !m_clients.HasEnded(*pid)) m_clients.Terminate(*pid);
  // A folder only partly put back holds no whole version to start; its journal stays for the
  // next start of update.exe or the client to undo.
  if (!swap.Undo()) {
    m_ui.SetStatus(std::string(texts::kUndoFailed));
    return false;
  }
  m_clients.Start(m_places.ownFolder, client);
  m_ui.SetStatus(std::string(texts::kUpdateUndone));
  return false;
}

void Updater::ShowWriteError(const std::filesystem::path& localName) {
  m_ui.ShowError(std::string(texts::kWriteFileError) + localName.string() +
                 std::string(texts::kFileInUse));
}

bool Updater::DownloadFile(const ListedFile& listed, InstallSwap& swap) {
  const std::string& serverPath = listed.path;
  // A name that is no file of our folder ("", ".", "..", the staging folder) or a file without a
  // SHA-256 to check it against is refused like a bad signature, before anything is fetched.
  const auto localName = LocalFileName(m_places.ownFolder, serverPath);
  if (!localName || localName->filename() == kStageFolderName || !IsSha256Text(listed.sha256)) {
    return false;
  }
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

  const std::filesystem::path staged = swap.StagedName(localName->filename().string());
  // Private and not executable until it has been checked. It stays open until it is flushed:
  // the checks read it through this handle, never by its name.
  FileHandle file(open(staged.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.Valid() || fchmod(file.Get(), 0600) != 0) {
    ShowWriteError(*localName);
    return false;
  }
  // Pieces are read straight into blocks that the writer's threads hash and write; they have
  // ended before the file is closed.
  BlockWriter writer(file.Get(), kPieceSize);
  const auto discard = [&] {
    writer.Stop();
    file.Close();
    std::error_code error;
    std::filesystem::remove(staged, error);
  };

  std::uint64_t received = 0;
  for (;;) {
    const auto count = request.Read(writer.Room());
    if (!count) {
      discard();
      if (!m_leaving) m_ui.ShowMessage(CutErrorText(request.ErrorText()));
      return false;
    }
    if (*count == 0) break;
    received += *count;
    m_ui.SetProgress(total == 0 ? 0 : int(std::min<std::uint64_t>(100, received * 100 / total)));
    if (!PumpAfterPiece()) {
      discard();
      return false;
    }
    if (!writer.Add(*count)) {
      discard();
      ShowWriteError(*localName);
      return false;
    }
  }
  if (!writer.Finish()) {
    discard();
    ShowWriteError(*localName);
    return false;
  }
  // The content must be the one the signed version file lists, and a program must carry our
  // publisher's signature; a file that fails either stops the update like a failed download.
  if (!MatchesDigest(listed.sha256, writer.HexDigest()) ||
      (IsProgramFile(*localName) && !m_verifier.IsTrusted(file.Get()))) {
    discard();
    return false;
  }
  // The swap renames the staged file only while it still names the file that was checked; a
  // full disk that refuses the last blocks shows here, before anything is swapped.
  if (fchmod(file.Get(), ModeFor(*localName)) != 0 || !NamesOpenFile(staged, file.Get()) ||
      fsync(file.Get()) != 0 || !file.Close()) {
    discard();
    ShowWriteError(*localName);
    return false;
  }
  m_ui.SetStatus(serverPath + std::string(texts::kFileDone));
  return true;
}

}  // namespace drayko::updater
