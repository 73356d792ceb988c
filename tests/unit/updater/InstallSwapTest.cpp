/*
 * Tests how an update's file swap is recorded and recovered. The journal in the stage folder names
 * the program, the version, the state and the files touched; ReportCameUp and
 * RecoverInterruptedUpdate both act on what it says. A started program's report is accepted while
 * the state is Swapped, and a swap without one is rolled back from the .old copies. The folder
 * lock keeps recovery out while someone else holds it.
 */
#include "InstallSwap.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

namespace drayko::updater {
namespace {

using State = SwapJournal::State;

TEST(UpdaterJournal, ReadsBackWhatItWrites) {
  // The flag beside each name picks its verb: true is written as "replace", false as "add". A name
  // may contain spaces, since it runs to the end of the line.
  const SwapJournal journal{"drayko", "1.1", State::Swapped,
                            {{"drayko.exe", true}, {"read me.txt", false}}};
  const std::string text = JournalText(journal);
  EXPECT_EQ(text,
            "drayko update journal\nprogram drayko\nversion 1.1\nstate swapped\n"
            "replace drayko.exe\nadd read me.txt\n");
  EXPECT_EQ(ParseJournal(text), journal);
  for (const State state : {State::Swapping, State::Confirmed}) {
    SwapJournal other = journal;
    other.state = state;
    EXPECT_EQ(ParseJournal(JournalText(other)), other);
  }
}

TEST(UpdaterJournal, AnythingElseIsNoJournal) {
  const std::string head = "drayko update journal\nprogram drayko\nversion 1.1\nstate swapping\n";
  // The header lines must come in a fixed order with values. File names must be plain: a path,
  // ".." or the stage folder's own name would let a journal reach beyond the program's files. The
  // last case lacks its final line break, as a journal cut short would.
  const std::vector<std::string> texts = {
      "",
      "program drayko\nversion 1.1\nstate swapping\n",
      "drayko update journal\nprogram drayko\nversion \nstate swapping\n",
      "drayko update journal\nprogram drayko\nversion 1.1\nstate done\n",
      "drayko update journal\nversion 1.1\nprogram drayko\nstate swapping\n",
      head + "replace ../drayko.exe\n",
      head + "add sub/file\n",
      head + "add ..\n",
      head + "add .drayko-update\n",
      head + "replace \n",
      head + "move drayko.exe\n",
      head + "replace drayko.exe",
  };
  for (const std::string& text : texts) EXPECT_EQ(ParseJournal(text), std::nullopt) << text;
}

class UpdaterSwapFolder : public ::testing::Test {
 protected:
  std::filesystem::path Folder() const { return m_folder.Path(); }
  std::filesystem::path Stage() const { return Folder() / ".drayko-update"; }
  std::filesystem::path Copy() const { return m_cache.Path() / "update.ini"; }
  void WriteJournal(const std::string& text) { test::WriteFile(Stage() / "journal", text); }

  test::TempDir m_folder;
  test::TempDir m_cache;
};

TEST_F(UpdaterSwapFolder, OnlyASwapAwaitingItsCheckTakesTheReport) {
  InstallSwap swap(Folder());
  EXPECT_FALSE(ReportCameUp(Folder(), 77));
  EXPECT_FALSE(std::filesystem::exists(Stage()));
  for (const State state : {State::Swapping, State::Swapped, State::Confirmed}) {
    // Clears the report of the round before; otherwise the one accepted for Swapped would still be
    // found in the Confirmed round, where none is expected.
    std::filesystem::remove(Stage() / "ready");
    WriteJournal(JournalText({"drayko", "1.1", state, {{"drayko.exe", true}}}));
    EXPECT_EQ(ReportCameUp(Folder(), 77), state == State::Swapped);
    EXPECT_EQ(swap.Reported(77), state == State::Swapped);
    // A report counts just for the number it was made with, so 78 does not pass on the strength of
    // 77.
    EXPECT_FALSE(swap.Reported(78));
  }
  WriteJournal("not a journal\n");
  EXPECT_FALSE(ReportCameUp(Folder(), 77));
}

TEST_F(UpdaterSwapFolder, AForeignJournalOrAHeldFolderIsLeftAlone) {
  test::WriteFile(Folder() / "drayko.exe", "new client");
  test::WriteFile(Stage() / "drayko.exe.old", "old client");
  test::WriteFile(Copy(), "copy");
  // The path in the file name makes this text unparsable, so recovery answers Foreign and moves
  // nothing.
  WriteJournal("drayko update journal\nprogram drayko\nversion 1.1\nstate swapped\nreplace /etc/passwd\n");
  EXPECT_EQ(RecoverInterruptedUpdate(Folder(), Copy()), Recovery::Foreign);
  WriteJournal(JournalText({"drayko", "1.1", State::Swapped, {{"drayko.exe", true}}}));
  {
    // Held until the end of this block; the recovery after it needs the lock free.
    const auto other = FolderLock::TryTake(Folder());
    ASSERT_TRUE(other);
    EXPECT_EQ(RecoverInterruptedUpdate(Folder(), Copy()), Recovery::Busy);
  }
  // Neither refused recovery may have changed the program, its old copy or the downloaded file.
  EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "new client");
  EXPECT_EQ(test::ReadFile(Stage() / "drayko.exe.old"), "old client");
  EXPECT_TRUE(std::filesystem::exists(Copy()));
  // Free again, the swap that never came up is undone.
  EXPECT_EQ(RecoverInterruptedUpdate(Folder(), Copy()), Recovery::Undone);
  // Undoing puts the .old file back under its own name and removes the stage folder, but the copy
  // in the cache stays.
  EXPECT_EQ(test::ReadFile(Folder() / "drayko.exe"), "old client");
  EXPECT_FALSE(std::filesystem::exists(Stage()));
  EXPECT_TRUE(std::filesystem::exists(Copy()));
}

}  // namespace
}  // namespace drayko::updater
