#pragma once

#include <string_view>

namespace server::accounts {

// The strength rule the page holds a new password to before sending it, held again here since
// a client need not be the page, and for the passwords an operator gives: at least 6 characters,
// each a digit, an ASCII letter or one of the 33 listed marks (space and all other characters are
// refused), and not one character repeated throughout. The text is the password, UTF-8.
bool IsStrongEnough(std::string_view password);

// The rule as an operator is told it.
inline constexpr std::string_view kStrengthRule =
    "at least 6 characters, each a digit, an ASCII letter or one of ,`_-[]~!@#$%^+*&\\/?|:.<>{}()';=\" and 。 "
    "(no spaces), and not one character throughout";

}  // namespace server::accounts
