#pragma once

#include "store/Database.h"
#include "store/UntilCommit.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server::accounts {

// A refused account operation; the text is meant for the person who asked.
class AccountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct User {
  std::int64_t id = 0;
  std::string mobile;
  std::string name;
  std::int64_t organisationId = 0;
  std::string companyName;
  std::string orgStatus;  // "1" certified, "" not
  std::string regType;
  std::vector<int> roleIds;
  int status = 1;
  std::int64_t createdAt = 0;
};

struct NewUser {
  std::string mobile;
  std::string password;
  std::string name;
  std::string companyName;
  bool certified = false;
  std::string regType = "1001";
  std::vector<int> roleIds;
};

// Which company a new user joins: the one of companyId, or the one named as the user's
// companyName, made (certified when the user asks it) if there is none and joined if there is one
// and joinByName allows it. An existing company's certification never changes here.
struct CompanyChoice {
  std::optional<std::int64_t> companyId;
  bool joinByName = true;
};

// The sign-in a caller keeps when the user's others end: its session id and its device
// credential, as its cookies carry them ("" for none).
struct KeptSignIn {
  std::string sessionId;
  std::string deviceCredential;
};

struct SelfRegistration {
  std::string mobile;
  std::string password;
  std::string qq;
  std::string inviteCode;
};

// Mobile numbers as the client accepts them: 11 digits, "1" and then 3, 4, 5, 7 or 8.
bool IsMobileNumber(std::string_view text);

// "11,12" → {11, 12}; throws AccountError on anything else.
std::vector<int> ParseRoleIds(std::string_view text);

// The role ids as the session reply carries them: wrapped in commas (",11,12,"), so that a
// client can look for ",11," without matching 111; "" when there are none.
std::string RoleIdsText(const std::vector<int>& roleIds);

class Accounts {
 public:
  explicit Accounts(store::Database& db) : m_db(db), m_byId(db.Watch()) {}

  // Creates the user and, for a company name not seen before, its organisation.
  User Add(const NewUser& user, std::int64_t now, const CompanyChoice& company = {});
  // A user who signed up with a mobile number: a company of their own, still without name or
  // certification, whose administrator (role 11) they are. The invitation code, when it is
  // another user's mobile number, records that user as the inviter. nullopt when the number is
  // registered.
  std::optional<User> AddSelfRegistered(const SelfRegistration& registration, std::int64_t now);
  // Throws HashingBusy when the server hashes as much as it may.
  void SetPassword(std::int64_t userId, std::string_view password);
  std::optional<User> FindByMobile(std::string_view mobile);
  // Every signed-in request asks for its user: answered without the store until the next commit.
  std::optional<User> FindById(std::int64_t id);
  std::vector<User> List();
  // The user when the password matches an active account. Throws HashingBusy when the server
  // hashes as much as it may.
  std::optional<User> CheckPassword(std::string_view mobile, std::string_view password);
  // Ends the user's sessions and automatic-sign-in credentials, with the tokens issued to them,
  // except the ones of keep: after a password change or reset (all but the caller's), or when
  // the account is stopped (all).
  void EndSignIns(std::int64_t userId, const KeptSignIn& keep = {});

 private:
  template <typename Value>
  std::optional<User> FindWhere(std::string_view condition, const Value& value);

  store::Database& m_db;
  store::UntilCommit<std::int64_t, User> m_byId;
};

}  // namespace server::accounts
