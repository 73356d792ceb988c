// The swap journal's reading on any text: a journal it accepts names only plain files of the
// installation folder, and what it accepts is read back the same after being written again.
#include "FuzzCheck.h"
#include "InstallSwap.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drayko::updater;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto journal = ParseJournal(text);
  if (!journal) return 0;
  for (const SwapJournal::Entry& entry : journal->entries) {
    fuzz::Require(!entry.name.empty() && entry.name != "." && entry.name != ".." &&
                      entry.name != kStageFolderName &&
                      entry.name.find('/') == std::string::npos &&
                      entry.name.find('\n') == std::string::npos,
                  "a journal names only plain files of the installation folder");
  }
  fuzz::Require(JournalText(*journal) == text, "an accepted journal is the text it was written as");
  fuzz::Require(ParseJournal(JournalText(*journal)) == journal, "a written journal reads back the same");
  return 0;
}
