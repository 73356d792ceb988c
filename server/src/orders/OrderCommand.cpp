/*
 * Runs the "order" command, which prints the orders as a tab-separated table. RunOrderCommand
 * hands the words to Run, which answers help, checks the subcommand and turns exceptions into an
 * exit code; ListCommand then opens the store, prepares it and prints. The exit codes are 0 for
 * success or help, 2 for wrong usage and 1 for a failure while running.
 */
#include "orders/OrderCommand.h"

#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/Text.h"
#include "orders/OrderStore.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <iostream>

namespace server::orders {

namespace {

constexpr const char* kOrderUsage = kOrderListUsage;

// Migration comes first because seeding writes into the tables it sets up. Listing orders can
// therefore change the store.
void PrepareStore(store::Database& db) {
  store::Migrate(db);
  store::Seed(db, base::SystemNow());
}

int ListCommand(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  // Options are checked before the store is opened, so a mistyped option changes nothing on disk.
  const auto unknown = arguments.Unknown({"data"});
  if (!unknown.empty()) {
    err << "unknown option --" << unknown.front() << "\n" << kOrderUsage;
    return 2;
  }
  store::Database db(base::ExistingDataFolder(base::DataFolderOf(arguments)));
  PrepareStore(db);
  out << "order\tcompany\tmobile\tterminal\tcontainers\ttotal\tpayment\tstatus\n";
  for (const auto& order : ListOrders(db)) {
    out << http::ListingText(order.orderNo) << "\t" << http::ListingText(order.companyName) << "\t"
        << http::ListingText(order.userMobile) << "\t" << http::ListingText(order.terminalName) << "\t"
        << order.containers << "\t" << wallet::YuanFigure(order.totalFee) << "\t"
        << (order.payType == 0 ? "wallet" : "monthly") << "\t" << order.status << "\n";
  }
  return 0;
}

template <typename Command>
int Run(const std::vector<std::string>& args, const char* word, const char* usage, Command command, std::ostream& out,
        std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    if (arguments.Has("help")) {
      out << usage;
      return 0;
    }
    // Exactly one word is accepted, so "list extra" is refused like an unknown word.
    if (arguments.Words().size() != 1 || arguments.Words()[0] != word) {
      err << base::CommandWordsProblem("order", arguments.Words(), {word}) << "\n" << usage;
      return 2;
    }
    return command(arguments, out, err);
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int RunOrderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(args, "list", kOrderUsage, ListCommand, out, err);
}

}  // namespace server::orders
