// The checks of the profile forms' fields and of the bank-transfer form, on any text, each held
// to its rule written out here on its own. Input: "rule|value|amount|account|bank|name|tel":
// the rule a profile field is read with (its limit in digits, "r" when required), the field's
// value (also read as a record id and an e-mail address), and the five texts of a transfer.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzText.h"
#include "http/Jsonp.h"
#include "http/Sessions.h"
#include "http/Text.h"
#include "profile/FormFields.h"
#include "store/Database.h"
#include "wallet/BankTransfers.h"

#include <optional>
#include <string>
#include <variant>

namespace {

// Characters of well-formed UTF-8, stepping over each by the length its first byte gives.
std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  return count;
}

bool OnlyOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// name@domain.tld: one "@"; the name of letters, digits and ._%+-; the domain of letters,
// digits, "." and "-" ending in a point and 2 to 6 letters; at most 254 bytes in all.
bool EmailByTheRule(std::string_view text) {
  const auto at = text.find('@');
  if (text.size() > 254 || at == std::string_view::npos || at == 0) return false;
  const auto name = text.substr(0, at);
  const auto domain = text.substr(at + 1);
  const auto dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const auto tld = domain.substr(dot + 1);
  return OnlyOf(name, std::string(kLetters) + std::string(kDigits) + "._%+-") &&
         OnlyOf(domain.substr(0, dot), std::string(kLetters) + std::string(kDigits) + ".-") && tld.size() >= 2 &&
         tld.size() <= 6 && OnlyOf(tld, kLetters);
}

// A record id: empty or "0" is none; digits of a positive value within 64 bits are that value;
// anything else is refused (nullopt of the outer optional).
std::optional<std::optional<std::int64_t>> IdByTheRule(const std::string& text) {
  if (text.empty() || text == "0") return std::optional<std::int64_t>();
  if (!OnlyOf(text, kDigits)) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (value > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value == 0) return std::nullopt;
  return std::optional<std::int64_t>(value);
}

// What a field check gives: the value kept, or the refusal's message.
using Outcome = std::variant<std::string, std::string>;
constexpr std::size_t kKept = 0;
constexpr std::size_t kRefused = 1;

template <typename Check>
Outcome Run(Check check) {
  try {
    return Outcome(std::in_place_index<kKept>, check());
  } catch (const server::http::RouteFailure& refused) {
    return Outcome(std::in_place_index<kRefused>, refused.what());
  } catch (const server::wallet::WalletError& refused) {
    return Outcome(std::in_place_index<kRefused>, refused.what());
  }
}

// A text field: blanks at both ends dropped, refused when required and empty, then when longer
// than its limit (a transfer's texts are not UTF-8 is counted as too long).
Outcome FieldByTheRule(std::string_view value, const std::string& label, std::size_t limit, bool required) {
  const auto text = fuzz::Trim(value);
  if (required && text.empty()) return Outcome(std::in_place_index<kRefused>, label + "不为空");
  if (!server::http::IsValidUtf8(text) || Characters(text) > limit) {
    return Outcome(std::in_place_index<kRefused>, label + "不能超过" + std::to_string(limit) + "个字");
  }
  return Outcome(std::in_place_index<kKept>, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace server;
  // A call needs the sessions, which these checks never look at.
  static store::Database db(":memory:");
  static http::Sessions sessions(db, [] { return std::int64_t{0}; });
  const auto fields = fuzz::Fields(data, size, 7);

  const auto rule = fields[0];
  const auto digits = rule.substr(0, std::min(rule.find_first_not_of(kDigits), std::size_t{4}));
  const std::size_t limit = digits.empty() ? 0 : std::stoul(std::string(digits));
  const bool required = rule.find('r') != std::string_view::npos;
  const std::string value(fields[1]);

  // A route sees only parameters the JSONP layer let through: plain text.
  if (http::IsPlainText(value)) {
    http::Request request;
    request.params.emplace("field", value);
    http::Response response;
    const http::Call call(request, response, sessions);

    const auto field = Run([&] { return profile::Field(call, {"field", limit, "字段", required}); });
    fuzz::Require(field == FieldByTheRule(value, "字段", limit, required), "a profile field as its rule reads it");

    const auto byTheRule = IdByTheRule(fuzz::Trim(value));
    try {
      const auto id = profile::OptionalId(call, "field", "记录不存在");
      fuzz::Require(byTheRule && *byTheRule == id, "a record id is the positive number written, or none");
    } catch (const http::RouteFailure& refused) {
      fuzz::Require(!byTheRule && std::string(refused.what()) == "记录不存在", "a bad record id is refused");
    }

    fuzz::Require(profile::IsEmailAddress(value) == EmailByTheRule(value), "e-mail addresses as the rule reads them");
  }

  const wallet::TransferForm form{std::string(fields[2]), std::string(fields[3]), std::string(fields[4]),
                                  std::string(fields[5]), std::string(fields[6])};
  std::optional<wallet::CheckedTransferForm> checked;
  std::string refusal;
  try {
    checked = wallet::CheckTransferForm(form);
  } catch (const wallet::WalletError& refused) {
    refusal = refused.what();
  }
  // The amount first, then the texts in the form's order: the first that breaks its rule is the
  // one refused.
  std::string expected;
  const auto amount = fuzz::Trim(form.amount);
  if (amount.empty()) {
    expected = "充值金额不为空";
  } else if (!wallet::ParseYuan(amount)) {
    expected = "充值金额须为大于0、最多两位小数且不超过10000000元的数字";
  }
  const std::pair<const std::string*, const char*> texts[] = {
      {&form.bankAccount, "账号"}, {&form.openBank, "开户行"}, {&form.accountName, "户名"}, {&form.contactTel, "联系电话"}};
  std::vector<std::string> kept;
  for (const auto& [text, label] : texts) {
    const auto outcome = FieldByTheRule(*text, label, 30, true);
    if (expected.empty() && outcome.index() == kRefused) expected = std::get<kRefused>(outcome);
    if (outcome.index() == kKept) kept.push_back(std::get<kKept>(outcome));
  }
  fuzz::Require(refusal == expected, "a transfer is refused for the first field that breaks its rule");
  if (checked) {
    fuzz::Require(checked->amount == *wallet::ParseYuan(amount) && checked->amount > 0, "the amount is the one written");
    fuzz::Require(kept == std::vector<std::string>{checked->bankAccount, checked->openBank, checked->accountName,
                                                   checked->contactTel},
                  "a transfer's texts are kept without their outer blanks");
  }
  return 0;
}
