/*
 * Feeds complete bodies to ParseMultipart and checks the parts it returns. A malformed body gives
 * no value at all, which differs from the empty list of a valid form without parts.
 */
#include "http/Multipart.h"

#include <gtest/gtest.h>

namespace {

using server::http::ParseMultipart;

constexpr const char* kType = "multipart/form-data; boundary=XyZ";

TEST(MultipartTest, SplitsPartsWithTheirNamesFileNamesAndContent) {
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a;b.pdf\"\r\nContent-Type: application/pdf\r\n\r\n"
      "%PDF\r\n--Xy not yet\r\n"
      "--XyZ--\r\n";
  const auto parts = ParseMultipart(kType, body);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "note");
  EXPECT_EQ((*parts)[0].filename, "");
  EXPECT_EQ((*parts)[0].content, "hello");
  EXPECT_EQ((*parts)[1].name, "file");
  // The semicolon is inside the quotes, so it must not end the parameter.
  EXPECT_EQ((*parts)[1].filename, "a;b.pdf");
  EXPECT_EQ((*parts)[1].contentType, "application/pdf");
  // The line starting with --Xy lacks the boundary's last letter and therefore stays content. The
  // line break before the real delimiter belongs to the delimiter and is left out.
  EXPECT_EQ((*parts)[1].content, "%PDF\r\n--Xy not yet");
}

TEST(MultipartTest, QuotedBoundaryAndEmptyForm) {
  // The body is only the closing delimiter. Unless the quotes are stripped from the boundary, it
  // would not match.
  const auto parts = ParseMultipart("multipart/form-data; boundary=\"a b\"", "--a b--\r\n");
  ASSERT_TRUE(parts);
  EXPECT_TRUE(parts->empty());
}

TEST(MultipartTest, RefusesMalformedBodies) {
  struct Case {
    const char* name;
    const char* type;
    const char* body;
  };
  const Case cases[] = {
      {"no boundary", "multipart/form-data", "--XyZ--\r\n"},
      {"other boundary", kType, "--Other\r\n\r\nx\r\n--Other--"},
      {"unterminated part", kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue"},
      {"headers without end", kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\""},
      {"header without colon", kType, "--XyZ\r\nbroken\r\n\r\nx\r\n--XyZ--"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseMultipart(c.type, c.body)) << c.name;
  }
}

}  // namespace
