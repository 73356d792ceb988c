/*
 * Checks the rules for text: which callback names are accepted, which bytes are well-formed UTF-8,
 * which text counts as plain, and how ListingText escapes the rest. Many cases sit on the edge of
 * a rule, the last accepted value against the first refused one.
 */
#include "http/Text.h"

#include <gtest/gtest.h>

namespace {

using server::http::IsCallbackName;
using server::http::IsPlainText;
using server::http::IsValidUtf8;
using server::http::ListingText;

TEST(CallbackName, AcceptsIdentifierPaths) {
  for (const char* name : {"cb", "$", "_", "a1", "jQuery1113_17", "$.fn.cb", "a.b.c", "A$_9.z"}) {
    EXPECT_TRUE(IsCallbackName(name)) << name;
  }
}

TEST(CallbackName, RefusesEverythingElse) {
  for (const char* name : {"", "1a", ".a", "a.", "a..b", "a b", "a-b", "a(b)", "a;b", "a[0]", "a/b", "ä", "a\n"}) {
    EXPECT_FALSE(IsCallbackName(name)) << name;
  }
  EXPECT_TRUE(IsCallbackName(std::string(128, 'a')));
  EXPECT_FALSE(IsCallbackName(std::string(129, 'a')));
}

TEST(Utf8, WellFormedTextPasses) {
  // The escaped cases include the edges of the encoding lengths: U+007F, U+0080, U+FFFF and the
  // last code point, U+10FFFF.
  for (const char* text : {"", "abc", "广州市", "\xF0\x9F\x9A\x9A", "\x7F", "\xC2\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(IsValidUtf8(text)) << text;
  }
}

TEST(Utf8, MalformedTextFails) {
  // Among these are overlong forms (C0 AF, E0 80 AF), a surrogate (ED A0 80), a value above
  // U+10FFFF (F4 90 80 80) and sequences cut short.
  for (const char* text : {"\xFF", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE5\xB9",
                           "a\xC3", "\xC3\x28"}) {
    EXPECT_FALSE(IsValidUtf8(text)) << text;
  }
}

TEST(PlainText, RefusesControlCharactersAndBidirectionalControls) {
  for (const char* text : {"", "abc", "广州市 南沙区", "O'Neil & Co.", "\xE2\x80\x8F", "\xE2\x81\xA5", "\xC2\xA0"}) {
    EXPECT_TRUE(IsPlainText(text)) << text;
  }
  for (const char* text : {"a\tb", "a\nb", "\r", "\x1b[2K", "\x7F", "\xC2\x80", "\xC2\x9F", "\xE2\x80\xAA", "\xE2\x80\xAE",
                           "\xE2\x81\xA6", "\xE2\x81\xA9", "\xFF"}) {
    EXPECT_FALSE(IsPlainText(text)) << ListingText(text);
  }
  // The length is given because a plain char pointer would end at the NUL and test just "a".
  EXPECT_FALSE(IsPlainText(std::string("a\0b", 3)));
}

TEST(ListingText, EscapesWhatCouldForgeAColumnOrALine) {
  // A backslash in the text is doubled, so text that already reads \x1b cannot pass for an escaped
  // control byte.
  const struct {
    std::string text;
    const char* listed;
  } cases[] = {
      {"深圳货代", "深圳货代"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b[2K100.00", "\\x1b[2K100.00"},
      {"\xE2\x80\xAE" "evil", "\\u202eevil"},
      {"\xC2\x85", "\\x85"},
      {"a\\x1b", "a\\\\x1b"},
      {"bad\xFF\xC3", "bad\\xff\\xc3"},
      {std::string("\0", 1), "\\x00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListingText(c.text), c.listed) << c.listed;
  }
}

}  // namespace
