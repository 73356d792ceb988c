/*
 * Checks by table which callback names and which byte strings the two text checks accept, and
 * prints the entry that fails.
 */
#include "http/Text.h"

#include <gtest/gtest.h>

namespace {

using server::http::IsCallbackName;
using server::http::IsValidUtf8;

TEST(CallbackName, AcceptsIdentifierPaths) {
  for (const char* name : {"cb", "$", "_", "a1", "jQuery1113_17", "$.fn.cb", "a.b.c", "A$_9.z"}) {
    EXPECT_TRUE(IsCallbackName(name)) << name;
  }
}

TEST(CallbackName, RefusesEverythingElse) {
  for (const char* name : {"", "1a", ".a", "a.", "a..b", "a b", "a-b", "a(b)", "a;b", "a[0]", "a/b", "ä", "a\n"}) {
    EXPECT_FALSE(IsCallbackName(name)) << name;
  }
  // The longest name accepted is 128 characters.
  EXPECT_TRUE(IsCallbackName(std::string(128, 'a')));
  EXPECT_FALSE(IsCallbackName(std::string(129, 'a')));
}

TEST(Utf8, WellFormedTextPasses) {
  // The escapes include the edges U+007F, U+0080, U+FFFF and U+10FFFF, the last code point.
  for (const char* text : {"", "abc", "广州市", "\xF0\x9F\x9A\x9A", "\x7F", "\xC2\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(IsValidUtf8(text)) << text;
  }
}

TEST(Utf8, MalformedTextFails) {
  // Among these are overlong forms, a surrogate, a value past U+10FFFF and sequences cut short.
  for (const char* text : {"\xFF", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE5\xB9",
                           "a\xC3", "\xC3\x28"}) {
    EXPECT_FALSE(IsValidUtf8(text)) << text;
  }
}

}  // namespace
