#include "http/Jsonp.h"

#include "http/RequestLog.h"
#include "http/Text.h"

#include <cstdio>

namespace server::http {

namespace {

constexpr const char* kScriptType = "application/javascript; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";

bool ParamsAreUtf8(const httplib::Request& request) {
  for (const auto& [name, value] : request.params) {
    if (!IsValidUtf8(name) || !IsValidUtf8(value)) {
      return false;
    }
  }
  return true;
}

// Removes a session cookie set earlier in this reply; other cookies of the reply stay.
void DropSessionCookie(httplib::Response& response) {
  const std::string prefix = std::string(Sessions::kCookieName) + "=";
  for (auto it = response.headers.begin(); it != response.headers.end();) {
    it = (it->first == "Set-Cookie" && it->second.starts_with(prefix)) ? response.headers.erase(it) : std::next(it);
  }
}

void Refuse(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(text, kTextType);
}

}  // namespace

nlohmann::json Ok(nlohmann::json result) { return {{"returnCode", 1}, {"result", std::move(result)}}; }

nlohmann::json Fail(std::string_view message) {
  return {{"returnCode", 0}, {"result", nullptr}, {"message", std::string(message)}};
}

std::string JsonpBody(std::string_view callback, const nlohmann::json& value) {
  std::string body(callback);
  body += '(';
  body += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  body += ");";
  return body;
}

std::string Call::Param(std::string_view name) const {
  const auto found = m_request.params.find(std::string(name));
  return found == m_request.params.end() ? std::string() : found->second;
}

bool Call::HasParam(std::string_view name) const { return m_request.params.count(std::string(name)) > 0; }

const std::optional<Session>& Call::CurrentSession() {
  if (!m_looked) {
    m_looked = true;
    const auto id = Sessions::IdFromCookieHeader(m_request.get_header_value("Cookie"));
    if (!id.empty()) {
      m_session = m_sessions.Find(id);
      if (m_session) {
        m_response.set_header("Set-Cookie", Sessions::CookieFor(id));
      }
    }
  }
  return m_session;
}

void Call::OpenSession(std::int64_t userId) {
  CloseSession();
  const auto id = m_sessions.Open(userId);
  DropSessionCookie(m_response);
  m_response.set_header("Set-Cookie", Sessions::CookieFor(id));
  m_looked = true;
  m_session = m_sessions.Find(id);
}

void Call::CloseSession() {
  const auto id = Sessions::IdFromCookieHeader(m_request.get_header_value("Cookie"));
  if (!id.empty()) {
    m_sessions.Close(id);
  }
  DropSessionCookie(m_response);
  m_response.set_header("Set-Cookie", Sessions::ExpiredCookie());
  m_looked = true;
  m_session.reset();
}

Router::Router(httplib::Server& server, Sessions& sessions) : m_server(server), m_sessions(sessions) {
  InstallRequestLog(m_server);
  m_server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    response.set_content(response.status == 404 ? "Not Found" : "Error", kTextType);
    response.set_header("X-Content-Type-Options", "nosniff");
    return httplib::Server::HandlerResponse::Handled;
  }));
}

void Router::Jsonp(const std::string& path, JsonpHandler handler) {
  m_server.Get(path, [this, path, handler = std::move(handler)](const httplib::Request& request,
                                                               httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Cache-Control", "no-store");
    const auto callback = request.get_param_value("callback");
    if (!IsCallbackName(callback)) {
      Refuse(response, 400, "callback must be a JavaScript identifier path");
      return;
    }
    nlohmann::json reply;
    if (!ParamsAreUtf8(request)) {
      reply = Fail("参数编码错误");
    } else {
      Call call(request, response, m_sessions);
      try {
        reply = handler(call);
      } catch (const RouteFailure& failure) {
        reply = Fail(failure.what());
      } catch (const std::exception& error) {
        // The details stay in the operator's log; the client learns only that it failed.
        std::fprintf(stderr, "route %s failed: %s\n", path.c_str(), error.what());
        reply = Fail("服务器繁忙，请稍后再试");
      }
    }
    response.set_content(JsonpBody(callback, reply), kScriptType);
  });
}

void Router::Page(const std::string& pattern, PageHandler handler) {
  m_server.Get(pattern, [this, pattern, handler = std::move(handler)](const httplib::Request& request,
                                                                     httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    Call call(request, response, m_sessions);
    try {
      handler(call);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "page %s failed: %s\n", pattern.c_str(), error.what());
      response.status = 500;
      response.set_content("Internal Server Error", kTextType);
    }
  });
}

}  // namespace server::http
