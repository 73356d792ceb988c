#pragma once

#include <string>
#include <string_view>

namespace server::accounts {

// Argon2id via libsodium's crypto_pwhash_str at its interactive limits. The result embeds salt
// and parameters, so verification needs nothing else.
std::string HashPassword(std::string_view password);
bool VerifyPassword(std::string_view hash, std::string_view password);

}  // namespace server::accounts
