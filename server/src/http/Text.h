#pragma once

#include <string>
#include <string_view>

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

}  // namespace server::http
