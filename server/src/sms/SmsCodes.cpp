/*
 * Issues verification codes and checks them, using two tables: sms_code_sends records sends for
 * the limits, sms_codes holds the code that can still be used. Send and CountOnly both go through
 * Admit, so they count against the same limits. Check reads a code's row and deletes it or counts
 * a wrong try in the same transaction. Each public method holds the store's lock during its table
 * work, and Send delivers the message only after the code is committed.
 */
#include "sms/SmsCodes.h"

#include "http/AddressGroup.h"
#include "http/Sessions.h"

#include <sodium.h>

#include <array>
#include <vector>

namespace server::sms {

namespace {

constexpr std::int64_t kDay = 24 * 3600;

std::string NewCode() {
  // Uniform over 000000-999999: libsodium's bounded generator has no modulo bias.
  std::string code = std::to_string(randombytes_uniform(1000000));
  // to_string drops leading zeros: 42 becomes "42" and gets four zeros in front.
  return std::string(6 - code.size(), '0') + code;
}

// The decoded salt is the hash's key, so the same code is stored as different text under different
// salts.
std::string CodeHash(std::string_view saltHex, std::string_view code) {
  std::vector<unsigned char> salt(saltHex.size() / 2);
  std::size_t length = 0;
  sodium_hex2bin(salt.data(), salt.size(), saltHex.data(), saltHex.size(), nullptr, &length, nullptr);
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                     salt.data(), length);
  // One character more than the hex digits, because sodium_bin2hex writes a closing zero byte;
  // pop_back then removes it.
  std::string text(hash.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), hash.data(), hash.size());
  text.pop_back();
  return text;
}

bool IsCode(std::string_view text) {
  if (text.size() != 6) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

std::string MessageText(std::string_view code) {
  return "【驰港】您的验证码是" + std::string(code) + "，10分钟内有效。如非本人操作，请忽略本短信。";
}

}  // namespace

SendOutcome SmsCodes::Admit(std::string_view mobile, std::string_view clientAddress, std::int64_t now) {
  // One subscriber's IPv6 addresses are many; they count as one.
  const auto address = http::AddressGroup(clientAddress);
  // The counts below have no time condition of their own; this delete is what limits them to the
  // last 24 hours.
  m_db.Prepare("DELETE FROM sms_code_sends WHERE sent_at <= ?1").BindAll(now - kDay).Run();
  auto last = m_db.Prepare("SELECT MAX(sent_at), COUNT(*) FROM sms_code_sends WHERE mobile = ?1");
  last.BindAll(mobile);
  last.Step();
  // MAX over no rows is NULL, so a number without sends passes. After a send at 1000, 1059 is too
  // soon and 1060 is allowed.
  if (!last.IsNull(0) && last.Int(0) > now - kResendSeconds) {
    return SendOutcome::TooSoon;
  }
  if (last.Int(1) >= kDailyPerMobile) {
    return SendOutcome::DailyLimit;
  }
  auto fromAddress = m_db.Prepare("SELECT COUNT(*) FROM sms_code_sends WHERE address = ?1");
  fromAddress.BindAll(address);
  fromAddress.Step();
  if (fromAddress.Int(0) >= kDailyPerAddress) {
    return SendOutcome::DailyLimit;
  }
  // Refusals return before this insert, so asking too early neither lengthens the wait nor uses up
  // the daily count.
  m_db.Prepare("INSERT INTO sms_code_sends(mobile, address, sent_at) VALUES (?1, ?2, ?3)")
      .BindAll(mobile, address, now)
      .Run();
  return SendOutcome::Sent;
}

SendOutcome SmsCodes::Send(std::string_view purpose, std::string_view mobile, std::string_view address) {
  const auto now = m_clock();
  const std::string code = NewCode();
  {
    // Declared before the transaction and so released after it: the commit or rollback still
    // happens under the lock.
    const auto lock = m_db.Lock();
    store::Transaction transaction(m_db);
    const auto outcome = Admit(mobile, address, now);
    if (outcome != SendOutcome::Sent) {
      // Leaving without Commit rolls back, and the number's earlier code stays usable.
      return outcome;
    }
    const std::string salt = http::RandomHex(16);
    m_db.Prepare(
            "INSERT OR REPLACE INTO sms_codes(mobile, purpose, salt, code_hash, expires_at, wrong_tries) "
            "VALUES (?1, ?2, ?3, ?4, ?5, 0)")
        .BindAll(mobile, purpose, salt, CodeHash(salt, code), now + kLifetimeSeconds)
        .Run();
    transaction.Commit();
  }
  // The sender takes the store's lock itself.
  m_sender.Send(mobile, MessageText(code));
  return SendOutcome::Sent;
}

SendOutcome SmsCodes::CountOnly(std::string_view mobile, std::string_view address) {
  const auto lock = m_db.Lock();
  // Admit's counts decide its write; inside one write transaction the busy wait covers both.
  store::Transaction transaction(m_db);
  const auto outcome = Admit(mobile, address, m_clock());
  // Committed after a refusal too, when the only change is Admit's removal of old rows.
  transaction.Commit();
  return outcome;
}

bool SmsCodes::Check(std::string_view purpose, std::string_view mobile, std::string_view code) {
  const auto now = m_clock();
  const auto lock = m_db.Lock();
  // The read decides the write that follows it; a write begun inside an open read would answer
  // busy at once while another connection writes, where the transaction's start waits.
  store::Transaction transaction(m_db);
  auto live = m_db.Prepare(
      "SELECT salt, code_hash, expires_at, wrong_tries FROM sms_codes WHERE mobile = ?1 AND purpose = ?2");
  live.BindAll(mobile, purpose);
  if (!live.Step()) {
    return false;
  }
  const auto expected = live.Text(1);
  const bool expired = live.Int(2) <= now;
  // Malformed input is not hashed but still counts as a wrong try. sodium_memcmp takes the same
  // time wherever the two hashes differ.
  const bool right = !expired && IsCode(code) &&
                     sodium_memcmp(CodeHash(live.Text(0), code).data(), expected.data(), expected.size()) == 0;
  // The present try is included: with 4 wrong tries stored, 4 + 1 reaches 5, so the fifth wrong
  // answer deletes the code.
  const bool spent = right || expired || live.Int(3) + 1 >= kMaxWrongTries;
  if (spent) {
    m_db.Prepare("DELETE FROM sms_codes WHERE mobile = ?1 AND purpose = ?2").BindAll(mobile, purpose).Run();
  } else {
    m_db.Prepare("UPDATE sms_codes SET wrong_tries = wrong_tries + 1 WHERE mobile = ?1 AND purpose = ?2")
        .BindAll(mobile, purpose)
        .Run();
  }
  // The SELECT still stands on its row; left so, it would keep a read open past the COMMIT.
  live.Reset();
  transaction.Commit();
  return right;
}

}  // namespace server::sms
