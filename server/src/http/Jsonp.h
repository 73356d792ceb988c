#pragma once

#include "http/Message.h"
#include "http/Sessions.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  Call(const http::Request& request, http::Response& response, Sessions& sessions)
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

  const http::Request& Request() const { return m_request; }
  http::Response& Response() { return m_response; }

 private:
  const http::Request& m_request;
  http::Response& m_response;
  Sessions& m_sessions;
  bool m_looked = false;
  std::optional<Session> m_session;
};

using JsonpHandler = std::function<nlohmann::json(Call&)>;
using PageHandler = std::function<void(Call&)>;

// Where a route runs. Most routes answer from memory or a quick query and run on the event loop
// that read the request; a route that waits (a password hash, a file read or written whole, a
// workbook built) runs on the engine's workers, so that no loop and its connections wait for it.
enum class Work { kQuick, kBlocking };

// Puts the shared concerns around every route: the JSONP convention (GET only, callback check,
// UTF-8 and control-character check of the parameters, callback(json); typed as script with nosniff), turning
// failures into returnCode 0, and plain answers for paths no route serves. The engine hands it
// every request that passed its own checks.
class Router {
 public:
  explicit Router(Sessions& sessions) : m_sessions(sessions) {}

  void Jsonp(const std::string& path, JsonpHandler handler, Work work = Work::kQuick);
  // A plain GET route (pages, files); the handler fills the response itself. A pattern with
  // regular-expression groups passes what they capture in Request().matches.
  void Page(const std::string& pattern, PageHandler handler, Work work = Work::kQuick);
  // A POST route (form posts, uploads); the request carries the whole body, which the engine
  // has bounded in size.
  void Post(const std::string& pattern, PageHandler handler, Work work = Work::kQuick);

  using Run = std::function<void(Request&, Response&)>;
  struct Route {
    Run run;
    Work work = Work::kQuick;
  };
  // The route serving the request's method and path, with the groups its pattern captured put
  // in request.matches; null when none does.
  const Route* Find(Request& request) const;
  // Answers one request through the route found for it; 404 when there is none.
  void Handle(const Route* route, Request& request, Response& response) const;

 private:
  struct PatternRoute {
    std::regex pattern;
    Route route;
  };
  struct Table {
    std::unordered_map<std::string, Route> exact;
    std::vector<PatternRoute> patterns;
  };

  void Add(Table& table, const std::string& pattern, Route route);
  Run Wrapped(const std::string& pattern, PageHandler handler);

  Sessions& m_sessions;
  Table m_get;
  Table m_post;
};

// Wraps a JSON value for the callback: name(value);
std::string JsonpBody(std::string_view callback, const nlohmann::json& value);

}  // namespace server::http
