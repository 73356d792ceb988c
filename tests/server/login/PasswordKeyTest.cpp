/*
 * Checks one password key on its own: how its file is made and loaded, what it decrypts and what
 * it refuses. Matching texts come from PageEncrypt and broken ones from EncryptRawBlock, both
 * using the public half the key reports. A refusal is an empty optional, whatever the reason.
 */
#include "PageCipher.h"
#include "TempFolder.h"
#include "accounts/PasswordKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using logintest::TempFolder;
using server::accounts::PasswordKey;
namespace fs = std::filesystem;

// Loads a copy, because LoadOrCreate may change the permissions of the file it is given. The
// folder is removed on return, so the key has to work without its file.
PasswordKey FixedKey() {
  TempFolder folder;
  fs::copy_file(LOGIN_TEST_KEY, folder.Path() / "key.pem");
  return PasswordKey::LoadOrCreate(folder.Path() / "key.pem");
}

std::string Repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

TEST(PasswordKey, MadeOnFirstStartOwnerOnlyAndKeptAfterwards) {
  TempFolder folder;
  const auto file = folder.Path() / "key.pem";
  const auto first = PasswordKey::LoadOrCreate(file);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // 256 hex digits are 1024 bits, or 64 digits of 16 bits; one digit is left out of a block, which
  // gives 63 * 2 = 126 bytes.
  EXPECT_EQ(first.ModulusHex().size(), 256u);
  EXPECT_EQ(first.PublicExponentHex(), "010001");
  EXPECT_EQ(first.BlockBytes(), 126u);

  // Loosens the permissions so that the second load has to restore them while keeping the same
  // key.
  fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
  const auto second = PasswordKey::LoadOrCreate(file);
  EXPECT_EQ(second.ModulusHex(), first.ModulusHex());
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PasswordKey, DecryptsWhatThePageLayoutEncrypts) {
  const auto key = FixedKey();
  // Block counts follow the encoded length: 集 is three UTF-8 bytes and so nine characters, and 50
  // of them need 450 / 126, rounded up to 4 blocks.
  const struct {
    std::string password;
    std::size_t blocks;
  } cases[] = {
      {"abcdefghij", 1},
      {Repeat("集", 50), 4},  // 450 encoded bytes
      {"pass word", 1},
      {"a+b%c&d=e/f?'()*~!", 1},
      {Repeat("x", 126), 1},  // exactly one block, no zero filling
      {Repeat("x", 127), 2},
  };
  for (const auto& c : cases) {
    const auto blocks = PageEncrypt(key.ModulusHex(), key.PublicExponentHex(), c.password);
    EXPECT_EQ(static_cast<std::size_t>(std::count(blocks.begin(), blocks.end(), ' ')) + 1, c.blocks) << c.password;
    EXPECT_EQ(key.Decrypt(blocks), c.password) << c.password;
  }
}

TEST(PasswordKey, RefusesMalformedBlockTexts) {
  const auto key = FixedKey();
  const auto n = key.ModulusHex();
  const auto e = key.PublicExponentHex();
  const auto good = PageEncrypt(n, e, "abcdefghij");
  const std::string raw126(126, 'a');
  // The first cases break the text or its numbers; the raw blocks are well-formed and fail only
  // after decryption. Strings holding a zero byte need their length given, and "abc" is a separate
  // literal because \xa9 would otherwise take in its letters as hex digits.
  const std::string cases[] = {
      "",
      " ",
      good + " ",
      " " + good,
      good + "  " + good,
      "xyz",
      "12g4",
      n,                                   // not below the modulus
      Repeat("ff", 129),                   // longer than any block
      Repeat(good + " ", 16) + good,       // 17 blocks
      EncryptRawBlock(n, e, std::string("ab\0cd", 5)),           // zero inside the text
      EncryptRawBlock(n, e, std::string("\xc3\xa9" "abc", 5)),   // not the ASCII of an encoding
      EncryptRawBlock(n, e, "zz%"),                              // "%zz" reversed: bad escape
      EncryptRawBlock(n, e, "ff%"),                              // "%ff": not UTF-8
      EncryptRawBlock(n, e, std::string(4, '\0')),               // nothing but filling
      EncryptRawBlock(n, e, raw126) + " " + EncryptRawBlock(n, e, std::string(126, '\0')),  // a whole block of filling
  };
  for (const auto& text : cases) {
    EXPECT_EQ(key.Decrypt(text), std::nullopt) << text.substr(0, 80);
  }
}

TEST(PasswordKey, PercentDecodingIsStrict) {
  using server::accounts::PercentDecode;
  // A plus sign stays a plus, unlike in form encoding, where it means a space.
  EXPECT_EQ(PercentDecode("a%20b+c%2B"), "a b+c+");
  EXPECT_EQ(PercentDecode("%E9%9B%86"), "集");
  EXPECT_EQ(PercentDecode("%2"), std::nullopt);
  EXPECT_EQ(PercentDecode("%"), std::nullopt);
  EXPECT_EQ(PercentDecode("%g0"), std::nullopt);
}

}  // namespace
