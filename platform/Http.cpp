#include "Http.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace drayko::platform {
namespace {

// A server that stops sending altogether would otherwise hold the request for ever; the
// internet functions the updater was written for gave up on a silent peer after half a minute.
constexpr long kStallSeconds = 30;
constexpr int kPollMilliseconds = 50;
// What one read from the connection may hand over: larger than the library's 16 KiB, so a fast
// link is drained in fewer rounds.
constexpr long kReceiveBufferBytes = 256 * 1024;
// Body bytes that may wait to be read before the transfer is paused. One step of the transfer
// reads the connection as long as it has data, up to a hundred times: unpaused, a fast link
// piled megabytes into the pending buffer, and the page faults of its growth cost more than the
// receiving.
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;

std::string PartOf(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string result(text);
  curl_free(text);
  return result;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<ParsedUrl> ParseUrl(std::string_view url) {
  std::unique_ptr<CURLU, CurlUrlCleanup> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  ParsedUrl parsed;
  parsed.scheme = Lower(PartOf(handle.get(), CURLUPART_SCHEME));
  parsed.host = PartOf(handle.get(), CURLUPART_HOST);
  if (parsed.scheme.empty() || parsed.host.empty()) return std::nullopt;
  if (parsed.host.size() > 2 && parsed.host.front() == '[' && parsed.host.back() == ']') {
    parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
  }
  const std::string port = PartOf(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parsed.port = port.empty() ? 0 : std::atoi(port.c_str());
  parsed.object = PartOf(handle.get(), CURLUPART_PATH);
  if (parsed.object.empty()) parsed.object = "/";
  if (const std::string query = PartOf(handle.get(), CURLUPART_QUERY); !query.empty()) {
    parsed.object += "?" + query;
  }
  return parsed;
}

HttpSession::HttpSession(std::string userAgent)
    : m_userAgent(std::move(userAgent)), m_multi(curl_multi_init()) {}

HttpRequest::HttpRequest(HttpSession& session, const std::string& host, int port,
                         std::string_view object)
    : m_session(session), m_url(curl_url()), m_easy(curl_easy_init()) {
  if (!m_session.m_multi || !m_url || !m_easy) {
    Fail("out of memory");
    return;
  }
  const std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  const std::string portPart = std::to_string(port);
  std::string path(object);
  std::string query;
  if (const auto mark = path.find('?'); mark != std::string::npos) {
    query = path.substr(mark + 1);
    path.erase(mark);
  }
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  const bool urlOk =
      curl_url_set(m_url.get(), CURLUPART_SCHEME, "http", 0) == CURLUE_OK &&
      curl_url_set(m_url.get(), CURLUPART_HOST, hostPart.c_str(), 0) == CURLUE_OK &&
      curl_url_set(m_url.get(), CURLUPART_PORT, portPart.c_str(), 0) == CURLUE_OK &&
      curl_url_set(m_url.get(), CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK &&
      (query.empty() || curl_url_set(m_url.get(), CURLUPART_QUERY, query.c_str(), 0) == CURLUE_OK);
  if (!urlOk) {
    Fail("URL using bad/illegal format");
    return;
  }
  // curl adds "Accept: */*" by itself; the request carries no accept types.
  m_headers.reset(curl_slist_append(nullptr, "Accept:"));

  CURL* easy = m_easy.get();
  curl_easy_setopt(easy, CURLOPT_CURLU, m_url.get());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, m_session.m_userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers.get());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_session.m_connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_curlError);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

HttpRequest::~HttpRequest() {
  if (m_added) curl_multi_remove_handle(m_session.m_multi.get(), m_easy.get());
}

void HttpRequest::Fail(std::string text) {
  if (!m_failed) m_errorText = std::move(text);
  m_failed = true;
  m_finished = true;
}

std::size_t HttpRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<HttpRequest*>(self);
  request->m_delivered = true;
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    request->m_statusLine = std::string(line);
    while (!request->m_statusLine.empty() &&
           (request->m_statusLine.back() == '\r' || request->m_statusLine.back() == '\n')) {
      request->m_statusLine.pop_back();
    }
  } else if (line == "\r\n" || line == "\n") {
    // An interim 1xx reply is followed by the real one.
    if (request->StatusCode() >= 200) request->m_headerDone = true;
  }
  return size * count;
}

std::size_t HttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<HttpRequest*>(self);
  request->m_headerDone = true;
  request->m_delivered = true;
  if (request->m_pendingOffset == request->m_pending.size()) {
    request->m_pending.clear();
    request->m_pendingOffset = 0;
  } else if (request->Waiting() >= kMaxWaitingBytes) {
    // The library keeps these bytes and hands them over again once Read resumes the transfer.
    request->m_paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  request->m_pending.append(data, size * count);
  return size * count;
}

bool HttpRequest::Step() {
  if (m_finished) return false;
  CURLM* multi = m_session.m_multi.get();
  if (!m_added) {
    if (curl_multi_add_handle(multi, m_easy.get()) != CURLM_OK) {
      Fail("cannot start the request");
      return false;
    }
    m_added = true;
  }
  int running = 0;
  m_delivered = false;
  if (curl_multi_perform(multi, &running) != CURLM_OK) {
    Fail("transfer failed");
    return false;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != m_easy.get()) continue;
    const CURLcode result = message->data.result;
    if (result != CURLE_OK) {
      Fail(m_curlError[0] != '\0' ? std::string(m_curlError) : curl_easy_strerror(result));
    }
    m_finished = true;
    return false;
  }
  // What arrived is handed on at once; the connection is waited for only when nothing came.
  if (m_delivered) return true;
  int ready = 0;
  if (curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, &ready) != CURLM_OK) {
    Fail("transfer failed");
    return false;
  }
  if (ready == 0 && m_waitHook && !m_waitHook()) {
    Fail("cancelled");
    return false;
  }
  return true;
}

bool HttpRequest::Send() {
  while (!m_headerDone && Step()) {
  }
  return !m_failed && (m_headerDone || m_finished);
}

long HttpRequest::StatusCode() const {
  // "HTTP/1.0 200 OK": the code follows the first blank.
  const auto blank = m_statusLine.find(' ');
  if (blank == std::string::npos) return 0;
  return std::strtol(m_statusLine.c_str() + blank + 1, nullptr, 10);
}

std::uint64_t HttpRequest::ContentLength() const {
  curl_off_t length = -1;
  if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
      length < 0) {
    return 0;
  }
  return std::uint64_t(length);
}

std::optional<std::size_t> HttpRequest::Read(std::span<char> piece) {
  if (m_paused && Waiting() == 0) {
    m_paused = false;
    if (curl_easy_pause(m_easy.get(), CURLPAUSE_CONT) != CURLE_OK) Fail("transfer failed");
  }
  while (m_pendingOffset == m_pending.size() && Step()) {
  }
  if (m_failed) return std::nullopt;
  const std::size_t count = std::min(piece.size(), Waiting());
  std::memcpy(piece.data(), m_pending.data() + m_pendingOffset, count);
  m_pendingOffset += count;
  return count;
}

}  // namespace drayko::platform
