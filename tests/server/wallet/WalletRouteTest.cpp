// The company wallet through its routes: recharges whose gift the server fixes, trades paid once
// at the stand-in cashier, bank transfers credited once on approval, the list and the type maps,
// and a balance that always equals the sum of its entries.
#include "OrderServer.h"
#include "XlsxReader.h"

#include "orderlife/OrderLife.h"
#include "orders/OrderRecord.h"
#include "wallet/BankTransfers.h"
#include "wallet/Ledger.h"
#include "wallet/Trades.h"
#include "wallet/WalletCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace ordertest {
namespace {

using nlohmann::json;

constexpr const char* kShipper = "13800138001";
constexpr const char* kCompany = "钱包测试公司";
constexpr const char* kOtherShipper = "13900139001";
constexpr const char* kOtherCompany = "别家公司";
constexpr std::int64_t kYantian = 101;

// Each test gets its own OrderServer with two signed-in users of two companies, so that one can
// try to reach what belongs to the other. The helpers send requests as a browser would, while the
// balance helpers read the server's database directly, which lets a test compare what a route
// answers with what was stored.
class WalletRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cookie = m_server.SignedIn(kShipper, kCompany);
    m_otherCookie = m_server.SignedIn(kOtherShipper, kOtherCompany);
  }

  // The gift is whatever figure the page claims. An empty cookie falls back to the first user's,
  // so this helper cannot send a request without a session; a test that needs one calls
  // m_server.Get itself.
  json Recharge(const std::string& amount, const std::string& gift = "0", const std::string& fillType = "2",
                const std::string& cookie = "") {
    return m_server.Get("/amd/save.wallet.detail.alipay.weixin",
                        {{"i", "0"}, {"vo.fillMoney", amount}, {"vo.n3", gift}, {"vo.fillType", fillType},
                         {"vo.remark", "支付宝充值"}},
                        cookie.empty() ? m_cookie : cookie);
  }

  // The cookie is passed on as given, so "" asks without a session. returnCode 1 means that the
  // trade is paid and belongs to the asking company; otherwise it is 0.
  json Query(const std::string& tradeNo, const std::string& cookie) {
    return m_server.Get("/amd/query.weixin.alipay", {{"i", "0"}, {"out_trade_no", tradeNo}}, cookie);
  }

  // The cashier's pay button, as the cashier window posts it, or as a page of `origin` would.
  std::string PayAtCashier(const std::string& tradeNo, const std::string& cookie, const std::string& origin = "",
                           int status = 200) {
    httplib::Client client("127.0.0.1", m_server.Port());
    httplib::Headers headers{{"Cookie", cookie}};
    // Without an origin the header is left out altogether, and such a post is accepted from the
    // trade's own user.
    if (!origin.empty()) headers.emplace("Origin", origin);
    const auto reply = client.Post("/wx/pay.html", headers, "WIDout_trade_no=" + tradeNo + "&cashier=2",
                                   "application/x-www-form-urlencoded");
    // The status is checked here because some callers look only for a text that must be missing
    // from the body, which an error page or an empty reply would also satisfy.
    EXPECT_TRUE(reply && reply->status == status) << origin;
    return reply ? reply->body : "";
  }

  std::string CashierPage(const std::string& tradeNo, const std::string& cookie) {
    httplib::Client client("127.0.0.1", m_server.Port());
    // WIDtotal_amount is 1 whatever the trade is worth. A test that finds the real amount on the
    // page therefore shows that it was taken from the stored trade and not from the address.
    const auto reply = client.Get("/wx/alipay_pay.html?WIDout_trade_no=" + tradeNo + "&WIDtotal_amount=1",
                                  httplib::Headers{{"Cookie", cookie}});
    EXPECT_TRUE(reply && reply->status == 200);
    return reply ? reply->body : "";
  }

  std::int64_t Balance(const std::string& mobile = kShipper) {
    return server::wallet::Balance(m_server.Db(), m_server.CompanyOf(mobile));
  }

  // Binds id as the single parameter and reads the first column of the first row. The result of
  // Step is not looked at, so the query must yield a row; the SUM and COUNT queries below do so
  // even when nothing matches.
  std::int64_t Scalar(const std::string& sql, std::int64_t id) {
    auto statement = m_server.Db().Prepare(sql);
    statement.BindAll(id);
    statement.Step();
    return statement.Int(0);
  }

  // Adds up the amounts in SQL, apart from server::wallet::Balance, so that tests can hold the two
  // figures against each other. COALESCE turns the NULL that SUM gives for a company without
  // entries into 0.
  std::int64_t EntrySum(const std::string& mobile = kShipper) {
    return Scalar("SELECT COALESCE(SUM(amount_fen), 0) FROM wallet_entries WHERE organisation_id = ?1",
                  m_server.CompanyOf(mobile));
  }

  std::int64_t EntryCount(const std::string& mobile = kShipper) {
    return Scalar("SELECT COUNT(*) FROM wallet_entries WHERE organisation_id = ?1", m_server.CompanyOf(mobile));
  }

  OrderServer m_server;
  std::string m_cookie;
  std::string m_otherCookie;
};

TEST_F(WalletRoutes, AmountsAreCheckedAndTheGiftIsTheServersWhateverThePageSends) {
  struct Case {
    const char* amount;
    const char* pageGift;
    std::int64_t fen;
    std::int64_t giftFen;
  };
  // The gift the page sends differs from the expected one in several cases: 999999 is claimed
  // where 100000 fen are due, and 999.99 where the amount is one fen under the threshold and earns
  // none.
  const Case accepted[] = {{"5000", "0", 500000, 0},
                           {"10000", "999999", 1000000, 100000},
                           {"12345.68", "1", 1234568, 123457},
                           {"9999.99", "999.99", 999999, 0},
                           {"0.01", "", 1, 0},
                           {"10000000", "0", 1000000000, 100000000}};
  // Running total in fen over all accepted cases, since they credit the same wallet. After the
  // first three it is 500000 + 1100000 + 1358025 = 2958025.
  std::int64_t expected = 0;
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.amount);
    // Fill type "4" is the one stored as WeChatPay, checked below.
    const auto reply = Recharge(c.amount, c.pageGift, "4");
    ASSERT_EQ(reply.at("returnCode"), 1) << reply.dump();
    const std::string tradeNo = reply.at("result").at("WIDout_trade_no");
    const auto trade = server::wallet::FindTrade(m_server.Db(), tradeNo);
    ASSERT_TRUE(trade);
    EXPECT_EQ(trade->id, reply.at("result").at("id"));
    EXPECT_EQ(trade->amount, c.fen);
    EXPECT_EQ(trade->gift, c.giftFen);
    EXPECT_EQ(trade->fillType, server::wallet::FillType::WeChatPay);
    EXPECT_EQ(Balance(), expected) << "a waiting trade credits nothing";
    // True means that this call did the crediting, of amount and gift together.
    EXPECT_TRUE(server::wallet::ConfirmTrade(m_server.Db(), tradeNo, m_server.Now()));
    expected += c.fen + c.giftFen;
    EXPECT_EQ(Balance(), expected);
  }
  const char* refused[] = {"12345.678", "-5", "0", "0.00", "abc", "", "1e5", "10000000.01", " 5", "5.", ".5", "+5",
                           "5,00", "0x10", "99999999999999999999"};
  for (const auto* amount : refused) {
    const auto reply = Recharge(amount);
    EXPECT_EQ(reply.at("returnCode"), 0) << amount;
    EXPECT_FALSE(reply.value("message", "").empty()) << amount;
  }
  // Fill type "3" is refused although the amount is fine. The empty cookie on the next line means
  // the first user, so that recharge is accepted; the direct request after it really has no
  // session.
  EXPECT_EQ(Recharge("100", "0", "3").at("returnCode"), 0);
  EXPECT_EQ(Recharge("100", "0", "2", "").at("returnCode"), 1);
  EXPECT_EQ(m_server.Get("/amd/save.wallet.detail.alipay.weixin",
                         {{"vo.fillMoney", "100"}, {"vo.fillType", "2"}}, "").at("returnCode"), 0);
  // Neither the refused attempts nor the accepted but unconfirmed 100 yuan have moved the balance.
  EXPECT_EQ(Balance(), expected);
  EXPECT_EQ(EntrySum(), expected);
}

TEST_F(WalletRoutes, ATradeCreditsTheWalletAndTheGiftOnceHoweverOftenConfirmed) {
  // 10000 yuan is the least amount that earns a gift, here 1000 yuan.
  const std::string tradeNo = Recharge("10000").at("result").at("WIDout_trade_no");
  EXPECT_EQ(Query(tradeNo, m_cookie).at("returnCode"), 0);
  const auto page = CashierPage(tradeNo, m_cookie);
  EXPECT_NE(page.find(kCompany), std::string::npos);
  EXPECT_NE(page.find("10000.00"), std::string::npos);
  EXPECT_NE(page.find("1000.00"), std::string::npos);
  EXPECT_NE(page.find("<svg"), std::string::npos);
  // The pay button is shown while the trade waits and is gone once it is paid, as the second look
  // at the page checks.
  EXPECT_NE(page.find("pay_button"), std::string::npos);

  // A page of another site posting the form with the user's cookie pays nothing.
  for (const char* origin : {"http://127.0.0.2:8849", "null", "https://127.0.0.1"}) {
    // The three origins are another host, the opaque "null", and the right host with another
    // scheme and port. The server's own origin, with its port, is accepted further down.
    EXPECT_EQ(PayAtCashier(tradeNo, m_cookie, origin, 403).find("支付成功"), std::string::npos) << origin;
  }
  EXPECT_EQ(Query(tradeNo, m_cookie).at("returnCode"), 0);
  EXPECT_EQ(Balance(), 0);
  EXPECT_NE(PayAtCashier(tradeNo, m_cookie, "http://127.0.0.1:" + std::to_string(m_server.Port())).find("支付成功"),
            std::string::npos);
  // Paying a second time also answers with success, but the balance below shows that it adds
  // nothing. ConfirmTrade then returns false because the trade is already paid.
  EXPECT_NE(PayAtCashier(tradeNo, m_cookie).find("支付成功"), std::string::npos);
  EXPECT_FALSE(server::wallet::ConfirmTrade(m_server.Db(), tradeNo, m_server.Now()));
  std::ostringstream out;
  std::ostringstream err;
  // The operator's command works on the same data folder while the server runs. A trade already
  // paid is reported with exit code 0, as nothing is left to do; an unknown trade number ends with
  // 1.
  EXPECT_EQ(server::wallet::RunPaymentCommand({"confirm", tradeNo, "--data", m_server.Data().string()}, out, err), 0)
      << err.str();
  EXPECT_NE(out.str().find("already paid"), std::string::npos) << out.str();
  EXPECT_EQ(server::wallet::RunPaymentCommand({"confirm", "CZ0", "--data", m_server.Data().string()}, out, err), 1);

  // 1000000 fen recharged and 100000 fen of gift, written as two separate entries.
  EXPECT_EQ(Balance(), 1100000);
  EXPECT_EQ(EntryCount(), 2);
  EXPECT_EQ(Query(tradeNo, m_cookie).at("returnCode"), 1);
  EXPECT_EQ(CashierPage(tradeNo, m_cookie).find("pay_button"), std::string::npos);

  // Concurrent confirmations of one trade still credit it once.
  const std::string second = Recharge("20000").at("result").at("WIDout_trade_no");
  std::atomic<int> credited{0};
  std::vector<std::thread> confirmers;
  for (int i = 0; i < 6; ++i) {
    // The bool adds 0 or 1, so the sum counts the threads that believe they did the crediting. It
    // has to be exactly one of the six.
    confirmers.emplace_back([&] { credited += server::wallet::ConfirmTrade(m_server.Db(), second, m_server.Now()); });
  }
  for (auto& confirmer : confirmers) {
    confirmer.join();
  }
  EXPECT_EQ(credited, 1);
  // 20000 yuan and the gift of 2000 yuan make 2200000 fen, added once.
  EXPECT_EQ(Balance(), 1100000 + 2200000);
  EXPECT_EQ(EntrySum(), Balance());
}

TEST_F(WalletRoutes, AnotherCompanysTradeIsNeverReportedPaidNorShownNorPaid) {
  // 3000 yuan is below the gift threshold, so the balance at the end is the plain 300000 fen.
  const std::string paid = Recharge("3000").at("result").at("WIDout_trade_no");
  server::wallet::ConfirmTrade(m_server.Db(), paid, m_server.Now());
  const std::string waiting = Recharge("4000").at("result").at("WIDout_trade_no");
  EXPECT_EQ(Query(paid, m_cookie).at("returnCode"), 1);
  // For a stranger a paid trade looks like an unpaid one: the answer is 0 both for another company
  // and without a session.
  EXPECT_EQ(Query(paid, m_otherCookie).at("returnCode"), 0);
  EXPECT_EQ(Query(paid, "").at("returnCode"), 0);
  EXPECT_EQ(Query("", m_cookie).at("returnCode"), 0);

  const auto foreignPage = CashierPage(waiting, m_otherCookie);
  EXPECT_EQ(foreignPage.find(kCompany), std::string::npos);
  // The page says that the trade does not exist and leaves out the owner's name, so it does not
  // give away that the number is in use.
  EXPECT_NE(foreignPage.find("交易不存在"), std::string::npos);
  // Unlike a foreign origin, which gets 403, a foreign user gets status 200 with a page that does
  // not report success. Only the text tells the two outcomes apart, and the query below confirms
  // that the trade still waits.
  EXPECT_EQ(PayAtCashier(waiting, m_otherCookie).find("支付成功"), std::string::npos);
  EXPECT_EQ(PayAtCashier(waiting, "").find("支付成功"), std::string::npos);
  EXPECT_EQ(Query(waiting, m_cookie).at("returnCode"), 0);
  EXPECT_EQ(Balance(), 300000);
  EXPECT_EQ(Balance(kOtherShipper), 0);
}

TEST_F(WalletRoutes, BankTransfersAreCheckedAndCreditedOnceWhenApproved) {
  // Only amount and account vary. The request carries vo.status 1 like the page's form, and the
  // registration still credits nothing until an operator approves it.
  const auto registerTransfer = [this](const std::string& amount, const std::string& account) {
    return m_server.Get("/amd/fill.wallet.detail",
                        {{"i", "0"}, {"b", "addSave"}, {"vo.fillMoney", amount}, {"vo.bankAccount", account},
                         {"vo.openBank", "招商银行深圳分行"}, {"vo.accountName", kCompany},
                         {"vo.contactTel", "0755-12345678"}, {"vo.status", "1"}, {"vo.fillType", "0"}},
                        m_cookie);
  };
  // An unreadable amount and a missing one get different messages, and an account made of spaces
  // counts as missing.
  EXPECT_EQ(registerTransfer("abc", "6225880012345678").value("message", ""),
            "充值金额须为大于0、最多两位小数且不超过10000000元的数字");
  EXPECT_EQ(registerTransfer("", "6225880012345678").value("message", ""), "充值金额不为空");
  EXPECT_EQ(registerTransfer("100", "  ").value("message", ""), "账号不为空");
  // 31 characters are too long for an account. The default of -1 keeps a reply without any
  // returnCode from passing as a refusal.
  EXPECT_EQ(registerTransfer("100", std::string(31, '1')).value("returnCode", -1), 0);
  const auto first = registerTransfer("2500.5", "6225880012345678");
  ASSERT_EQ(first.at("returnCode"), 1) << first.dump();
  const auto second = registerTransfer("800", "6225880012345678");
  ASSERT_EQ(second.at("returnCode"), 1);
  EXPECT_EQ(Balance(), 0) << "a registration alone credits nothing";

  const auto data = m_server.Data().string();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(server::wallet::RunWalletCommand({"transfers", "--data", data}, out, err), 0);
  // The amount was typed as 2500.5, is kept as 250050 fen and is listed with both decimals.
  EXPECT_NE(out.str().find("2500.50"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("waiting"), std::string::npos);
  const auto firstId = std::to_string(first.at("result").at("id").get<std::int64_t>());
  const auto secondId = std::to_string(second.at("result").at("id").get<std::int64_t>());
  // A decision is final: once approved, a transfer can be neither approved again nor rejected, and
  // a rejected one cannot be approved. The exit code is 0 when the decision was made, 1 when the
  // transfer is no longer waiting, and 2 when the id is not a number.
  EXPECT_EQ(server::wallet::RunWalletCommand({"approve", firstId, "--data", data}, out, err), 0) << err.str();
  EXPECT_EQ(server::wallet::RunWalletCommand({"approve", firstId, "--data", data}, out, err), 1);
  EXPECT_EQ(server::wallet::RunWalletCommand({"reject", firstId, "--data", data}, out, err), 1);
  EXPECT_EQ(server::wallet::RunWalletCommand({"reject", secondId, "--data", data}, out, err), 0);
  EXPECT_EQ(server::wallet::RunWalletCommand({"approve", secondId, "--data", data}, out, err), 1);
  EXPECT_EQ(server::wallet::RunWalletCommand({"approve", "x", "--data", data}, out, err), 2);
  // Only the approved transfer of 2500.50 yuan counts; the rejected 800 yuan leave no trace in the
  // entries.
  EXPECT_EQ(Balance(), 250050);
  EXPECT_EQ(EntrySum(), 250050);
  // Without a session the registration is refused as well.
  EXPECT_EQ(m_server.Get("/amd/fill.wallet.detail", {{"b", "addSave"}, {"vo.fillMoney", "1"}, {"vo.fillType", "0"}}, "")
                .at("returnCode"),
            0);
}

TEST_F(WalletRoutes, ControlCharactersNeitherEnterATransferNorForgeTheOperatorsListing) {
  const auto registerTransfer = [this](const std::string& account, const std::string& holder) {
    return m_server.Get("/amd/fill.wallet.detail",
                        {{"i", "0"}, {"b", "addSave"}, {"vo.fillMoney", "10000000"}, {"vo.bankAccount", account},
                         {"vo.openBank", "招商银行"}, {"vo.accountName", holder}, {"vo.contactTel", "0755-12345678"},
                         {"vo.status", "1"}, {"vo.fillType", "0"}},
                        m_cookie);
  };
  // The escape sequence moves the cursor back over the amount and writes another one.
  for (const auto& [account, holder] : std::vector<std::pair<std::string, std::string>>{
           {"6225\x1b[2K\r1\t100.00", kCompany},
           {"6225880012345678", std::string(kCompany) + "\t100.00"},
           {"6225880012345678", "\xE2\x80\xAE" + std::string(kCompany)},
           {"6225880012345678", "\xC2\x9B" + std::string(kCompany)},
       }) {
    // The cases spoil one field at a time: terminal escapes in the account, then a tab, a
    // right-to-left override (U+202E) and a C1 control (U+009B) in the holder's name.
    const auto reply = registerTransfer(account, holder);
    EXPECT_EQ(reply.value("returnCode", -1), 0) << account << " " << holder;
    // The message is the same for each case and does not repeat the offending text.
    EXPECT_EQ(reply.value("message", ""), "参数不能含有控制字符");
  }
  // A row stored before the check is listed with its control characters escaped.
  const auto stored = registerTransfer("6225880012345678", kCompany);
  ASSERT_EQ(stored.at("returnCode"), 1) << stored.dump();
  // Writes straight to the table, because the route would refuse this value.
  auto forge = m_server.Db().Prepare("UPDATE bank_transfers SET bank_account = ?1 WHERE id = ?2");
  forge.BindAll(std::string("6225\x1b[2K\r1\t100.00\n2\t"), stored.at("result").at("id").get<std::int64_t>());
  forge.Step();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(server::wallet::RunWalletCommand({"transfers", "--data", m_server.Data().string()}, out, err), 0);
  const std::string listed = out.str();
  // The tabs at both ends of the expected text are real and separate the columns. The one just
  // before the last is the value's own and appears as a backslash and a t, so it cannot open a new
  // column.
  EXPECT_NE(listed.find("\t6225\\x1b[2K\\r1\\t100.00\\n2\\t\t"), std::string::npos) << listed;
  EXPECT_EQ(listed.find('\x1b'), std::string::npos);
  // The header and one row: no forged line.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
}

TEST_F(WalletRoutes, TheListShowsTheCompanysEntriesAndTheTypeMapsNameTheTypes) {
  const std::string tradeNo = Recharge("12345.68").at("result").at("WIDout_trade_no");
  server::wallet::ConfirmTrade(m_server.Db(), tradeNo, m_server.Now());
  const auto list = m_server.Get("/api/get.wallet.list", {{"pager.pageSize", "9"}, {"pager.currentPage", "1"}}, m_cookie);
  ASSERT_EQ(list.at("returnCode"), 1) << list.dump();
  ASSERT_EQ(list.at("result").size(), 2u);
  // Entries are listed newest first, and the gift is written after its recharge, so it comes
  // first. Its balance is 12345.68 + 1234.57 = 13580.25, while the recharge below still shows
  // 12345.68.
  const auto& gift = list.at("result")[0];
  EXPECT_EQ(gift.at("bargainTypeName"), "赠送");
  // The gift carries the trade number of the recharge that earned it.
  EXPECT_EQ(gift.at("bargainNo"), tradeNo);
  EXPECT_EQ(gift.at("incomings"), "1234.57");
  // An entry fills one of the two amount columns and leaves the other empty, not zero.
  EXPECT_EQ(gift.at("outgoings"), "");
  EXPECT_EQ(gift.at("balance"), "13580.25");
  const auto& recharge = list.at("result")[1];
  EXPECT_EQ(recharge.at("bargainTypeName"), "充值");
  // The content is the remark sent with the recharge.
  EXPECT_EQ(recharge.at("content"), "支付宝充值");
  EXPECT_EQ(recharge.at("balance"), "12345.68");
  const auto gifts = m_server.Get("/api/get.wallet.list", {{"search.bargainTypeId", "2"}}, m_cookie);
  // The total counts the entries that match the filter: the gift alone, not the recharge.
  EXPECT_EQ(gifts.at("pageInfo").at("total"), 1);
  EXPECT_EQ(m_server.Get("/api/get.wallet.list", {}, m_otherCookie).at("pageInfo").at("total"), 0);
  // A type that is not a number is refused, not ignored, so a mistyped filter does not show the
  // whole list.
  EXPECT_EQ(m_server.Get("/api/get.wallet.list", {{"search.bargainTypeId", "x"}}, m_cookie).at("returnCode"), 0);

  const auto front = m_server.Get("/api/get.reriz.front", {{"i", "0"}}, m_cookie);
  // Here the amount is a JSON number, hence no quotes in the dump, while the list sends its
  // amounts as text.
  EXPECT_EQ(front.at("result").at("wallet").at("totalAmount").dump(), "13580.25");

  // The keys of this map are the values that search.bargainTypeId takes: 2 picks gifts and 4 picks
  // refunds.
  EXPECT_EQ(m_server.Get("/api/get.bargaintype.map", {{"i", "0"}}, m_cookie).at("result"),
            json({{"1", "付款"}, {"2", "赠送"}, {"3", "充值"}, {"4", "退款"}}));
  EXPECT_EQ(m_server.Get("/api/get.bonus.bargaintype.map", {{"i", "0"}}, m_cookie).at("result"),
            json({{"2", "下单"}}));
}

TEST_F(WalletRoutes, TheExportHoldsTheFilteredEntriesOfTheCompanyOnly) {
  const std::string tradeNo = Recharge("10000").at("result").at("WIDout_trade_no");
  server::wallet::ConfirmTrade(m_server.Db(), tradeNo, m_server.Now());
  // Returns the raw reply, not parsed JSON, because the body is a workbook and the refusals are
  // told by their HTTP status.
  const auto exportFor = [this](const std::string& query, const std::string& cookie) {
    httplib::Client client("127.0.0.1", m_server.Port());
    return client.Get("/amd/get.walletlist.xls?i=0" + query, httplib::Headers{{"Cookie", cookie}});
  };
  const auto gifts = exportFor("&search.bargainTypeId=2", m_cookie);
  ASSERT_TRUE(gifts && gifts->status == 200);
  EXPECT_NE(gifts->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
  const auto rows = sheettest::SheetRows(gifts->body);
  // The heading row and the one gift.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"序号", "支付时间", "交易工作号", "交易类别", "业务内容", "收入金额", "支出金额", "余额"}));
  EXPECT_EQ(rows[1][2], tradeNo);
  EXPECT_EQ(rows[1][3], "赠送");
  // The sheet holds 1000 where the list would show 1000.00.
  EXPECT_EQ(rows[1][5], "1000");
  // The balance is the wallet's after this entry, 10000 + 1000, even though the filter leaves the
  // recharge out of the sheet. It is not summed up again over the rows shown.
  EXPECT_EQ(rows[1][7], "11000");
  EXPECT_EQ(sheettest::SheetRows(exportFor("", m_cookie)->body).size(), 3u);
  // A company without entries still gets a sheet, with its headings only.
  EXPECT_EQ(sheettest::SheetRows(exportFor("", m_otherCookie)->body).size(), 1u);
  EXPECT_EQ(exportFor("", "")->status, 403);
  // A date that cannot be read refuses the export with the same status as a missing session.
  EXPECT_EQ(exportFor("&search.createDate=yesterday", m_cookie)->status, 403);
}

TEST_F(WalletRoutes, EachCertifiedCompanyTheUserInvitedEarnsOneRedPacket) {
  struct Invitee {
    const char* mobile;
    const char* company;
    bool certified;
    const char* inviter;
  };
  // For the first user only one of these counts at first: the two people of 受邀甲公司 make one
  // company, 受邀乙公司 is not certified, and the fourth person belongs to the inviter's own company.
  // The last one was invited by the other user and counts there.
  const Invitee invitees[] = {{"13800138101", "受邀甲公司", true, kShipper},
                              {"13800138102", "受邀甲公司", true, kShipper},
                              {"13800138103", "受邀乙公司", false, kShipper},
                              {"13800138104", kCompany, true, kShipper},
                              {"13800138105", "受邀丙公司", true, kOtherShipper}};
  std::int64_t invitedAt = m_server.Now();
  for (const auto& invitee : invitees) {
    m_server.SignedIn(invitee.mobile, invitee.company, invitee.certified);
    // Both users are looked up by mobile number, so they must have signed in before; otherwise the
    // SELECT finds nothing and no invitation is stored. The pre-increment gives each invitation a
    // later time than the one before, which keeps the order of the packets definite.
    m_server.Db()
        .Prepare("INSERT INTO invitations(invitee_user_id, inviter_user_id, created_at) SELECT e.id, r.id, ?3 "
                 "FROM users e, users r WHERE e.mobile = ?1 AND r.mobile = ?2")
        .BindAll(invitee.mobile, invitee.inviter, ++invitedAt)
        .Run();
  }
  const auto packets = [this](const std::string& cookie) {
    return m_server.Get("/api/get.redpacket.list", {{"i", "0"}}, cookie);
  };
  auto own = packets(m_cookie);
  ASSERT_EQ(own.at("returnCode"), 1) << own.dump();
  EXPECT_EQ(own.at("result").at("totalAmount"), "20.00");
  ASSERT_EQ(own.at("result").at("rows").size(), 1u);
  EXPECT_EQ(own.at("result").at("rows")[0].at("incomings"), "20.00");

  // Certifying the company afterwards is enough for its packet to appear; the invitation itself is
  // not touched.
  m_server.Db().Prepare("UPDATE organisations SET org_status = '1' WHERE name = '受邀乙公司'").Run();
  own = packets(m_cookie);
  EXPECT_EQ(own.at("result").at("totalAmount"), "40.00");
  // Bound only after own has been assigned anew, since a reference into the earlier reply would
  // not outlive the assignment.
  const auto& rows = own.at("result").at("rows");
  ASSERT_EQ(rows.size(), 2u);
  // Newest first, with a running balance: the older packet brings it to 20.00 and the newer one to
  // 40.00.
  EXPECT_EQ(rows[0].at("balance"), "40.00");
  EXPECT_EQ(rows[1].at("balance"), "20.00");
  // Comparing the dates as text shows that the packet listed first is the later one.
  EXPECT_LT(rows[1].at("createDate").get<std::string>(), rows[0].at("createDate").get<std::string>());
  EXPECT_EQ(packets(m_otherCookie).at("result").at("totalAmount"), "20.00");
  EXPECT_EQ(packets("").at("returnCode"), 0);
  EXPECT_EQ(Balance(), 0) << "red packets are not wallet money";
}

TEST_F(WalletRoutes, TheDownloadIsTheClientProgramOfTheUpdateFolder) {
  httplib::Client client("127.0.0.1", m_server.Port());
  // Until the update folder holds the program, the route answers 404.
  EXPECT_EQ(client.Get("/api/download.drayko.exe")->status, 404);
  // The length of 4 keeps the NUL inside the string; without it the text would end after "MZ", and
  // the test would miss a download cut off at a zero byte.
  const std::string program = std::string("MZ\0\x01", 4) + "program bytes";
  std::filesystem::create_directories(m_server.Data() / "update");
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the request below reads it. Binary mode keeps them unchanged.
  std::ofstream(m_server.Data() / "update" / "drayko.exe", std::ios::binary) << program;
  const auto reply = client.Get("/api/download.drayko.exe");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, program);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_NE(reply->get_header_value("Content-Disposition").find("filename=\"drayko.exe\""), std::string::npos);
}

// One order placed from the wallet, as the wizard sends it; every order gets its own form id.
httplib::Params WalletOrder(const std::map<std::string, int>& quote, int n) {
  // The order holds a single 20GP container, so it costs the quote's 20GP price and a test can
  // work out the balance from that one number. The prices of all four types are sent as quoted,
  // and at() throws if the quote lacks one of them.
  return {{"i", "0"},
          {"orderType", "1"},
          {"formid", "0.5" + std::to_string(n)},
          {"fromTerminalCityid", "755"},
          {"terminalId", std::to_string(kYantian)},
          {"expectedPackingDate", "2026-12-01 14:00:00"},
          {"customsTypeName", "出口清关"},
          {"customsType", "1"},
          {"isWeight", "0"},
          {"so", "CSQU3054383"},
          {"estimateGrossWeight", "2"},
          {"cyReservation", "1"},
          {"cyOpenDay", "2026-11-30 08:00:00"},
          {"siTime", "2026-11-30 18:00:00"},
          {"cyClosingTime", "2026-12-02 12:00:00"},
          {"shippingTail", "2"},
          {"doubleContainer", "1"},
          {"gp20Count", "1"},
          {"gp40Count", "0"},
          {"hq40Count", "0"},
          {"hq45Count", "0"},
          {"gp20Price", std::to_string(quote.at("20GP"))},
          {"gp40Price", std::to_string(quote.at("40GP"))},
          {"hq40Price", std::to_string(quote.at("40HQ"))},
          {"hq45Price", std::to_string(quote.at("45HQ"))},
          {"payType", "0"},
          {"multFactory", AddressRecord(kFutian, "福田工厂")}};
}

TEST_F(WalletRoutes, TheBalanceEqualsTheSumOfItsEntriesAfterConcurrentPaymentsAndRecharges) {
  const auto quote = Quote(m_server, "755", kYantian, kFutian.location);
  const std::int64_t price = quote.at("20GP");
  // Prices are in yuan and the ledger in fen, hence the factor of 100. The credit pays for ten
  // orders and 200 yuan more, while 24 are attempted, so the outcome depends on how fast the
  // recharges come in and some orders may be refused.
  server::wallet::CreditCompany(m_server.Db(), kCompany, (price * 10 + 200) * 100, "开始", m_server.Now());
  constexpr int kRounds = 12;
  std::atomic<int> placed{0};
  std::atomic<std::int64_t> recharged{0};
  std::vector<std::thread> workers;
  // Each round starts two threads, one placing orders and one recharging, so four run at once on
  // the same wallet.
  for (int worker = 0; worker < 2; ++worker) {
    workers.emplace_back([&, worker] {
      for (int i = 0; i < kRounds; ++i) {
        // The number passed on is 0 to 11 for the first worker and 100 to 111 for the second, so
        // no two orders share a form id. The comparison adds 1 for each order accepted, and a
        // refused one adds nothing.
        placed += m_server.Get("/amdorder/GenConsignationOrder", WalletOrder(quote, worker * 100 + i), m_cookie)
                      .value("returnCode", 0) == 1;
      }
    });
    workers.emplace_back([&, worker] {
      for (int i = 0; i < kRounds; ++i) {
        // Amounts differ and carry odd fen, so that a lost or doubled one shows in the sum: worker
        // 1 in round 3 recharges 110.03. All stay far below the gift threshold, which is why only
        // the trade's amount is added up.
        const auto amount = std::to_string(100 + worker * 7 + i) + ".0" + std::to_string(i % 10);
        const auto reply = Recharge(amount);
        const std::string tradeNo = reply.at("result").at("WIDout_trade_no");
        if (server::wallet::ConfirmTrade(m_server.Db(), tradeNo, m_server.Now())) {
          recharged += server::wallet::FindTrade(m_server.Db(), tradeNo)->amount;
        }
      }
    });
  }
  // The threads hold references to the counters and the quote, so they are joined before the
  // counters are read and before those locals go away.
  for (auto& worker : workers) {
    worker.join();
  }
  // Guards the checks below: if no order had been placed, they would say nothing about payments.
  EXPECT_GT(placed, 0);
  // Worked out from the replies alone: the opening credit, plus what was recharged, less the price
  // of each order accepted.
  EXPECT_EQ(Balance(), (price * 10 + 200) * 100 + recharged - placed * price * 100);
  EXPECT_EQ(Balance(), EntrySum());
  // Every entry's balance is the one before it plus its amount.
  auto entries = m_server.Db().Prepare(
      "SELECT amount_fen, balance_after_fen FROM wallet_entries WHERE organisation_id = ?1 ORDER BY id");
  entries.BindAll(m_server.CompanyOf(kShipper));
  // Starts at 0, so the first entry's balance must equal its own amount. Two changes that read the
  // same old balance would break the chain at the later entry even if the final sum came out
  // right.
  std::int64_t running = 0;
  int count = 0;
  while (entries.Step()) {
    running += entries.Int(0);
    EXPECT_EQ(entries.Int(1), running) << "entry " << count;
    ++count;
  }
  // One entry for the opening credit, one for each order accepted and one for each of the 24
  // recharges. Refused orders leave none.
  EXPECT_EQ(count, 1 + placed + 2 * kRounds);
}

TEST_F(WalletRoutes, AFinishedOrderEarnsOnePointPerYuanOnce) {
  const auto quote = Quote(m_server, "755", kYantian, kFutian.location);
  // 10000000 fen are 100000 yuan, enough for the one order.
  server::wallet::CreditCompany(m_server.Db(), kCompany, 10'000'000, "开始", m_server.Now());
  const auto reply = m_server.Get("/amdorder/GenConsignationOrder", WalletOrder(quote, 1), m_cookie);
  ASSERT_EQ(reply.at("returnCode"), 1) << reply.dump();
  auto& db = m_server.Db();
  // Status 5 earns nothing, the first 9 earns the points, and the second 9 must not earn them
  // again. No points function is called: they have to follow from the history rows. The SELECT
  // takes every order in the table, which is the single one placed above.
  for (const int status : {5, 9, 9}) {
    db.Prepare("INSERT INTO order_status_history(order_id, status, changed_at) SELECT id, ?1, ?2 FROM orders")
        .BindAll(status, m_server.Now())
        .Run();
  }
  const auto points = m_server.Get("/api/get.bonus.detail.list", {}, m_cookie);
  ASSERT_EQ(points.at("pageInfo").at("total"), 1) << points.dump();
  // One point for each yuan, so the points equal the price as quoted, without the factor of 100
  // that the wallet uses.
  EXPECT_EQ(points.at("result")[0].at("incomings"), quote.at("20GP"));
  EXPECT_EQ(points.at("result")[0].at("bargainNo"), reply.at("orderNo"));
  EXPECT_EQ(m_server.Get("/api/get.reriz.front", {{"i", "0"}}, m_cookie).at("result").at("bonusPoint").at("totalNum"),
            quote.at("20GP"));
}

TEST_F(WalletRoutes, CancellingAWalletOrderRefundsWhatItPaidOnce) {
  const auto quote = Quote(m_server, "755", kYantian, kFutian.location);
  const std::int64_t price = quote.at("20GP");
  // Credits 500 yuan more than the price, so a correct payment leaves exactly that and the refund
  // brings back the full sum.
  server::wallet::CreditCompany(m_server.Db(), kCompany, (price + 500) * 100, "开始", m_server.Now());
  const auto reply = m_server.Get("/amdorder/GenConsignationOrder", WalletOrder(quote, 2), m_cookie);
  ASSERT_EQ(reply.at("returnCode"), 1) << reply.dump();
  const std::string orderNo = reply.at("orderNo");
  EXPECT_EQ(Balance(), 500 * 100);
  server::orderlife::CancelOrder(m_server.Db(), orderNo, m_server.Now());
  // The second cancellation throws rather than doing nothing, and the balance checked below shows
  // that it paid nothing back.
  EXPECT_THROW(server::orderlife::CancelOrder(m_server.Db(), orderNo, m_server.Now()), server::orders::OrderError);
  EXPECT_EQ(Balance(), (price + 500) * 100);
  EXPECT_EQ(EntrySum(), Balance());
  // Type 4 is the refund in the type map. A total of 1 confirms that the refund was written once,
  // as an entry of its own next to the payment.
  const auto refunds = m_server.Get("/api/get.wallet.list", {{"search.bargainTypeId", "4"}}, m_cookie);
  ASSERT_EQ(refunds.at("pageInfo").at("total"), 1) << refunds.dump();
  // The refund names the order, so it can be matched with the payment it returns.
  EXPECT_EQ(refunds.at("result")[0].at("bargainNo"), orderNo);
  EXPECT_EQ(refunds.at("result")[0].at("incomings"), server::wallet::YuanText(price * 100));
}

}  // namespace
}  // namespace ordertest
