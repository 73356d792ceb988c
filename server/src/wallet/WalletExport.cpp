// The wallet list as a spreadsheet: every entry the list's filters select, newest first.
#include "accounts/SessionRoutes.h"
#include "sheets/Workbook.h"
#include "wallet/Ledger.h"
#include "wallet/WalletRoutes.h"

namespace server::wallet {

namespace {

// More than any company's wallet holds in years; a workbook stays a size a client can open.
constexpr std::int64_t kMaxExportRows = 50000;

// For number cells only, where 123456 fen becomes 1234.56; signs and comparisons are settled in
// Fen before the conversion.
double Yuan(Fen fen) { return static_cast<double>(fen) / 100.0; }

// Answers a RouteFailure itself, as plain text with status 403, whether the user or a filter was
// refused. The conditions are optional only because they are set inside the try; past the catch
// they hold a value.
void ExportWallet(http::Call& call, http::Context& context) {
  std::int64_t organisationId = 0;
  std::optional<http::Conditions> where;
  try {
    organisationId = accounts::RequireUser(call, context).organisationId;
    where = WalletEntryConditions(call, organisationId);
  } catch (const http::RouteFailure& refused) {
    call.Response().status = 403;
    call.Response().set_content(refused.what(), "text/plain; charset=utf-8");
    return;
  }
  sheets::Table table{"钱包明细", {"序号", "支付时间", "交易工作号", "交易类别", "业务内容", "收入金额", "支出金额", "余额"}, {}};
  {
    // The lock covers the query and the reading of its rows. The block ends before the workbook is
    // built, so other users of the database do not wait for that.
    const auto lock = context.db.Lock();
    auto rows = context.db.Prepare(
        "SELECT created_at, bargain_no, bargain_type, content, amount_fen, balance_after_fen FROM wallet_entries WHERE " +
        where->Sql() + " ORDER BY created_at DESC, id DESC LIMIT " + std::to_string(kMaxExportRows));
    where->BindTo(rows);
    while (rows.Step()) {
      const Fen amount = rows.Int(4);
      // The row number is taken before the row is added, so the first is 1. An amount of -350 fen
      // leaves the income cell blank and puts 3.5 under expenses.
      table.rows.push_back({static_cast<double>(table.rows.size() + 1), http::LocalTimeText(rows.Int(0)), rows.Text(1),
                            std::string(BargainTypeName(rows.Int(2))), rows.Text(3),
                            amount > 0 ? sheets::Cell(Yuan(amount)) : sheets::Cell(std::string()),
                            amount < 0 ? sheets::Cell(Yuan(-amount)) : sheets::Cell(std::string()), Yuan(rows.Int(5))});
    }
  }
  call.Response().set_header("Content-Disposition", "attachment; filename=\"wallet.xlsx\"");
  call.Response().set_content(sheets::XlsxWorkbook(table),
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

}  // namespace

void RegisterWalletExport(http::Router& router, http::Context& context) {
  router.Page("/amd/get.walletlist.xls", [&context](http::Call& call) { ExportWallet(call, context); }, http::Work::kBlocking);
}

}  // namespace server::wallet
