#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

namespace server::http {

// One line per request on standard error: time, method, path, status, duration. The query is
// never written: passwords and codes travel in it. Each event loop keeps a log of its own and
// writes the lines it gathered at once, when it has handled what was ready: one write for many
// requests instead of one each.
class RequestLog {
 public:
  // Adds the line of one request; true when the log was empty, so a flush is to be arranged.
  bool Add(std::string_view method, std::string_view path, int status, std::chrono::steady_clock::duration elapsed);
  // Writes the gathered lines to standard error.
  void Flush();

 private:
  std::string m_pending;
  // The time stamp of the current second, formatted once.
  std::time_t m_second = -1;
  std::string m_stamp;
};

}  // namespace server::http
