/*
 * Sorts load errors and responses for the views, and hands addresses to the desktop browser or the
 * log. Addresses pass through AddressForLog before they are printed.
 */
#include "LoadOutcome.h"

#include "SitePolicy.h"

#include <cstdio>
#include <libsoup/soup.h>

namespace drayko::client {

bool IsOwnEnd(GError* error) {
  // Every code of the policy domain counts, but of the network domain only a cancellation.
  return error->domain == WEBKIT_POLICY_ERROR ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
}

bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  // Splits off the parameters: "Attachment; filename=a.zip" yields "Attachment", hence the
  // comparison without case.
  const bool parsed = soup_message_headers_get_content_disposition(headers, &disposition, nullptr);
  const bool attachment = parsed && disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

void OpenInDesktopBrowser(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "drayko.exe: no desktop browser for %s: %s\n", AddressForLog(uri).c_str(), error->message);
    g_error_free(error);
  }
}

void LogRefusal(const char* uri) { std::fprintf(stderr, "drayko.exe: refused %s\n", AddressForLog(uri).c_str()); }

}  // namespace drayko::client
