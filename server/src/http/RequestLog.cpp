#include "http/RequestLog.h"

#include <cerrno>
#include <charconv>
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
  // " 200 1.25ms": written without printf's format parsing, which cost as much as the rest.
  char tail[48];
  char* end = tail;
  *end++ = ' ';
  end = std::to_chars(end, tail + sizeof tail, status).ptr;
  *end++ = ' ';
  const auto milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
  end = std::to_chars(end, tail + sizeof tail - 3, milliseconds, std::chars_format::fixed, 2).ptr;
  m_pending.append(tail, end).append("ms\n");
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
