/*
 * Takes a company's bank transfer from registration to decision. RegisterTransfer checks the form
 * and inserts a waiting row; ApproveTransfer or RejectTransfer later settles it through Decide,
 * and approval also posts the amount to the company's wallet. The public functions that touch the
 * database take the store's lock themselves, while Decide relies on its caller holding it.
 */
#include "wallet/BankTransfers.h"

#include "http/Text.h"
#include "wallet/Ledger.h"

namespace server::wallet {

namespace {

// The refusal text in CheckedField spells out the same limit, so the two change together.
constexpr std::size_t kMaxFieldCharacters = 30;
// The list and the ledger entry both build their number from this prefix, so an entry can be
// matched to its registration.
constexpr const char* kTransferPrefix = "YH";

std::string CheckedField(const std::string& value, const char* emptyMessage, const char* title) {
  auto text = http::Trimmed(value);
  if (text.empty()) {
    throw WalletError(emptyMessage);
  }
  if (!http::IsValidUtf8(text) || http::CharacterCount(text) > kMaxFieldCharacters) {
    throw WalletError(std::string(title) + "不能超过30个字");
  }
  return text;
}

// Marks a waiting registration decided; WalletError when there is none with this id.
void Decide(store::Database& db, std::int64_t id, TransferStatus status, std::int64_t now) {
  // The status condition lets a registration be decided once: a second decision, like an unknown
  // id, changes no row and throws.
  auto mark = db.Prepare("UPDATE bank_transfers SET status = ?2, decided_at = ?3 WHERE id = ?1 AND status = 0");
  mark.BindAll(id, static_cast<int>(status), now).Run();
  if (db.Changes() == 0) {
    throw WalletError("no waiting bank transfer " + std::to_string(id));
  }
}

}  // namespace

CheckedTransferForm CheckTransferForm(const TransferForm& form) {
  const auto amountText = http::Trimmed(form.amount);
  if (amountText.empty()) {
    throw WalletError("充值金额不为空");
  }
  const auto amount = ParseYuan(amountText);
  if (!amount) {
    throw WalletError("充值金额须为大于0、最多两位小数且不超过10000000元的数字");
  }
  // Braces evaluate in order: the first field that breaks its rule is the one refused.
  return {*amount, CheckedField(form.bankAccount, "账号不为空", "账号"),
          CheckedField(form.openBank, "开户行不为空", "开户行"), CheckedField(form.accountName, "户名不为空", "户名"),
          CheckedField(form.contactTel, "联系电话不为空", "联系电话")};
}

std::int64_t RegisterTransfer(store::Database& db, const accounts::User& user, const TransferForm& form,
                              std::int64_t now) {
  const auto checked = CheckTransferForm(form);
  const auto lock = db.Lock();
  db.Prepare(
        "INSERT INTO bank_transfers(organisation_id, user_id, amount_fen, bank_account, open_bank, account_name, "
        "contact_tel, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .BindAll(user.organisationId, user.id, checked.amount, checked.bankAccount, checked.openBank, checked.accountName,
               checked.contactTel, now)
      .Run();
  // The last insert id belongs to the shared connection, so it is read before the lock is let go.
  return db.LastInsertId();
}

std::vector<Transfer> ListTransfers(store::Database& db) {
  const auto lock = db.Lock();
  // The comparison yields 0 for waiting rows and 1 for decided ones, which puts the waiting ones
  // first; the id breaks ties between equal times.
  auto statement = db.Prepare(
      "SELECT t.id, o.name, u.mobile, t.amount_fen, t.bank_account, t.open_bank, t.account_name, t.contact_tel, "
      "t.status, t.created_at FROM bank_transfers t JOIN organisations o ON o.id = t.organisation_id "
      "JOIN users u ON u.id = t.user_id ORDER BY t.status <> 0, t.created_at DESC, t.id DESC");
  std::vector<Transfer> transfers;
  while (statement.Step()) {
    const auto id = statement.Int(0);
    const auto createdAt = statement.Int(9);
    transfers.push_back({id, WorkNumber(kTransferPrefix, id, createdAt), statement.Text(1), statement.Text(2),
                         statement.Int(3), statement.Text(4), statement.Text(5), statement.Text(6), statement.Text(7),
                         static_cast<TransferStatus>(statement.Int(8)), createdAt});
  }
  return transfers;
}

Fen ApproveTransfer(store::Database& db, std::int64_t id, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  auto transfer = db.Prepare("SELECT organisation_id, amount_fen, created_at FROM bank_transfers WHERE id = ?1");
  transfer.BindAll(id);
  if (!transfer.Step()) {
    throw WalletError("no bank transfer " + std::to_string(id));
  }
  // Deciding comes before posting, so an already decided registration throws before any money
  // moves. If Post throws, for instance over the balance limit, the transaction takes the decision
  // back too.
  Decide(db, id, TransferStatus::Approved, now);
  const Fen balance = Post(db,
                           {transfer.Int(0), BargainType::Recharge, WorkNumber(kTransferPrefix, id, transfer.Int(2)),
                            "银行转账充值", transfer.Int(1), std::nullopt},
                           now);
  transaction.Commit();
  return balance;
}

void RejectTransfer(store::Database& db, std::int64_t id, std::int64_t now) {
  // A single UPDATE is atomic by itself, so no transaction is opened.
  const auto lock = db.Lock();
  Decide(db, id, TransferStatus::Rejected, now);
}

}  // namespace server::wallet
