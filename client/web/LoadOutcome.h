// What the client's views make of the engine's loads: whether a load ended by our own doing,
// whether a response asks to be saved, and the page of ours shown where a load failed.
#pragma once

#include <webkit2/webkit2.h>

namespace drayko::client {

// Shown in a view or frame whose page could not be loaded, instead of an empty box.
inline constexpr const char* kUnreachablePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法访问该网站</title></head>"
    "<body style=\"font-family:sans-serif;color:#555;text-align:center;padding-top:60px\">"
    "<h3>无法访问该网站</h3><p>请检查网络连接后重试。</p></body></html>";

// Our own vetoes and downloads end a load too; they are not failures to show.
bool IsOwnEnd(GError* error);

// The server asks for the response to be saved rather than shown.
bool IsAttachment(WebKitURIResponse* response);

// The desktop's default browser shows the address; nothing of ours keeps it.
void OpenInDesktopBrowser(const char* uri);

// Logs a refused address once, without its query.
void LogRefusal(const char* uri);

}  // namespace drayko::client
