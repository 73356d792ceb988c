#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server::accounts {

// Argon2id via libsodium's crypto_pwhash_str at its interactive limits. The result embeds salt
// and parameters, so verification needs nothing else. Every hash and verification passes the
// shared HashingGate and throws HashingBusy when it is full.
std::string HashPassword(std::string_view password);
bool VerifyPassword(std::string_view hash, std::string_view password);

// Does the work of a verification against a hash that matches no password, for ids that have
// none, so that their answer takes as long as a known id's.
void VerifyWithoutAccount(std::string_view password);

// Verifications done by this process, whether against a real hash or none.
std::uint64_t VerificationCount();

}  // namespace server::accounts
