#include "http/RequestLog.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace server::http {

namespace {

// Lines beyond this are written at once rather than kept for the end of the loop's turn.
constexpr std::size_t kMaxPending = 64 * 1024;

// Control characters of a path would let a client forge log lines.
void AppendPrintable(std::string& line, std::string_view text) {
  for (const char c : text) {
    line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
}

}  // namespace

bool RequestLog::Add(std::string_view method, std::string_view path, int status,
                     std::chrono::steady_clock::duration elapsed) {
  const std::time_t now = std::time(nullptr);
  if (now != m_second) {
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    m_stamp.assign(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts));
    m_second = now;
  }
  const bool first = m_pending.empty();
  m_pending += m_stamp;
  m_pending += ' ';
  AppendPrintable(m_pending, method);
  m_pending += ' ';
  AppendPrintable(m_pending, path);
  char tail[48];
  const auto milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
  m_pending.append(tail, static_cast<std::size_t>(std::snprintf(tail, sizeof tail, " %d %.2fms\n", status, milliseconds)));
  if (m_pending.size() >= kMaxPending) {
    Flush();
  }
  return first;
}

void RequestLog::Flush() {
  std::size_t written = 0;
  while (written < m_pending.size()) {
    const auto count = ::write(STDERR_FILENO, m_pending.data() + written, m_pending.size() - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  m_pending.clear();
}

}  // namespace server::http
