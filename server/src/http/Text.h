#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

// A JSONP callback the layer accepts: identifiers (letters, digits, "_", "$", not starting with
// a digit) joined by single dots, at most 128 characters. Anything else could carry script.
bool IsCallbackName(std::string_view text);

// The value of cookie `name` in a Cookie request header ("a=1; b=2"), or empty text.
std::string CookieValue(std::string_view header, std::string_view name);

// Text for an HTML page: & < > " ' written as character references.
std::string HtmlText(std::string_view text);

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The characters of well-formed UTF-8 text, as the form fields' limits count them.
std::size_t CharacterCount(std::string_view text);

// The text without the spaces, tabs and line ends at either end, as every form field is read.
std::string Trimmed(std::string_view text);

// Text as users type it: well-formed UTF-8 without control characters (C0, DEL, C1) and
// without the bidirectional embeddings, overrides and isolates that reorder what follows them.
// Stored text that had them could make a line of an operator's listing read as another.
bool IsPlainText(std::string_view text);

// Text for an operator's listing: every character IsPlainText refuses, every byte of malformed
// UTF-8 and the backslash written as an escape (\t, \x1b, \u202e, \\), so that no stored text,
// however old, can forge a column or a line.
std::string ListingText(std::string_view text);

// Texts an operator gives a command that it stores or repeats, each named as the operator wrote
// it ("--name", "field Location"); an absent option has no value.
using NamedTexts = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The line refusing the first of them that is not plain text: the routes refuse such text from
// the page, and stored it could forge a line of an operator's listing. Nothing when all are.
std::optional<std::string> StoredTextProblem(const NamedTexts& texts);

}  // namespace server::http
