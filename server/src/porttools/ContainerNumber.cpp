/*
 * Normalises a typed container number and checks it against its last digit; the check takes only
 * upper-case letters without blanks, so typed text has to be normalised first.
 */
#include "porttools/ContainerNumber.h"

#include <cctype>

namespace server::porttools {

namespace {

// Letters count from 10 upwards, skipping the multiples of 11.
int LetterValue(char letter) {
  int value = 10;
  for (char c = 'A'; c < letter; ++c) {
    value += 1;
    // B would land on 11 and becomes 12; in the same way L is 23 and V is 34.
    if (value % 11 == 0) {
      value += 1;
    }
  }
  return value;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NormalisedContainerNumber(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return "";
  }
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::string number(text);
  for (char& c : number) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return number;
}

bool IsContainerNumber(std::string_view number) {
  if (number.size() != 11) {
    return false;
  }
  int sum = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    const char c = number[i];
    int value = 0;
    if (i < 4 && IsUpper(c)) {
      value = LetterValue(c);
    } else if (i >= 4 && IsDigit(c)) {
      value = c - '0';
    } else {
      return false;
    }
    sum += value << i;
  }
  // Taking the remainder again modulo 10 turns a remainder of 10 into check digit 0.
  return IsDigit(number[10]) && sum % 11 % 10 == number[10] - '0';
}

}  // namespace server::porttools
