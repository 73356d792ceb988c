/*
 * Replaces an installation's files with staged ones and, after a crash, brings the folder back to
 * one whole version. InstallSwap is driven in the order Begin, FlushStage, Swap, Confirm, Finish,
 * with Undo as the way back before Confirm. The journal in the staging folder is the state shared
 * with a later start: RecoverInterruptedUpdate takes the folder lock, and RecoverHeld parses the
 * journal, then either runs the same undo or repeats the closing steps. The new client answers
 * through a second small file there, written by ReportCameUp and read by Reported.
 */
#include "InstallSwap.h"

#include "FileHandle.h"
#include "SettingsFile.h"
#include "UpdateInput.h"
#include "VersionFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drayko::updater {
namespace {

constexpr std::string_view kJournalHeader = "drayko update journal";
constexpr std::string_view kJournalName = "journal";
constexpr std::string_view kReportName = "ready";

std::string_view StateText(SwapJournal::State state) {
  switch (state) {
    case SwapJournal::State::Swapping: return "swapping";
    case SwapJournal::State::Swapped: return "swapped";
    case SwapJournal::State::Confirmed: return "confirmed";
  }
  // Reached only for a value outside the enum; written as "swapping", it makes recovery undo.
  return "swapping";
}

std::optional<SwapJournal::State> ParseState(std::string_view text) {
  // A state added to the enum must be listed here too: otherwise its journal can be written but
  // not parsed, and recovery reports it as Foreign.
  for (const auto state : {SwapJournal::State::Swapping, SwapJournal::State::Swapped,
                           SwapJournal::State::Confirmed}) {
    if (text == StateText(state)) return state;
  }
  return std::nullopt;
}

// A name of a file directly in the installation folder, never the staging folder itself.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name != kStageFolderName &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone.
bool Exists(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Renames and new names become lasting only once their folder is flushed.
bool FlushFolder(const std::filesystem::path& folder) {
  FileHandle handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return handle.Valid() && fsync(handle.Get()) == 0;
}

// Written beside, flushed, then renamed over the old text: a reader sees the old whole or the
// new whole.
bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path beside = path.string() + ".tmp";
  // O_TRUNC clears what an earlier crash left under the temporary name, and O_NOFOLLOW makes the
  // open fail if that name is a link.
  FileHandle file(open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  // The order matters: the text is flushed before the rename, so the final name cannot come to
  // stand for content that had not reached the disk.
  if (!file.Valid() || !WriteAll(file.Get(), text.data(), text.size()) || fsync(file.Get()) != 0 ||
      !file.Close() || std::rename(beside.c_str(), path.c_str()) != 0) {
    unlink(beside.c_str());
    return false;
  }
  // The rename is already done here, so false from this flush does not mean the old text is still
  // in place.
  return FlushFolder(path.parent_path());
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
  FileHandle file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.Valid()) return std::nullopt;
  return ReadWholeFile(file.Get());
}

std::filesystem::path Stage(const std::filesystem::path& folder) {
  return folder / std::string(kStageFolderName);
}

std::filesystem::path KeptName(const std::filesystem::path& folder, const std::string& name) {
  return Stage(folder) / (name + std::string(kKeptSuffix));
}

std::filesystem::path StagedIn(const std::filesystem::path& folder, const std::string& name) {
  return TemporaryName(Stage(folder) / name);
}

// remove_all does not count a missing folder as an error, so this succeeds again after an earlier
// removal.
bool RemoveStage(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove_all(Stage(folder), error);
  return !error && FlushFolder(folder);
}

// Idempotent, so an undo cut short by another crash is simply done again: a kept file goes back
// over whatever has its name; an added file is removed only once its staged copy is gone (it was
// placed); a file not yet moved is left as it is.
bool UndoJournal(const std::filesystem::path& folder, const SwapJournal& journal) {
  bool whole = true;
  // Example: "replace drayko.exe" and "add readme.txt", cut short just after drayko.exe was kept.
  // drayko.exe.old exists and is renamed back; the staged readme.txt still exists, so the name
  // readme.txt in the installation folder is not touched. A failure on one entry does not stop the
  // others from being restored.
  for (const SwapJournal::Entry& entry : journal.entries) {
    const std::filesystem::path installed = folder / entry.name;
    if (entry.replaces) {
      const std::filesystem::path kept = KeptName(folder, entry.name);
      if (Exists(kept) && std::rename(kept.c_str(), installed.c_str()) != 0) whole = false;
    } else if (!Exists(StagedIn(folder, entry.name))) {
      // ENOENT is success: an earlier undo may have removed the file already.
      if (unlink(installed.c_str()) != 0 && errno != ENOENT) whole = false;
    }
  }
  // The staging folder goes last, because it holds the journal and any old file that could not be
  // put back.
  if (!whole || !FlushFolder(folder)) return false;
  return RemoveStage(folder);
}

// The version is recorded only when it is above the one the settings file holds now.
void RecordVersion(const SwapJournal& journal) {
  const std::string installed = settings::Read(journal.program, settings::kVersionKey,
                                               kDefaultInstalledVersion, kVersionBufferChars);
  // Strictly below, so when recovery repeats this after the version was already recorded, nothing
  // is written again.
  if (VersionNumber(installed) < VersionNumber(journal.version)) {
    settings::Write(journal.program, settings::kVersionKey, journal.version);
  }
}

}  // namespace

std::string JournalText(const SwapJournal& journal) {
  std::string text(kJournalHeader);
  text += "\nprogram " + journal.program + "\nversion " + journal.version + "\nstate " +
          std::string(StateText(journal.state)) + "\n";
  for (const SwapJournal::Entry& entry : journal.entries) {
    text += (entry.replaces ? "replace " : "add ") + entry.name + "\n";
  }
  return text;
}

std::optional<SwapJournal> ParseJournal(std::string_view text) {
  SwapJournal journal;
  std::istringstream lines{std::string(text)};
  std::string line;
  // Takes the next line and returns what follows the key and one space: for "version", the line
  // "version 1.1" gives "1.1". Since it consumes a line per call, the calls below must keep the
  // order in which JournalText writes the fields.
  const auto field = [&](std::string_view key) -> std::optional<std::string> {
    const std::string prefix = std::string(key) + " ";
    if (!std::getline(lines, line) || !line.starts_with(prefix)) return std::nullopt;
    return line.substr(prefix.size());
  };
  if (!std::getline(lines, line) || line != kJournalHeader) return std::nullopt;
  auto program = field("program");
  auto version = field("version");
  const auto state = field("state");
  if (!program || !IsPlainName(*program) || !version || version->empty() || !state) {
    return std::nullopt;
  }
  const auto parsed = ParseState(*state);
  if (!parsed) return std::nullopt;
  journal.program = std::move(*program);
  journal.version = std::move(*version);
  journal.state = *parsed;
  while (std::getline(lines, line)) {
    SwapJournal::Entry entry;
    if (line.starts_with("replace ")) {
      // 8 is the length of "replace ", and 4 below that of "add ".
      entry = {line.substr(8), true};
    } else if (line.starts_with("add ")) {
      entry = {line.substr(4), false};
    } else {
      return std::nullopt;
    }
    // Undo joins these names to the installation folder and renames over or unlinks the result, so
    // a name with a slash could reach outside it. One bad name rejects the whole journal.
    if (!IsPlainName(entry.name)) return std::nullopt;
    journal.entries.push_back(std::move(entry));
  }
  // Every line ends with a line break: a text without the last one was never ours.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  return journal;
}

std::unique_ptr<FolderLock> FolderLock::TryTake(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to this open
  // descriptor and lasts until it is closed.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() { close(m_fd); }

InstallSwap::InstallSwap(std::filesystem::path folder, StepHook hook)
    : m_folder(std::move(folder)), m_hook(std::move(hook)) {}

std::filesystem::path InstallSwap::StageFolder() const { return Stage(m_folder); }

std::filesystem::path InstallSwap::StagedName(const std::string& name) const {
  return StagedIn(m_folder, name);
}

void InstallSwap::Step(const std::string& step) const {
  if (m_hook) m_hook(step);
}

// Drops whatever an earlier update left, its journal and kept files included, so an interrupted
// update must be recovered before this is called.
bool InstallSwap::Begin() {
  if (!RemoveStage(m_folder)) return false;
  return mkdir(StageFolder().c_str(), 0700) == 0 && FlushFolder(m_folder);
}

bool InstallSwap::FlushStage() {
  if (!FlushFolder(StageFolder())) return false;
  Step("staged");
  return true;
}

void InstallSwap::Discard() { RemoveStage(m_folder); }

bool InstallSwap::WriteJournal() {
  return WriteWhole(StageFolder() / std::string(kJournalName), JournalText(m_journal));
}

bool InstallSwap::Swap(const std::string& program, const std::string& version,
                       const std::vector<std::string>& names, std::string& failed) {
  m_journal = {program, version, SwapJournal::State::Swapping, {}};
  // Every name is checked and entered before the first move, so a refusal here leaves the
  // installation folder untouched.
  for (const std::string& name : names) {
    struct stat info {};
    const bool exists = lstat((m_folder / name).c_str(), &info) == 0;
    // A folder of the same name is the user's, never one of our files to replace.
    if (!IsPlainName(name) || (exists && S_ISDIR(info.st_mode))) {
      failed = name;
      return false;
    }
    m_journal.entries.push_back({name, exists});
  }
  // A journal that cannot be written names itself as the file that failed.
  const std::string journalName = std::string(kStageFolderName) + "/" + std::string(kJournalName);
  // The journal must be on disk before the first rename. Without it, recovery takes the stage for
  // unfinished staging and deletes it, together with any old file already kept there.
  if (!WriteJournal()) {
    failed = journalName;
    return false;
  }
  Step("journal");
  for (const SwapJournal::Entry& entry : m_journal.entries) {
    const std::filesystem::path installed = m_folder / entry.name;
    const std::filesystem::path staged = StagedName(entry.name);
    if (entry.replaces) {
      const std::filesystem::path kept = KeptName(m_folder, entry.name);
      // Between this rename and the next one the installed name does not exist; the kept file is
      // what lets an undo restore it.
      if (std::rename(installed.c_str(), kept.c_str()) != 0) {
        failed = entry.name;
        return false;
      }
      Step("kept " + entry.name);
    }
    if (std::rename(staged.c_str(), installed.c_str()) != 0) {
      failed = entry.name;
      return false;
    }
    Step("placed " + entry.name);
  }
  m_journal.state = SwapJournal::State::Swapped;
  // Both folders are flushed because the renames cross between them, and before the journal says
  // "swapped", so that state is not recorded ahead of the moves it stands for.
  if (!FlushFolder(m_folder) || !FlushFolder(StageFolder()) || !WriteJournal()) {
    failed = journalName;
    return false;
  }
  Step("swapped");
  return true;
}

// The turning point: once this journal is written, recovery finishes the update instead of undoing
// it.
bool InstallSwap::Confirm() {
  m_journal.state = SwapJournal::State::Confirmed;
  if (!WriteJournal()) return false;
  Step("confirmed");
  return true;
}

void InstallSwap::Finish(const std::filesystem::path& versionFileCopy) {
  // Recorded while the confirmed journal still exists: after a crash before the stage is removed,
  // RecoverHeld repeats these steps.
  RecordVersion(m_journal);
  Step("recorded");
  std::error_code error;
  std::filesystem::remove(versionFileCopy, error);
  RemoveStage(m_folder);
}

// Works from the journal in memory, so it also serves after a Swap that failed halfway: entries
// whose moves had not happened are left as they are.
bool InstallSwap::Undo() { return UndoJournal(m_folder, m_journal); }

bool InstallSwap::Reported(int pid) const {
  const auto text = ReadSmallFile(StageFolder() / std::string(kReportName));
  if (!text) return false;
  int reported = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), reported);
  // The whole text must be the number: for pid 4242, "4242" matches, while "4242" with a line
  // break or an empty file does not.
  return error == std::errc() && end == text->data() + text->size() && reported == pid;
}

// The unnamed lock parameter is not used; it makes the caller show that it holds a lock.
Recovery RecoverHeld(const FolderLock&, const std::filesystem::path& folder,
                     const std::filesystem::path& versionFileCopy) {
  if (!Exists(Stage(folder))) return Recovery::Nothing;
  const std::filesystem::path journalFile = Stage(folder) / std::string(kJournalName);
  if (!Exists(journalFile)) {
    // Cut short while staging: nothing in the installation folder was touched yet.
    return RemoveStage(folder) ? Recovery::Undone : Recovery::Failed;
  }
  const auto text = ReadSmallFile(journalFile);
  const auto journal = text ? ParseJournal(*text) : std::nullopt;
  if (!journal) return Recovery::Foreign;
  if (journal->state == SwapJournal::State::Confirmed) {
    RecordVersion(*journal);
    std::error_code error;
    std::filesystem::remove(versionFileCopy, error);
    RemoveStage(folder);
    return Recovery::Finished;
  }
  return UndoJournal(folder, *journal) ? Recovery::Undone : Recovery::Failed;
}

Recovery RecoverInterruptedUpdate(const std::filesystem::path& folder,
                                  const std::filesystem::path& versionFileCopy) {
  // A start with no staging folder returns without taking the lock. RecoverHeld looks again under
  // the lock, as another program may have finished the update in between.
  if (!Exists(Stage(folder))) return Recovery::Nothing;
  const auto lock = FolderLock::TryTake(folder);
  if (!lock) return Recovery::Busy;
  return RecoverHeld(*lock, folder, versionFileCopy);
}

bool ReportCameUp(const std::filesystem::path& folder, int pid) {
  const auto text = ReadSmallFile(Stage(folder) / std::string(kJournalName));
  const auto journal = text ? ParseJournal(*text) : std::nullopt;
  // A report counts only in the swapped state, so an ordinary start, which finds no journal,
  // writes nothing.
  if (!journal || journal->state != SwapJournal::State::Swapped) return false;
  // Written whole, so Reported cannot read part of a pid, such as 42 out of 4242.
  return WriteWhole(Stage(folder) / std::string(kReportName), std::to_string(pid));
}

}  // namespace drayko::updater
