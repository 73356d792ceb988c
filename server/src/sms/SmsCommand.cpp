/*
 * Runs the "sms" part of the command line: checks words and options, opens the store in the data
 * folder and prints the outbox as tab-separated lines. Exit code 0 means the list or the help was
 * printed, 2 that the words or options were not understood, and 1 that an exception ended the
 * command.
 */
#include "sms/SmsCommand.h"

#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/Text.h"
#include "sms/OutboxSender.h"
#include "store/Migrations.h"

#include <ctime>
#include <iostream>

namespace server::sms {

namespace {

constexpr const char* kUsage =
    "usage: platform-server sms list [--mobile M] [--data DIR]\n"
    "Shows the text messages sent so far (time in UTC, mobile number, text), oldest first.\n";

// Zero seconds gives 1970-01-01T00:00:00Z.
std::string UtcTime(std::int64_t seconds) {
  const std::time_t time = seconds;
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

int List(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  // Checked before the store is opened, so a mistyped option leaves the data untouched.
  const auto unknown = arguments.Unknown({"mobile", "data"});
  if (!unknown.empty()) {
    err << "unknown option --" << unknown.front() << "\n" << kUsage;
    return 2;
  }
  store::Database db(base::ExistingDataFolder(base::DataFolderOf(arguments)));
  store::Migrate(db);
  // Listing also deletes expired messages, so this command writes to the store as well as reading
  // it.
  OutboxSender outbox(db, base::SystemNow);
  out << "time\tmobile\ttext\n";
  for (const auto& message : outbox.List(arguments.Value("mobile"))) {
    out << UtcTime(message.sentAt) << "\t" << http::ListingText(message.mobile) << "\t"
        << http::ListingText(message.text) << "\n";
  }
  return 0;
}

}  // namespace

int RunSmsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    if (arguments.Has("help")) {
      out << kUsage;
      return 0;
    }
    if (arguments.Words().size() == 1 && arguments.Words()[0] == "list") {
      return List(arguments, out, err);
    }
    // Reached with no word, with a word other than "list", or with extra words after it.
    err << base::CommandWordsProblem("sms", arguments.Words(), {"list"}) << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    err << "platform-server sms: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server::sms
