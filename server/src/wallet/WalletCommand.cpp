/*
 * Runs the operator commands that credit a wallet, list and decide bank transfers, and mark an
 * online recharge as paid. Both entry points pass their words to one runner, which handles help
 * and unknown options, calls the handler and turns exceptions into exit codes. Handlers check
 * their words, amounts and ids before they open the store, so a mistyped command ends without
 * touching the database. The exit code is 0 when the command went through, 2 for wrong usage and 1
 * for a refusal or a failure.
 */
#include "wallet/WalletCommand.h"

#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/Text.h"
#include "store/Migrations.h"
#include "store/Seeder.h"
#include "wallet/BankTransfers.h"
#include "wallet/Ledger.h"
#include "wallet/Trades.h"

#include <charconv>
#include <functional>
#include <iostream>
#include <optional>

namespace server::wallet {

namespace {

constexpr const char* kWalletUsage =
    "usage: platform-server wallet credit --company NAME --amount YUAN [--note TEXT] [--data DIR]\n"
    "       platform-server wallet transfers [--data DIR]     bank transfers registered by companies\n"
    "       platform-server wallet approve ID [--data DIR]    credits the transfer to the company's wallet\n"
    "       platform-server wallet reject ID [--data DIR]\n"
    "YUAN: a positive amount with at most two decimals, e.g. 5000 or 1234.56.\n";
constexpr const char* kPaymentUsage =
    "usage: platform-server payment confirm TRADE [--data DIR]   records an online recharge as paid\n";

// Opens the data folder's store, brought up to date.
struct Store {
  // The database opens first, then the two steps in the body run on it, so the listing command
  // migrates and seeds too. An exception here leaves the constructor and ends in Run as exit code
  // 1.
  explicit Store(const base::Arguments& arguments)
      : db(base::ExistingDataFolder(base::DataFolderOf(arguments))) {
    store::Migrate(db);
    store::Seed(db, base::SystemNow());
  }
  store::Database db;
};

// A status other than approved or rejected reads as waiting, so a new TransferStatus value needs
// its own case here.
const char* StatusText(TransferStatus status) {
  switch (status) {
    case TransferStatus::Approved:
      return "approved";
    case TransferStatus::Rejected:
      return "rejected";
    default:
      return "waiting";
  }
}

// Takes the whole text or nothing: "12" gives 12, while "12x" fails because parsing stops before
// the end, "0" and "-3" fail the sign check, and a number too large for 64 bits comes back as an
// error.
std::optional<std::int64_t> IdOf(const std::string& text) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || id <= 0) {
    return std::nullopt;
  }
  return id;
}

int Credit(const base::Arguments& arguments, std::ostream& out, std::ostream& err) {
  if (!arguments.Value("company") || !arguments.Value("amount")) {
    err << "--company and --amount are required\n" << kWalletUsage;
    return 2;
  }
  // The bound is kMaxBalance, not ParseYuan's default kMaxDeposit, so an operator may credit more
  // at once than one recharge can bring. The minimum stays at the default of 1 fen, which is why
  // the message below passes 1: "0.01" is accepted, "0" is not.
  const auto amount = ParseYuan(*arguments.Value("amount"), kMaxBalance);
  if (!amount) {
    err << "--amount must be " << YuanRule(1, kMaxBalance) << "\n";
    return 2;
  }
  // The note becomes the content of the ledger entry, so it is checked before the store is opened.
  if (const auto problem = http::StoredTextProblem({{"--note", arguments.Value("note")}})) {
    err << *problem << "\n";
    return 2;
  }
  Store store(arguments);
  const auto company = *arguments.Value("company");
  // An unknown company or a balance past the limit throws WalletError, so the success line below
  // is printed only after the credit went through.
  const Fen balance =
      CreditCompany(store.db, company, *amount, arguments.Value("note").value_or("平台充值"), base::SystemNow());
  out << "credited " << YuanText(*amount) << " to " << http::ListingText(company) << ", balance " << YuanText(balance)
      << "\n";
  return 0;
}

int Transfers(const base::Arguments& arguments, std::ostream& out) {
  Store store(arguments);
  // The header is written by hand: its ten tab-separated names must keep the order of the values
  // streamed for each row.
  out << "id\tnumber\tcompany\tmobile\tamount\taccount\tbank\tholder\ttelephone\tstatus\n";
  for (const auto& transfer : ListTransfers(store.db)) {
    out << transfer.id << "\t" << http::ListingText(transfer.transferNo) << "\t"
        << http::ListingText(transfer.companyName) << "\t" << http::ListingText(transfer.userMobile) << "\t"
        << YuanText(transfer.amount) << "\t" << http::ListingText(transfer.bankAccount) << "\t"
        << http::ListingText(transfer.openBank) << "\t" << http::ListingText(transfer.accountName) << "\t"
        << http::ListingText(transfer.contactTel) << "\t" << StatusText(transfer.status) << "\n";
  }
  return 0;
}

// Reads the second word without checking that it is there; RunWalletCommand calls this only when
// there are exactly two words.
int Decide(const base::Arguments& arguments, bool approve, std::ostream& out, std::ostream& err) {
  const auto id = IdOf(arguments.Words()[1]);
  if (!id) {
    err << "the transfer id is a positive whole number\n" << kWalletUsage;
    return 2;
  }
  Store store(arguments);
  if (approve) {
    out << "approved transfer " << *id << ", balance "
        << YuanText(ApproveTransfer(store.db, *id, base::SystemNow())) << "\n";
  } else {
    RejectTransfer(store.db, *id, base::SystemNow());
    out << "rejected transfer " << *id << "\n";
  }
  return 0;
}

// Runs a command with the shared option checks; WalletError ends it with exit code 1.
int Run(const std::vector<std::string>& args, const char* usage, const std::vector<std::string>& options,
        const std::function<int(const base::Arguments&)>& command, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    // Help is answered before options and words are checked, so it works beside a wrong command,
    // and its text goes to out with exit code 0.
    if (arguments.Has("help")) {
      out << usage;
      return 0;
    }
    // An option missing from the caller's list is refused here before the handler runs, so a new
    // option has to be added to that list as well.
    const auto unknown = arguments.Unknown(options);
    if (!unknown.empty()) {
      err << "unknown option --" << unknown.front() << "\n" << usage;
      return 2;
    }
    return command(arguments);
  } catch (const WalletError& refused) {
    err << "refused: " << refused.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int RunWalletCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(
      args, kWalletUsage, {"company", "amount", "note", "data", "help"},
      [&](const base::Arguments& arguments) {
        const auto& words = arguments.Words();
        // The word counts are exact: "approve" without an id, or "credit" with an extra word,
        // falls through to the usage error below.
        if (words.size() == 1 && words[0] == "credit") {
          return Credit(arguments, out, err);
        }
        if (words.size() == 1 && words[0] == "transfers") {
          return Transfers(arguments, out);
        }
        if (words.size() == 2 && (words[0] == "approve" || words[0] == "reject")) {
          return Decide(arguments, words[0] == "approve", out, err);
        }
        err << base::CommandWordsProblem("wallet", words, {"credit", "transfers", "approve", "reject"}) << "\n"
            << kWalletUsage;
        return 2;
      },
      out, err);
}

int RunPaymentCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Run(
      args, kPaymentUsage, {"data", "help"},
      [&](const base::Arguments& arguments) {
        const auto& words = arguments.Words();
        if (words.size() != 2 || words[0] != "confirm") {
          err << base::CommandWordsProblem("payment", words, {"confirm"}) << "\n" << kPaymentUsage;
          return 2;
        }
        Store store(arguments);
        // Confirming a trade twice is no error: the second run changes nothing, says so and still
        // exits with 0. An unknown trade throws WalletError and exits with 1.
        const bool credited = ConfirmTrade(store.db, words[1], base::SystemNow());
        out << (credited ? "trade " + words[1] + " paid, wallet credited\n"
                         : "trade " + words[1] + " was already paid; nothing credited again\n");
        return 0;
      },
      out, err);
}

}  // namespace server::wallet
