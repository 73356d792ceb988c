#include "http/RequestLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace server::http {

namespace {

// A request is handled start to end on one worker thread, so the start time can wait here
// between the pre-routing hook and the logger.
thread_local std::chrono::steady_clock::time_point t_requestStart;

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Control characters of a path would let a client forge log lines.
std::string Printable(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    clean += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
  return clean;
}

}  // namespace

void InstallRequestLog(httplib::Server& server) {
  server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    t_requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_requestStart);
    std::fprintf(stderr, "%s %s %s %d %.2fms\n", UtcTimestamp().c_str(), Printable(request.method).c_str(),
                 Printable(request.path).c_str(), response.status, elapsed.count());
  });
}

}  // namespace server::http
