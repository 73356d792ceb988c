// HTTP for the updater over libcurl, shaped like the internet session / connection / request
// trio the updater was written against: a request is sent first (which waits for the reply's
// header) and its body is then pulled in pieces of the caller's size, so the caller can keep its
// window alive between pieces.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <curl/curl.h>

namespace drayko::platform {

struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlUrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The parts of an absolute URL the updater connects with.
struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;
  int port = 0;        // the scheme's default when the URL names none
  std::string object;  // path and query, at least "/"
};

// Splits `url`; nullopt when it is not an absolute URL with a scheme and a host.
std::optional<ParsedUrl> ParseUrl(std::string_view url);

// Owns the connection cache shared by the session's requests, the user agent and the connect
// time-out. One request runs at a time.
class HttpSession {
 public:
  explicit HttpSession(std::string userAgent);

  void SetConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

 private:
  friend class HttpRequest;
  std::string m_userAgent;
  std::chrono::milliseconds m_connectTimeout{0};
  std::unique_ptr<CURLM, CurlMultiCleanup> m_multi;
};

// One GET with HTTP/1.0, no redirections followed, no Accept header.
class HttpRequest {
 public:
  // Called while the request waits for the network; returning false abandons the request.
  using WaitHook = std::function<bool()>;

  HttpRequest(HttpSession& session, const std::string& host, int port, std::string_view object);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  void SetWaitHook(WaitHook hook) { m_waitHook = std::move(hook); }

  // Sends the request and waits for the reply's header. False when no reply came.
  bool Send();

  // The reply's status code and status line ("HTTP/1.0 200 OK"), once sent.
  long StatusCode() const;
  const std::string& StatusLine() const { return m_statusLine; }

  // The reply's Content-Length, 0 when it has none.
  std::uint64_t ContentLength() const;

  // Reads the next piece of the body into `piece`: its size, 0 at the end of the body, nullopt
  // when the transfer failed or was abandoned.
  std::optional<std::size_t> Read(std::span<char> piece);

  // The body bytes received and not yet read. The transfer is paused while a few hundred KiB
  // wait, so a fast link does not pile up the body in memory.
  std::size_t Waiting() const { return m_pending.size() - m_pendingOffset; }

  // Why Send or Read failed, in the words of the transfer library.
  const std::string& ErrorText() const { return m_errorText; }

 private:
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  // Moves the transfer on by one step; false once it has ended.
  bool Step();
  void Fail(std::string text);

  HttpSession& m_session;
  std::unique_ptr<CURLU, CurlUrlCleanup> m_url;
  std::unique_ptr<curl_slist, CurlListCleanup> m_headers;
  std::unique_ptr<CURL, CurlEasyCleanup> m_easy;
  bool m_added = false;
  WaitHook m_waitHook;
  char m_curlError[CURL_ERROR_SIZE] = {};
  std::string m_errorText;
  std::string m_statusLine;
  bool m_headerDone = false;
  bool m_finished = false;
  bool m_failed = false;
  // Set when a step of the transfer handed over header lines or body bytes.
  bool m_delivered = false;
  std::string m_pending;
  std::size_t m_pendingOffset = 0;
  // Set while the library holds back body bytes for want of room in m_pending.
  bool m_paused = false;
};

}  // namespace drayko::platform
