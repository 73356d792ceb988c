// All or nothing: the files of a new version replace the installation's in one step that a crash
// cannot leave half done.
//
// Every listed file is first staged in the folder ".drayko-update" inside the installation folder
// (the same file system, so every move below is a rename, which the system does whole), under
// its name with ".upg" added, checked and flushed. Only then does the swap begin, and a small
// journal in that folder says what moves and how far it may have got:
//
//   drayko update journal
//   program drayko
//   version 1.1
//   state swapping                 then swapped, then confirmed
//   replace drayko.exe             the old file is kept as .drayko-update/drayko.exe.old
//   add readme.txt                 new to the installation folder
//
// swapping: moves may have happened. Each "replace" first renames the old file to its kept name,
// then the staged one into place; each "add" renames the staged file into place.
// swapped: every new file is in place and flushed, the old ones kept; the new client's report is
// awaited. confirmed: the new client came up; the version is recorded, the staging folder goes.
//
// Whoever works on an update holds the lock on the installation folder. A start of update.exe or
// of the client that finds the staging folder and can take the lock finishes or undoes what it
// finds: no journal (staging cut short), swapping or swapped (the new version never came up):
// every kept file is put back, every added file removed, the staging folder removed, so the old
// version is whole; confirmed: the version is recorded and the staging folder removed, so the new
// version is whole. An undo that cannot put every file back (a name taken by a folder, a file
// that cannot be removed) leaves the journal where it is, so the next start tries it again.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drayko::updater {

inline constexpr std::string_view kStageFolderName = ".drayko-update";
inline constexpr std::string_view kKeptSuffix = ".old";

struct SwapJournal {
  enum class State { Swapping, Swapped, Confirmed };
  struct Entry {
    std::string name;
    bool replaces = false;  // an old file of that name is kept
    bool operator==(const Entry&) const = default;
  };
  std::string program;
  std::string version;
  State state = State::Swapping;
  std::vector<Entry> entries;
  bool operator==(const SwapJournal&) const = default;
};

std::string JournalText(const SwapJournal& journal);
// nullopt for anything but a journal as JournalText writes it, with plain file names.
std::optional<SwapJournal> ParseJournal(std::string_view text);

// A step of the swap has been taken (and flushed): "staged", "journal", "kept NAME",
// "placed NAME", "swapped", "confirmed", "recorded". A test stops or kills the program there.
using StepHook = std::function<void(const std::string& step)>;

// The lock on an installation folder (flock on the folder itself, so no file is left behind);
// released when the object goes. Never inherited by programs started meanwhile.
class FolderLock {
 public:
  // nullptr while another process holds it.
  static std::unique_ptr<FolderLock> TryTake(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : m_fd(fd) {}
  int m_fd;
};

class InstallSwap {
 public:
  InstallSwap(std::filesystem::path folder, StepHook hook = {});

  std::filesystem::path StageFolder() const;
  // Where the file `name` of the new version is staged.
  std::filesystem::path StagedName(const std::string& name) const;

  // A fresh, empty staging folder, private to the user.
  bool Begin();
  // Flushes the staging folder's names once every file is staged.
  bool FlushStage();
  // Removes the staging folder; the installation folder was not touched.
  void Discard();

  // Writes the journal and moves the staged files `names` into place, each old file kept.
  // `failed` names the file that could not be moved or written, relative to the installation
  // folder; what moved before it stays moved until Undo puts it back.
  bool Swap(const std::string& program, const std::string& version,
            const std::vector<std::string>& names, std::string& failed);
  // The new client's report came: the swap stays.
  bool Confirm();
  // After Confirm: records the version unless the settings file already holds that or a newer
  // one, removes `versionFileCopy`, removes the staging folder with the kept files.
  void Finish(const std::filesystem::path& versionFileCopy);
  // Puts the kept files back, removes the added ones and the staging folder. False when any of
  // them could not be: the folder is not whole, and the journal stays for the next start.
  bool Undo();

  // Written only by the client `pid`: it came up.
  bool Reported(int pid) const;

 private:
  bool WriteJournal();
  void Step(const std::string& step) const;

  std::filesystem::path m_folder;
  StepHook m_hook;
  SwapJournal m_journal;
};

enum class Recovery { Nothing, Busy, Undone, Finished, Foreign, Failed };

// What a start does with an update it finds cut short (see above). Busy: another program is at
// work on it. Foreign: a journal that is not ours (or cannot be read) is left alone, and so is
// everything else. Failed: the undo or the removal of the staging folder did not go through;
// what is left stays for the next start to try again.
Recovery RecoverInterruptedUpdate(const std::filesystem::path& folder,
                                  const std::filesystem::path& versionFileCopy);
// The same, for a caller that holds the folder's lock already.
Recovery RecoverHeld(const FolderLock& lock, const std::filesystem::path& folder,
                     const std::filesystem::path& versionFileCopy);

// The client's report that its window and page are up: written only while a swap waits for it.
// True when it was written.
bool ReportCameUp(const std::filesystem::path& folder, int pid);

}  // namespace drayko::updater
