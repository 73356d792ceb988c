// The wallet's reading of an amount a client sends, on any text. Input: the text. An amount is
// accepted exactly when it is digits with at most two decimals, above 0 and within the bound;
// an accepted amount is the value written, prints back to the same value, and reaches the page
// as a JSON number with exactly its digits.
#include "FuzzCheck.h"
#include "wallet/Money.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace {

using server::wallet::Fen;

// The written value in fen, when the text has the form of an amount: a whole part of 1 to 15
// digits (more than any bound needs) and, after a point, one or two decimals.
std::optional<Fen> WrittenFen(std::string_view text) {
  const auto point = text.find('.');
  const auto whole = text.substr(0, point);
  const auto cents = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || whole.size() > 15 || (point != std::string_view::npos && (cents.empty() || cents.size() > 2))) {
    return std::nullopt;
  }
  Fen value = 0;
  for (const char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  value *= 100;
  Fen scale = 10;
  for (const char c : cents) {
    if (c < '0' || c > '9') return std::nullopt;
    value += (c - '0') * scale;
    scale /= 10;
  }
  return value;
}

void Check(std::string_view text, Fen max) {
  const auto parsed = server::wallet::ParseYuan(text, max);
  const auto written = WrittenFen(text);
  const bool acceptable = written && *written > 0 && *written <= max;
  fuzz::Require(parsed.has_value() == acceptable, "an amount is accepted exactly when written right and within bounds");
  if (!parsed) return;
  fuzz::Require(*parsed == *written, "an accepted amount is the value written");
  const auto printed = server::wallet::YuanText(*parsed);
  fuzz::Require(server::wallet::ParseYuan(printed, max) == parsed, "an amount prints back to the same value");
  // "12345.60" reaches the page as 12345.6, "100.00" as 100.
  std::string expected = printed;
  while (expected.back() == '0' && expected.find('.') != std::string::npos) expected.pop_back();
  if (expected.back() == '.') expected.pop_back();
  fuzz::Require(server::wallet::YuanNumber(*parsed).dump() == expected, "the page's number has the amount's digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, server::wallet::kMaxDeposit);
  Check(text, server::wallet::kMaxBalance);
  return 0;
}
