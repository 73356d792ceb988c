#pragma once

#include "http/Sessions.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace server::http {

// Thrown by a route to answer returnCode 0 with this short message for the user.
class RouteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

nlohmann::json Ok(nlohmann::json result = nlohmann::json::object());
nlohmann::json Fail(std::string_view message);

// One request as a route handler sees it: decoded parameters (the first value of a name; names
// a route does not ask for are ignored), the session of the client's cookie, and the reply's
// cookies.
class Call {
 public:
  Call(const httplib::Request& request, httplib::Response& response, Sessions& sessions)
      : m_request(request), m_response(response), m_sessions(sessions) {}

  // The decoded value, or "" when the parameter is absent.
  std::string Param(std::string_view name) const;
  bool HasParam(std::string_view name) const;

  // The live session of the client, looked up once per call. A found session's cookie is sent
  // again so the client's copy lives as long as the server's.
  const std::optional<Session>& CurrentSession();
  // Opens a session for the user and sets its cookie, replacing the client's previous one.
  void OpenSession(std::int64_t userId);
  // Ends the client's session and removes its cookie.
  void CloseSession();

  const httplib::Request& Request() const { return m_request; }
  httplib::Response& Response() { return m_response; }

 private:
  const httplib::Request& m_request;
  httplib::Response& m_response;
  Sessions& m_sessions;
  bool m_looked = false;
  std::optional<Session> m_session;
};

using JsonpHandler = std::function<nlohmann::json(Call&)>;
using PageHandler = std::function<void(Call&)>;

// Puts the shared concerns around every route: the JSONP convention (GET only, callback check,
// UTF-8 check of the parameters, callback(json); typed as script with nosniff), turning
// failures into returnCode 0, and the request log line.
class Router {
 public:
  Router(httplib::Server& server, Sessions& sessions);

  void Jsonp(const std::string& path, JsonpHandler handler);
  // A plain GET route (pages, files); the handler fills the response itself.
  void Page(const std::string& pattern, PageHandler handler);

 private:
  httplib::Server& m_server;
  Sessions& m_sessions;
};

// Wraps a JSON value for the callback: name(value);
std::string JsonpBody(std::string_view callback, const nlohmann::json& value);

}  // namespace server::http
