#pragma once

#include <string>
#include <string_view>

namespace server::accounts {

// The strength rule the page holds a new password to before sending it, held again here since
// a client need not be the page, and for the passwords an operator gives: at least 6 characters,
// each a digit, an ASCII letter or one of the 33 listed marks (space and all other characters are
// refused), and not one character repeated throughout. The text is the password, UTF-8.
bool IsStrongEnough(std::string_view password);

// The ASCII marks a password may hold; the ideographic full stop is the one other.
inline constexpr std::string_view kPasswordMarks = ",`_-[]~!@#$%^+*&\\/?|:.<>{}()';=\"";

// The rule as an operator is told it.
std::string StrengthRule();

}  // namespace server::accounts
