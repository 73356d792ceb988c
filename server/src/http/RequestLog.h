#pragma once

#include <chrono>
#include <string_view>

namespace server::http {

// One line per request on standard error: time, method, path, status, duration. The query is
// never written: passwords and codes travel in it.
void LogRequest(std::string_view method, std::string_view path, int status, std::chrono::steady_clock::duration elapsed);

}  // namespace server::http
