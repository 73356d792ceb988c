#include "orders/OrderCommand.h"

#include "app/Clock.h"
#include "app/DataFolder.h"
#include "app/Options.h"
#include "orders/OrderStore.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <charconv>
#include <iostream>

namespace server::orders {

namespace {

constexpr const char* kWalletUsage =
    "usage: platform-server wallet credit --company NAME --amount YUAN [--note TEXT] [--data DIR]\n";
constexpr const char* kOrderUsage = "usage: platform-server order list [--data DIR]\n";

std::filesystem::path DataFolderOf(const app::Arguments& arguments) {
  const auto data = arguments.Value("data");
  return data ? std::filesystem::path(*data) : app::DefaultDataFolder();
}

void PrepareStore(store::Database& db) {
  store::Migrate(db);
  store::Seed(db, SystemNow());
}

int CreditCommand(const app::Arguments& arguments, std::ostream& out, std::ostream& err) {
  const auto unknown = arguments.Unknown({"company", "amount", "note", "data"});
  if (!unknown.empty() || !arguments.Value("company") || !arguments.Value("amount")) {
    err << (unknown.empty() ? "--company and --amount are required\n" : "unknown option --" + unknown.front() + "\n")
        << kWalletUsage;
    return 2;
  }
  const auto amountText = *arguments.Value("amount");
  Amount amount = 0;
  const auto [end, error] = std::from_chars(amountText.data(), amountText.data() + amountText.size(), amount);
  if (error != std::errc() || end != amountText.data() + amountText.size() || amount <= 0 || amount > kMaxAmount) {
    err << "--amount must be a positive whole number of yuan up to " << kMaxAmount << "\n";
    return 2;
  }
  store::Database db(app::PrepareDataFolder(DataFolderOf(arguments)));
  PrepareStore(db);
  try {
    const Amount balance = CreditWallet(db, *arguments.Value("company"), amount,
                                     arguments.Value("note").value_or("operator credit"), SystemNow());
    out << "credited " << amount << " to " << *arguments.Value("company") << ", balance " << balance << "\n";
    return 0;
  } catch (const OrderError& refused) {
    err << "wallet not credited: " << refused.what() << "\n";
    return 1;
  }
}

int ListCommand(const app::Arguments& arguments, std::ostream& out, std::ostream& err) {
  const auto unknown = arguments.Unknown({"data"});
  if (!unknown.empty()) {
    err << "unknown option --" << unknown.front() << "\n" << kOrderUsage;
    return 2;
  }
  store::Database db(app::PrepareDataFolder(DataFolderOf(arguments)));
  PrepareStore(db);
  out << "order\tcompany\tmobile\tterminal\tcontainers\ttotal\tpayment\tstatus\n";
  for (const auto& order : ListOrders(db)) {
    out << order.orderNo << "\t" << order.companyName << "\t" << order.userMobile << "\t" << order.terminalName << "\t"
        << order.containers << "\t" << order.totalFee << "\t" << (order.payType == 0 ? "wallet" : "monthly") << "\t"
        << order.status << "\n";
  }
  return 0;
}

template <typename Command>
int Run(const std::vector<std::string>& args, const char* word, const char* usage, Command command, std::ostream& out,
        std::ostream& err) {
  try {
    const app::Arguments arguments(args, {"help"});
    if (arguments.Has("help")) {
      out << usage;
      return 0;
    }
    if (arguments.Words().size() != 1 || arguments.Words()[0] != word) {
      err << usage;
      return 2;
    }
    return command(arguments, out, err);
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int RunWalletCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(args, "credit", kWalletUsage, CreditCommand, out, err);
}

int RunOrderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(args, "list", kOrderUsage, ListCommand, out, err);
}

}  // namespace server::orders
