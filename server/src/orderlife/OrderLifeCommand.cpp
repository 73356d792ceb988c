/*
 * Runs the operator's moves on one order from the command line. RunOrderLifeCommand checks the
 * words, the option names and the texts before it opens the data folder, so a mistyped command
 * leaves the store untouched. It then brings the store up to date and hands it to Perform, which
 * reads the remaining options and calls the matching move. Wrong input exits with 2, a refused
 * move or a failure with 1, success and help with 0.
 */
#include "orderlife/OrderLifeCommand.h"

#include "base/Arguments.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "http/Text.h"
#include "orderlife/OrderLife.h"
#include "orders/OrderCommand.h"
#include "orders/OrderRecord.h"
#include "orders/OrderStatus.h"
#include "store/Migrations.h"
#include "store/Seeder.h"
#include "wallet/Money.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace server::orderlife {

namespace {

// Follows the order list's line: together they are the order group's usage.
constexpr const char* kLifeUsage =
    "       platform-server order advance ORDER_NO --status 2..9 [dispatch options] [--data DIR]\n"
    "       platform-server order cancel ORDER_NO [--data DIR]\n"
    "       platform-server order charge ORDER_NO [--fee TYPE --amount YUAN] [--remark TEXT] [--data DIR]\n"
    "       platform-server order settle ORDER_NO [--data DIR]\n"
    "\n"
    "  dispatch options: --container-no --seal-no --pick-yard --truck --driver --driver-phone\n"
    "                    --truck-remark --container-weight --net-weight --vgm (kilograms)\n"
    "  status 4 and later need truck, driver and driver phone; 5 and later container and seal number\n"
    "  fee types: freight weighing waiting overnight stopover highway lifting other\n"
    "  YUAN: an amount from 0 with at most two decimals, e.g. 35 or 12.34\n";

// Perform takes any word other than advance, cancel and charge for settle, so a word added here
// needs a branch of its own there.
const std::vector<std::string> kLifeCommands{"advance", "cancel", "charge", "settle"};

void PrintUsage(std::ostream& stream) {
  stream << orders::kOrderListUsage << kLifeUsage;
}

// Serves both the check for unknown options and the check of the texts. DispatchOf spells the
// names out again, so a new option has to be added in both places.
const std::vector<std::string> kDispatchOptions{"container-no", "seal-no",      "pick-yard",        "truck",
                                                "driver",       "driver-phone", "truck-remark",     "container-weight",
                                                "net-weight",   "vgm"};

// The whole text has to be the number: "4" gives 4 and "-3" gives -3, while "", "4x", " 4", "+4"
// and a number too large for 64 bits give nullopt.
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Filled by position, so the order here must stay that of the fields of Dispatch. They all have
// the same type, and the compiler would not notice two of them swapped.
Dispatch DispatchOf(const base::Arguments& arguments) {
  return {arguments.Value("container-no"), arguments.Value("seal-no"),          arguments.Value("pick-yard"),
          arguments.Value("truck"),        arguments.Value("driver"),           arguments.Value("driver-phone"),
          arguments.Value("truck-remark"), arguments.Value("container-weight"), arguments.Value("net-weight"),
          arguments.Value("vgm")};
}

// What each command word accepts besides --data, and what it does to the order.
int Perform(const std::string& word, const std::string& orderNo, const base::Arguments& arguments,
            store::Database& db, std::ostream& out, std::ostream& err) {
  const auto now = base::SystemNow();
  if (word == "advance") {
    const auto given = arguments.Value("status");
    const auto status = WholeNumber(given.value_or(""));
    // A missing option and an empty one both end here; given tells them apart for the message.
    if (!status) {
      err << (given ? "--status must be a whole number from 2 to 9, not " + *given : "--status is required: 2 to 9")
          << "\n";
      PrintUsage(err);
      return 2;
    }
    // Narrowing to int alone could turn a huge number into a valid status: 4294967300 would
    // commonly become 4. Clamped first, it becomes 99, which is as far outside 2 to 9 as the
    // number typed.
    AdvanceOrder(db, orderNo, static_cast<int>(std::clamp<std::int64_t>(*status, -1, 99)), DispatchOf(arguments), now);
    out << "order " << orderNo << " is now " << *status << " " << orders::StatusName(*status) << "\n";
  } else if (word == "cancel") {
    CancelOrder(db, orderNo, now);
    out << "order " << orderNo << " is cancelled\n";
  } else if (word == "charge") {
    const auto fee = arguments.Value("fee");
    const auto amount = arguments.Value("amount");
    const auto remark = arguments.Value("remark");
    // A fee without an amount, an amount without a fee, and neither a fee nor a remark all stop
    // here, before anything is written.
    if (fee.has_value() != amount.has_value() || (!fee && !remark)) {
      err << "charge needs --fee with --amount, or --remark, or both\n";
      PrintUsage(err);
      return 2;
    }
    if (fee) {
      // The amount is typed in yuan and kept in fen: 12.34 becomes 1234.
      const auto fen = wallet::ParseYuan(*amount, orders::kMaxAmount, 0);
      if (!fen) {
        err << "--amount must be " << wallet::YuanRule(0, orders::kMaxAmount) << "\n";
        return 2;
      }
      SetCharge(db, orderNo, *fee, *fen);
      out << "order " << orderNo << " charges " << wallet::YuanFigure(*fen) << " for " << *fee << "\n";
    }
    // A move of its own with its own transaction: if it is refused, the charge set above stays and
    // its line is already printed.
    if (remark) {
      SetIncomeRemark(db, orderNo, *remark);
      out << "order " << orderNo << " charge remark set\n";
    }
  } else {
    SettleOrder(db, orderNo, now);
    out << "order " << orderNo << " is settled\n";
  }
  return 0;
}

// Options are known per word, so that one which has no effect on a word is reported rather than
// ignored: cancel and settle take --data alone.
std::vector<std::string> OptionsOf(const std::string& word) {
  std::vector<std::string> known{"data"};
  if (word == "advance") {
    known.push_back("status");
    known.insert(known.end(), kDispatchOptions.begin(), kDispatchOptions.end());
  } else if (word == "charge") {
    known.insert(known.end(), {"fee", "amount", "remark"});
  }
  return known;
}

}  // namespace

// The test for no words comes first because front() must not be called on an empty vector.
bool IsOrderLifeCommand(const std::vector<std::string>& args) {
  return args.empty() || args.front() != "list";
}

int RunOrderLifeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const base::Arguments arguments(args, {"help"});
    // Answered before the words are counted, so help needs neither an order number nor a data
    // folder.
    if (arguments.Has("help")) {
      PrintUsage(out);
      return 0;
    }
    const auto& words = arguments.Words();
    // Exactly two words are expected, the command and the order number; the size is tested first
    // so that words[0] exists.
    if (words.size() != 2 || std::find(kLifeCommands.begin(), kLifeCommands.end(), words[0]) == kLifeCommands.end()) {
      err << base::CommandWordsProblem("order", words, {"list", "advance", "cancel", "charge", "settle"}) << "\n";
      PrintUsage(err);
      return 2;
    }
    const auto& word = arguments.Words()[0];
    const auto unknown = arguments.Unknown(OptionsOf(word));
    if (!unknown.empty()) {
      err << "unknown option --" << unknown.front() << " for order " << word << "\n";
      PrintUsage(err);
      return 2;
    }
    http::NamedTexts texts{{"order number", arguments.Words()[1]}, {"--remark", arguments.Value("remark")}};
    for (const auto& name : kDispatchOptions) {
      texts.emplace_back("--" + name, arguments.Value(name));
    }
    if (const auto problem = http::StoredTextProblem(texts)) {
      err << *problem << "\n";
      return 2;
    }
    store::Database db(base::ExistingDataFolder(base::DataFolderOf(arguments)));
    store::Migrate(db);
    store::Seed(db, base::SystemNow());
    // Caught apart from the failures below, so that the operator can tell a move the order cannot
    // make from a store that cannot be opened or read.
    try {
      return Perform(word, arguments.Words()[1], arguments, db, out, err);
    } catch (const orders::OrderError& refused) {
      err << "refused: " << refused.what() << "\n";
      return 1;
    }
  } catch (const std::exception& error) {
    err << "platform-server: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace server::orderlife
