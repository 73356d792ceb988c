#include "wallet/Money.h"

#include <cstdio>

namespace server::wallet {

std::optional<Fen> ParseYuan(std::string_view text, Fen max, Fen min) {
  const auto point = text.find('.');
  const auto whole = text.substr(0, point);
  const auto cents = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    for (const char c : part) {
      if (c < '0' || c > '9') {
        return false;
      }
    }
    return true;
  };
  if (whole.empty() || whole.size() > 15 || !digits(whole) || !digits(cents) || cents.size() > 2 ||
      (point != std::string_view::npos && cents.empty())) {
    return std::nullopt;
  }
  Fen fen = 0;
  for (const char c : whole) {
    fen = fen * 10 + (c - '0');
  }
  fen *= 100;
  if (!cents.empty()) {
    fen += (cents[0] - '0') * 10;
    if (cents.size() == 2) {
      fen += cents[1] - '0';
    }
  }
  if (fen < min || fen > max) {
    return std::nullopt;
  }
  return fen;
}

std::string YuanText(Fen fen) {
  const bool negative = fen < 0;
  // Both halves from the magnitude as unsigned, so the smallest int64 has no sign to lose.
  const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(fen) : static_cast<std::uint64_t>(fen);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return text;
}

std::string YuanFigure(Fen fen) {
  return fen % 100 == 0 ? std::to_string(fen / 100) : YuanText(fen);
}

std::string YuanRule(Fen min, Fen max) {
  return "an amount of yuan from " + YuanFigure(min) + " to " + YuanFigure(max) +
         " with at most two decimals, e.g. 5000 or 1234.56";
}

nlohmann::json YuanNumber(Fen fen) {
  if (fen % 100 == 0) {
    return fen / 100;
  }
  // The nearest double to a two-decimal value of at most 15 significant digits (below ten
  // trillion yuan) prints back as exactly those digits; wallets stay far below that.
  return static_cast<double>(fen) / 100.0;
}

}  // namespace server::wallet
