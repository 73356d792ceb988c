#pragma once

#include <string_view>

namespace server::signup {

// The strength rule the page holds a new password to before sending it, held again here since
// a client need not be the page: at least 6 characters, each a digit, an ASCII letter or one of
// the 33 listed marks (space and all other characters are refused), and not one character
// repeated throughout. The text is the decrypted password, UTF-8.
bool IsStrongEnough(std::string_view password);

}  // namespace server::signup
