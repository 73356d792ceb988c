/*
 * Turns the words after "terminal" into one stored event for a container, or into a listing of
 * what the stored events add up to. RunTerminalCommand settles help, unknown options and the
 * command words before a helper opens the database. Both helpers then prepare the store and take
 * its lock before they call the terminal event functions. Results go to out and complaints to err;
 * the exit code is 2 for a malformed command line and 1 for a request that fails or finds nothing.
 */
#include "porttools/TerminalCommand.h"

#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/ListRequest.h"
#include "http/Text.h"
#include "porttools/ContainerNumber.h"
#include "porttools/TerminalEvents.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <iostream>
#include <map>

namespace server::porttools {

namespace {

constexpr const char* kUsage =
    "usage: platform-server terminal container add NUMBER FIELD=VALUE... [--data DIR]\n"
    "       platform-server terminal container list [NUMBER] [--data DIR]\n"
    "\n"
    "  add   records one event of a terminal: the fields it sets on the container's record\n"
    "        (names as the terminal query answers them, e.g. Location=Y-03-12 Status=F)\n"
    "  list  the containers with their number of events, or one container's record\n";

// add records a report, so it may start a data folder; list only reads one that is there.
std::filesystem::path StoreFile(const base::Arguments& arguments, bool mayCreate) {
  const auto folder = base::DataFolderOf(arguments);
  return mayCreate ? base::PrepareDataFolder(folder) : base::ExistingDataFolder(folder);
}

// Both commands run this on the database they have just opened, before taking the lock. The schema
// has to be in place before the seed and any query use it.
void Prepare(store::Database& db) {
  store::Migrate(db);
  store::Seed(db, base::SystemNow());
}

// The words are checked before StoreFile runs, so a malformed FIELD=VALUE leaves no new data
// folder behind. The number and the field names are judged later, by AddTerminalEvent.
int Add(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  const auto& words = arguments.Words();
  if (words.size() < 4) {
    err << "add needs a container number and at least one FIELD=VALUE\n" << kUsage;
    return 2;
  }
  // A name given twice keeps its last value here, while texts keeps each pair for the text check:
  // "Status=E Status=F" records F and reports one field.
  std::map<std::string, std::string> fields;
  http::NamedTexts texts;
  for (auto word = words.begin() + 3; word != words.end(); ++word) {
    // Only the first equals sign splits the word: "Remark=a=b" gives the value "a=b", "Remark=" an
    // empty value, and "=F" is refused for want of a name.
    const auto equals = word->find('=');
    if (equals == std::string::npos || equals == 0) {
      err << "not FIELD=VALUE: " << *word << "\n";
      return 2;
    }
    fields[word->substr(0, equals)] = word->substr(equals + 1);
    texts.emplace_back("field " + http::ListingText(word->substr(0, equals)), word->substr(equals + 1));
  }
  if (const auto problem = http::StoredTextProblem(texts)) {
    err << "event not recorded: " << *problem << "\n";
    return 2;
  }
  const auto number = NormalisedContainerNumber(words[2]);
  store::Database db(StoreFile(arguments, true));
  Prepare(db);
  try {
    // AddTerminalEvent expects its caller to hold this lock, which ends with the try block.
    const auto lock = db.Lock();
    AddTerminalEvent(db, number, fields, base::SystemNow());
  } catch (const TerminalEventError& refused) {
    err << "event not recorded: " << refused.what() << "\n";
    return 1;
  }
  out << "recorded " << fields.size() << " field" << (fields.size() == 1 ? "" : "s") << " for " << number << "\n";
  return 0;
}

int List(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  const auto& words = arguments.Words();
  if (words.size() > 3) {
    err << kUsage;
    return 2;
  }
  store::Database db(StoreFile(arguments, false));
  Prepare(db);
  const auto lock = db.Lock();
  if (words.size() == 3) {
    const auto number = NormalisedContainerNumber(words[2]);
    const auto record = TerminalRecord(db, number);
    // The check digit isn't tested here, so a mistyped number ends as one without events, with
    // exit code 1.
    if (!record) {
      err << "no terminal events for " << number << "\n";
      return 1;
    }
    // get<std::string> throws on a JSON value that is not a string, so this loop relies on the
    // record holding texts only.
    for (const auto& [name, value] : record->items()) {
      out << http::ListingText(name) << "\t" << http::ListingText(value.get<std::string>()) << "\n";
    }
    return 0;
  }
  out << "container\tevents\tlast event\n";
  for (const auto& container : TerminalContainers(db)) {
    out << http::ListingText(container.containerNo) << "\t" << container.events << "\t"
        << http::LocalTimeText(container.lastRecordedAt) << "\n";
  }
  return 0;
}

}  // namespace

int RunTerminalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    if (arguments.Has("help")) {
      out << kUsage;
      return 0;
    }
    // Checked before either command runs, so a misspelt --data is reported instead of the command
    // working on another folder.
    const auto unknown = arguments.Unknown({"data"});
    if (!unknown.empty()) {
      err << "unknown option --" << unknown.front() << "\n" << kUsage;
      return 2;
    }
    const auto& words = arguments.Words();
    if (words.size() >= 2 && words[0] == "container" && words[1] == "add") {
      return Add(arguments, out, err);
    }
    if (words.size() >= 2 && words[0] == "container" && words[1] == "list") {
      return List(arguments, out, err);
    }
    // After "container" the complaint is about the words that follow it, so the first word is
    // dropped; the size test is what makes begin() + 1 valid.
    err << (words.size() >= 2 && words[0] == "container" ? base::CommandWordsProblem("terminal container", {words.begin() + 1, words.end()}, {"add", "list"})
                                                        : base::CommandWordsProblem("terminal", words, {"container"}))
        << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server::porttools
