#pragma once

#include "accounts/Accounts.h"
#include "store/Database.h"
#include "wallet/Money.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server::wallet {

// What a company says it transferred, as the registration form sends it.
struct TransferForm {
  std::string amount;  // yuan as typed
  std::string bankAccount;
  std::string openBank;
  std::string accountName;
  std::string contactTel;
};

// The form as it is recorded: the amount in fen, the texts without their outer blanks.
struct CheckedTransferForm {
  Fen amount = 0;
  std::string bankAccount;
  std::string openBank;
  std::string accountName;
  std::string contactTel;
};

// Checks the form: an amount of yuan with at most two decimals up to kMaxDeposit; the four texts
// present and at most 30 characters, in that order. WalletError with a message for the user
// otherwise.
CheckedTransferForm CheckTransferForm(const TransferForm& form);

enum class TransferStatus : int { Waiting = 0, Approved = 1, Rejected = 2 };

struct Transfer {
  std::int64_t id = 0;
  std::string transferNo;
  std::string companyName;
  std::string userMobile;
  Fen amount = 0;
  std::string bankAccount;
  std::string openBank;
  std::string accountName;
  std::string contactTel;
  TransferStatus status = TransferStatus::Waiting;
  std::int64_t createdAt = 0;
};

// Checks the form (CheckTransferForm) and records it as waiting. Returns the registration's id.
std::int64_t RegisterTransfer(store::Database& db, const accounts::User& user, const TransferForm& form,
                              std::int64_t now);

// Every registration, the waiting ones first, then the newest.
std::vector<Transfer> ListTransfers(store::Database& db);

// Approving credits the company's wallet with the amount, once: only a waiting registration can
// be approved or rejected. WalletError for an unknown or already decided one. Approve returns
// the new balance.
Fen ApproveTransfer(store::Database& db, std::int64_t id, std::int64_t now);
void RejectTransfer(store::Database& db, std::int64_t id, std::int64_t now);

}  // namespace server::wallet
