#include "accounts/Accounts.h"

#include "accounts/DeviceSignIn.h"
#include "accounts/PasswordHash.h"

#include <charconv>
#include <sstream>

namespace server::accounts {

namespace {

// ReadUser takes these columns by position, so both must change together. The inner join means
// that a user without an organisation row is not found. Conditions are appended directly, hence
// the trailing space.
constexpr std::string_view kUserColumns =
    "SELECT u.id, u.mobile, u.name, u.organisation_id, o.name, o.org_status, u.reg_type, u.role_ids, "
    "u.status, u.created_at FROM users u JOIN organisations o ON o.id = u.organisation_id ";

User ReadUser(const store::Statement& row) {
  User user;
  user.id = row.Int(0);
  user.mobile = row.Text(1);
  user.name = row.Text(2);
  user.organisationId = row.Int(3);
  user.companyName = row.Text(4);
  user.orgStatus = row.Text(5);
  user.regType = row.Text(6);
  // Malformed ids in the store make the whole read throw AccountError.
  user.roleIds = row.Text(7).empty() ? std::vector<int>{} : ParseRoleIds(row.Text(7));
  user.status = static_cast<int>(row.Int(8));
  user.createdAt = row.Int(9);
  return user;
}

// Writes "11,12" without outer commas, the form ParseRoleIds reads back. The ",11,12," of
// RoleIdsText would be refused there for its empty first piece.
std::string StoredRoleIds(const std::vector<int>& roleIds) {
  std::string text;
  for (const int id : roleIds) {
    if (!text.empty()) {
      text += ',';
    }
    text += std::to_string(id);
  }
  return text;
}

}  // namespace

bool IsMobileNumber(std::string_view text) {
  // The length is tested first, so reading the first two characters stays in range.
  if (text.size() != 11 || text[0] != '1' || std::string_view("34578").find(text[1]) == std::string_view::npos) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// For "11,12" the first round takes "11" and drops three characters, the second takes "12" and
// stops for want of a comma. Empty text gives an empty list.
std::vector<int> ParseRoleIds(std::string_view text) {
  std::vector<int> ids;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto piece = text.substr(0, comma);
    int id = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    // from_chars skips no blanks and stops at the first foreign character, so " 11" fails by its
    // error and "12x" by its end position. Numbers too large for int fail too, and so do 0 and
    // negative ones.
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() || id <= 0) {
      throw AccountError("role ids must be positive numbers separated by commas");
    }
    ids.push_back(id);
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
    // Without this test "11," would pass, since the loop would simply end on the empty rest.
    if (text.empty()) {
      throw AccountError("role ids must be positive numbers separated by commas");
    }
  }
  return ids;
}

std::string RoleIdsText(const std::vector<int>& roleIds) {
  if (roleIds.empty()) {
    return {};
  }
  std::string text(1, ',');
  for (const int id : roleIds) {
    text += std::to_string(id);
    text += ',';
  }
  return text;
}

User Accounts::Add(const NewUser& user, std::int64_t now, const CompanyChoice& company) {
  if (!IsMobileNumber(user.mobile)) {
    throw AccountError("the mobile number must be 11 digits starting with 13, 14, 15, 17 or 18");
  }
  if (user.password.empty()) {
    throw AccountError("the password must not be empty");
  }
  if (user.name.empty() || (user.companyName.empty() && !company.companyId)) {
    throw AccountError("name and company must not be empty");
  }
  // Hashing takes a moment and much memory; do it before taking the store's lock.
  const std::string hash = HashPassword(user.password);
  {
    const auto lock = m_db.Lock();
    store::Transaction transaction(m_db);
    auto taken = m_db.Prepare("SELECT 1 FROM users WHERE mobile = ?1");
    taken.BindAll(user.mobile);
    if (taken.Step()) {
      throw AccountError("a user with this mobile number exists already");
    }
    std::int64_t organisationId = 0;
    if (company.companyId) {
      auto organisation = m_db.Prepare("SELECT id FROM organisations WHERE id = ?1");
      organisation.BindAll(*company.companyId);
      if (!organisation.Step()) {
        throw AccountError("there is no company with id " + std::to_string(*company.companyId));
      }
      organisationId = *company.companyId;
    } else {
      auto organisation = m_db.Prepare("SELECT id FROM organisations WHERE name = ?1");
      organisation.BindAll(user.companyName);
      if (organisation.Step()) {
        if (!company.joinByName) {
          throw AccountError("a company named \"" + user.companyName + "\" exists already (id " +
                             std::to_string(organisation.Int(0)) + "); check it with company list, and add the user " +
                             "to it with --company-id if it is the one meant");
        }
        organisationId = organisation.Int(0);
      } else {
        m_db.Prepare("INSERT INTO organisations(name, org_status, created_at) VALUES (?1, ?2, ?3)")
            .BindAll(user.companyName, user.certified ? "1" : "", now)
            .Run();
        organisationId = m_db.LastInsertId();
      }
    }
    m_db.Prepare(
            "INSERT INTO users(mobile, name, organisation_id, password_hash, reg_type, role_ids, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .BindAll(user.mobile, user.name, organisationId, hash, user.regType, StoredRoleIds(user.roleIds), now)
        .Run();
    transaction.Commit();
  }
  return *FindByMobile(user.mobile);
}

std::optional<User> Accounts::AddSelfRegistered(const SelfRegistration& registration, std::int64_t now) {
  const auto& mobile = registration.mobile;
  if (!IsMobileNumber(mobile) || registration.password.empty()) {
    throw AccountError("a mobile number and a password are needed");
  }
  const std::string hash = HashPassword(registration.password);
  {
    const auto lock = m_db.Lock();
    store::Transaction transaction(m_db);
    auto taken = m_db.Prepare("SELECT 1 FROM users WHERE mobile = ?1");
    taken.BindAll(mobile);
    if (taken.Step()) {
      // A taken number is an ordinary answer here, not an exception as in Add; leaving now skips
      // the commit.
      return std::nullopt;
    }
    // Each sign-up gets its own nameless organisation. Add refuses an empty company name, so its
    // search by name cannot put a user into one of these.
    m_db.Prepare("INSERT INTO organisations(name, org_status, created_at) VALUES ('', '', ?1)").BindAll(now).Run();
    // Must be read before the next insert, which changes the last id.
    const auto organisationId = m_db.LastInsertId();
    // ?1 is used twice: the mobile number also serves as the first display name.
    m_db.Prepare(
            "INSERT INTO users(mobile, name, organisation_id, password_hash, reg_type, role_ids, qq, created_at) "
            "VALUES (?1, ?1, ?2, ?3, '1001', '11', ?4, ?5)")
        .BindAll(mobile, organisationId, hash, registration.qq, now)
        .Run();
    const auto userId = m_db.LastInsertId();
    // Selecting the inviter makes an unknown code insert no row instead of failing. The new user
    // is in the table by now, so the id test keeps people from inviting themselves with their own
    // number.
    m_db.Prepare(
            "INSERT INTO invitations(invitee_user_id, inviter_user_id, created_at) "
            "SELECT ?1, id, ?3 FROM users WHERE mobile = ?2 AND id <> ?1")
        .BindAll(userId, registration.inviteCode, now)
        .Run();
    transaction.Commit();
  }
  return FindByMobile(mobile);
}

// An unknown id updates no row and raises no error.
void Accounts::SetPassword(std::int64_t userId, std::string_view password) {
  if (password.empty()) {
    throw AccountError("the password must not be empty");
  }
  const std::string hash = HashPassword(password);
  const auto lock = m_db.Lock();
  m_db.Prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1").BindAll(userId, hash).Run();
}

// The condition becomes part of the SQL text, so it must be a fixed string; the caller's data goes
// in through ?1 only.
template <typename Value>
std::optional<User> Accounts::FindWhere(std::string_view condition, const Value& value) {
  const auto lock = m_db.Lock();
  auto statement = m_db.Prepare(std::string(kUserColumns) + std::string(condition));
  statement.BindAll(value);
  if (!statement.Step()) {
    return std::nullopt;
  }
  return ReadUser(statement);
}

std::optional<User> Accounts::FindByMobile(std::string_view mobile) {
  return FindWhere("WHERE u.mobile = ?1", std::string(mobile));
}

std::optional<User> Accounts::FindById(std::int64_t id) {
  const auto kept = m_byId.Find(id);
  if (kept.value) {
    return kept.value;
  }
  auto user = FindWhere("WHERE u.id = ?1", id);
  if (user) {
    // Keep receives the result of the earlier Find, so that lookup has to come before the query.
    // Users not found are not kept, and asking for them again queries the store each time.
    m_byId.Keep(id, kept, *user);
  }
  return user;
}

std::vector<User> Accounts::List() {
  const auto lock = m_db.Lock();
  auto statement = m_db.Prepare(std::string(kUserColumns) + "ORDER BY u.id");
  std::vector<User> users;
  while (statement.Step()) {
    users.push_back(ReadUser(statement));
  }
  return users;
}

std::optional<User> Accounts::CheckPassword(std::string_view mobile, std::string_view password) {
  // The hash is copied out so that verification runs after the lock is released; otherwise one
  // slow check would hold up other users of the store.
  std::optional<std::string> hash;
  {
    const auto lock = m_db.Lock();
    auto statement = m_db.Prepare("SELECT password_hash FROM users WHERE mobile = ?1 AND status = 1");
    statement.BindAll(std::string(mobile));
    if (statement.Step()) {
      hash = statement.Text(0);
    }
  }
  // An id without an active account costs the same work as a wrong password, so the time of the
  // answer does not tell which ids exist.
  if (!hash) {
    VerifyWithoutAccount(password);
    return std::nullopt;
  }
  if (!VerifyPassword(*hash, password)) {
    return std::nullopt;
  }
  return FindByMobile(mobile);
}

void Accounts::EndSignIns(std::int64_t userId, const KeptSignIn& keep) {
  // Sessions and credentials are stored by the same hash of their cookie value; the hash of ""
  // matches none.
  const auto keptSession = StorageHash(keep.sessionId);
  const auto keptDevice = StorageHash(keep.deviceCredential);
  const auto lock = m_db.Lock();
  // One transaction, so that sessions, tokens and credentials end together or not at all.
  store::Transaction transaction(m_db);
  m_db.Prepare("DELETE FROM sessions WHERE user_id = ?1 AND id_hash <> ?2").BindAll(userId, keptSession).Run();
  // Tokens are matched by the credential they were issued to, so those of the kept device survive
  // with it.
  m_db.Prepare("DELETE FROM sso_tokens WHERE user_id = ?1 AND device_hash <> ?2").BindAll(userId, keptDevice).Run();
  m_db.Prepare("DELETE FROM device_credentials WHERE user_id = ?1 AND id_hash <> ?2").BindAll(userId, keptDevice).Run();
  transaction.Commit();
}

}  // namespace server::accounts
