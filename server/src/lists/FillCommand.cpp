/*
 * Runs the command that fills a company with generated orders. RunFillCommand checks the command
 * word, then the local FillOrders checks the options, prepares the store, finds the user and
 * leaves the inserts to lists::FillOrders. The exit code is 2 for a wrong command line, 1 for an
 * unknown user or an exception, and 0 for success or help.
 */
#include "lists/FillCommand.h"

#include "accounts/Accounts.h"
#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "lists/OrderFill.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <charconv>
#include <iostream>

namespace server::lists {

namespace {

constexpr const char* kUsage =
    "usage: platform-server fill orders --mobile M [--count N] [--data DIR]\n"
    "Adds N orders (default 100000) to the company of the user with mobile number M, spread over\n"
    "the statuses, the terminals and the last two years.\n";
constexpr std::int64_t kDefaultCount = 100000;
constexpr std::int64_t kLargestCount = 10000000;

int FillOrders(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  const auto unknown = arguments.Unknown({"mobile", "count", "data"});
  if (!unknown.empty() || !arguments.Value("mobile")) {
    err << (unknown.empty() ? "--mobile is required\n" : "unknown option --" + unknown.front() + "\n") << kUsage;
    return 2;
  }
  std::int64_t count = kDefaultCount;
  if (const auto text = arguments.Value("count")) {
    // from_chars stops at the first character that is not part of the number, so comparing end
    // with the end of the text refuses "12x"; a number too large for 64 bits sets error.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
    if (error != std::errc() || end != text->data() + text->size() || count < 1 || count > kLargestCount) {
      err << "--count must be a whole number from 1 to " << kLargestCount << "\n";
      return 2;
    }
  }
  store::Database db(base::ExistingDataFolder(base::DataFolderOf(arguments)));
  // The schema is brought up to date before the seeding and the user lookup rely on it.
  store::Migrate(db);
  store::Seed(db, base::SystemNow());
  const auto user = accounts::Accounts(db).FindByMobile(*arguments.Value("mobile"));
  if (!user) {
    err << "no user with mobile number " << *arguments.Value("mobile") << "\n";
    return 1;
  }
  // The fill writes the orders' tables and indexes all over: with them in memory it reads no
  // page twice, and the statement journals its triggers need stay out of temporary files.
  db.Execute("PRAGMA cache_size=-262144");
  // The negative cache size above is in KiB, 256 MiB in all.
  db.Execute("PRAGMA temp_store=MEMORY");
  // The qualifier is needed: a plain FillOrders would find this function itself.
  const auto total = lists::FillOrders(db, user->id, count, base::SystemNow());
  out << "added " << count << " orders to " << user->companyName << ", which now has " << total << "\n";
  return 0;
}

}  // namespace

int RunFillCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    if (arguments.Has("help")) {
      out << kUsage;
      return 0;
    }
    if (arguments.Words().size() != 1 || arguments.Words()[0] != "orders") {
      err << base::CommandWordsProblem("fill", arguments.Words(), {"orders"}) << "\n" << kUsage;
      return 2;
    }
    return FillOrders(arguments, out, err);
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server::lists
