#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace server::wallet {

// Money in fen (hundredths of a yuan), never in floating point.
using Fen = std::int64_t;

// The largest balance the page shows to the fen: 9,999,999,999,999.99 yuan. The page reads yuan as
// doubles, and above about 2^45 yuan a double no longer prints back every two-decimal value (2^53 - 1
// fen reached the page as 90071992547409.9).
inline constexpr Fen kMaxBalance = 999'999'999'999'999;

// The most one recharge or one bank transfer may bring: 10,000,000 yuan.
inline constexpr Fen kMaxDeposit = 1'000'000'000;

// A refused wallet operation; the text is meant for the person who asked.
class WalletError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An amount of yuan as a client or an operator writes it, in fen: "10000" → 1000000,
// "12345.6" → 1234560, "0.01" → 1. Accepted: one to fifteen ASCII digits, optionally a point and
// one or two more digits, with a value from min to max fen (min is 0 or more). Everything else
// gives nothing: a sign, a third decimal, a point without digits on either side, blanks,
// exponents, separators, any other byte. Pure and total: any bytes in, no allocation, no
// exception, no locale.
std::optional<Fen> ParseYuan(std::string_view text, Fen max = kMaxDeposit, Fen min = 1);

// What an operator command says of an amount ParseYuan refused with these bounds: "an amount of
// yuan from 0.01 to 5000 with at most two decimals, e.g. 5000 or 1234.56".
std::string YuanRule(Fen min, Fen max);

// "12345.68", "-3.50", "0.00".
std::string YuanText(Fen fen);

// Whole yuan without decimals, other amounts with two: "240", "12.34", "12.30".
std::string YuanFigure(Fen fen);

// Yuan as a JSON number for the page: 1234567 → 12345.67, 100000 → 1000.
nlohmann::json YuanNumber(Fen fen);

}  // namespace server::wallet
