// The password block decryption on any block text, and on the page's encryption of any password.
// Input: "<block text>|<password>".
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "PageCipher.h"
#include "accounts/PasswordKey.h"
#include "http/Text.h"

#include <string>

namespace {

using server::accounts::PasswordKey;

// The key is set up on the first call and shared by the inputs after it, so encryption and
// decryption below use the same one.
const PasswordKey& Key() {
  static const PasswordKey key = PasswordKey::LoadOrCreate(DRAYKO_FUZZ_PASSWORD_KEY);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = fuzz::Fields(data, size, 2);
  const PasswordKey& key = Key();

  const auto decrypted = key.Decrypt(fields[0]);
  fuzz::Require(!decrypted || (!decrypted->empty() && server::http::IsValidUtf8(*decrypted)),
                "a decrypted password is UTF-8 text");

  const std::string password(fields[1]);
  const std::string encoded = EncodeUriComponent(password);
  // Rounds up, on the encoded text rather than the password: with blocks of 100 bytes, 101 encoded
  // bytes would need 2. An empty password needs 0.
  const std::size_t blocks = (encoded.size() + key.BlockBytes() - 1) / key.BlockBytes();
  const auto back = key.Decrypt(PageEncrypt(key.ModulusHex(), key.PublicExponentHex(), password));
  // All three conditions must hold for a round trip: some text, valid UTF-8, and no more than
  // kMaxBlocks blocks. When one fails, Decrypt must return nothing, not a shortened or altered
  // password.
  if (!password.empty() && server::http::IsValidUtf8(password) && blocks <= PasswordKey::kMaxBlocks) {
    fuzz::Require(back == password, "an encrypted password decrypts back exactly");
  } else {
    fuzz::Require(!back, "a password the page cannot send is refused");
  }

  if (const auto plain = server::accounts::PercentDecode(fields[0])) {
    fuzz::Require(plain->size() <= fields[0].size(), "percent-decoding never grows the text");
  }
  return 0;
}
