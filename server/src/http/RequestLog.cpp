#include "http/RequestLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace server::http {

namespace {

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Control characters of a path would let a client forge log lines.
std::string Printable(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    clean += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
  return clean;
}

}  // namespace

void LogRequest(std::string_view method, std::string_view path, int status, std::chrono::steady_clock::duration elapsed) {
  const auto milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
  std::fprintf(stderr, "%s %s %s %d %.2fms\n", UtcTimestamp().c_str(), Printable(method).c_str(), Printable(path).c_str(),
               status, milliseconds);
}

}  // namespace server::http
