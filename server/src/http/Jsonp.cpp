/*
 * Turns handlers into routes and answers requests through them. Registration wraps a handler in
 * headers, checks and error handling, and files it under an exact path or a regular expression.
 * For a request, Find picks the route and fills request.matches, then Handle runs it; the wrapper
 * builds a Call, through which the handler reads parameters and changes the session, whose cookie
 * goes into the same response. Register all routes before serving: Find takes no lock and returns
 * pointers into the tables, which a later Add could invalidate.
 */
#include "http/Jsonp.h"

#include "http/Text.h"

#include <cstdio>

namespace server::http {

namespace {

constexpr const char* kScriptType = "application/javascript; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";

bool ParamsAreUtf8(const Request& request) {
  for (const auto& [name, value] : request.params) {
    if (!IsValidUtf8(name) || !IsValidUtf8(value)) {
      return false;
    }
  }
  return true;
}

// Every text the page sends is typed into one-line fields, which hold no control characters;
// stored, such characters could forge the operator's listings. The list filters (search.*) are
// only looked up, never stored, so a search for any text stays a search.
bool ParamsArePlainText(const Request& request) {
  for (const auto& [name, value] : request.params) {
    // A filter's name is still checked; only its value is exempt, so a tab passes in the value of
    // search.title but not in that of title.
    if (!IsPlainText(name) || (!name.starts_with("search.") && !IsPlainText(value))) {
      return false;
    }
  }
  return true;
}

// Removes a session cookie set earlier in this reply; other cookies of the reply stay.
void DropSessionCookie(Response& response) {
  // The "=" ends the name, so a cookie whose longer name merely starts with the same letters is
  // kept.
  const std::string prefix = std::string(Sessions::kCookieName) + "=";
  for (auto it = response.headers.begin(); it != response.headers.end();) {
    it = (it->first == "Set-Cookie" && it->second.starts_with(prefix)) ? response.headers.erase(it) : std::next(it);
  }
}

void Refuse(Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(text, kTextType);
}

// Paths without regular-expression syntax (dots aside) are looked up whole; most routes are.
bool IsPlainPath(const std::string& pattern) {
  return pattern.find_first_of("()[]{}*+?\\^$|") == std::string::npos;
}

}  // namespace

// nlohmann reads a braced list of pairs that each start with a string as an object, so Ok(5) dumps
// as {"result":5,"returnCode":1}, its keys sorted.
nlohmann::json Ok(nlohmann::json result) { return {{"returnCode", 1}, {"result", std::move(result)}}; }

nlohmann::json Fail(std::string_view message) {
  return {{"returnCode", 0}, {"result", nullptr}, {"message", std::string(message)}};
}

std::string JsonpBody(std::string_view callback, const nlohmann::json& value) {
  std::string body(callback);
  body += '(';
  // With the replace handler, bytes that are not UTF-8 (from a stored text, say) come out as
  // U+FFFD; the default handler would throw here, outside the try block of Jsonp.
  body += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  body += ");";
  return body;
}

std::string Call::Param(std::string_view name) const {
  return m_request.get_param_value(name);
}

// Tells an absent parameter from an empty one; Param gives "" for both.
bool Call::HasParam(std::string_view name) const { return m_request.has_param(name); }

const std::optional<Session>& Call::CurrentSession() {
  if (!m_looked) {
    // Set before the lookup, so that a missing or dead session is remembered too and not looked up
    // again.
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
  // CloseSession has just put its expired cookie in the reply; the new one must not go out beside
  // it.
  DropSessionCookie(m_response);
  m_response.set_header("Set-Cookie", Sessions::CookieFor(id));
  m_looked = true;
  // From here CurrentSession answers with the new session; the request's cookie, which still
  // carries the old id, is not read for it again.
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

void Router::Add(Table& table, const std::string& pattern, Route route) {
  if (IsPlainPath(pattern)) {
    // emplace keeps the first route when a path is registered twice.
    table.exact.emplace(pattern, std::move(route));
  } else {
    table.patterns.push_back({std::regex(pattern), std::move(route)});
  }
}

void Router::Jsonp(const std::string& path, JsonpHandler handler, Work work) {
  // The stored route captures this, so the router must outlive its routes and stay at its address.
  Add(m_get, path, {[this, path, handler = std::move(handler)](Request& request, Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Cache-Control", "no-store");
    const auto callback = request.get_param_value("callback");
    // Checked first because the name is written unquoted into the script. Without a usable name no
    // JSONP reply can be formed, hence the plain 400; later failures are reported inside the JSON
    // with the status left alone.
    if (!IsCallbackName(callback)) {
      Refuse(response, 400, "callback must be a JavaScript identifier path");
      return;
    }
    nlohmann::json reply;
    if (!ParamsAreUtf8(request)) {
      reply = Fail("参数编码错误");
    } else if (!ParamsArePlainText(request)) {
      reply = Fail("参数不能含有控制字符");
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
  }, work});
}

// Unlike Jsonp, this runs no check on the parameters and gives RouteFailure no special treatment:
// one that escapes the handler ends as a 500 like any other exception.
Router::Run Router::Wrapped(const std::string& pattern, PageHandler handler) {
  return [this, pattern, handler = std::move(handler)](Request& request, Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    Call call(request, response, m_sessions);
    try {
      handler(call);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "page %s failed: %s\n", pattern.c_str(), error.what());
      // Throws away what the handler had written before it failed, cookies and headers included,
      // which is why nosniff is set again.
      response = Response();
      response.status = 500;
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_content("Internal Server Error", kTextType);
    }
  };
}

void Router::Page(const std::string& pattern, PageHandler handler, Work work) {
  Add(m_get, pattern, {Wrapped(pattern, std::move(handler)), work});
}

void Router::Post(const std::string& pattern, PageHandler handler, Work work) {
  Add(m_post, pattern, {Wrapped(pattern, std::move(handler)), work});
}

const Router::Route* Router::Find(Request& request) const {
  const Table* table = request.method == "GET" || request.method == "HEAD" ? &m_get
                       : request.method == "POST"                          ? &m_post
                                                                           : nullptr;
  if (table == nullptr) {
    return nullptr;
  }
  const auto found = table->exact.find(request.path);
  if (found != table->exact.end()) {
    // Same shape as for a pattern: element 0 is the whole path.
    request.matches = {request.path};
    return &found->second;
  }
  for (const auto& pattern : table->patterns) {
    std::smatch groups;
    // The whole path must match, and the first pattern registered wins. With the pattern
    // /files/(\d+), the path /files/42 gives matches "/files/42" and "42".
    if (std::regex_match(request.path, groups, pattern.pattern)) {
      request.matches.assign(groups.begin(), groups.end());
      return &pattern.route;
    }
  }
  return nullptr;
}

void Router::Handle(const Route* route, Request& request, Response& response) const {
  if (route) {
    route->run(request, response);
  } else {
    response.status = 404;
  }
  // A handler may set just an error status and leave the body to this; a body it wrote itself is
  // kept.
  if (response.status >= 400 && response.body.empty()) {
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(response.status == 404 ? "Not Found" : "Error", kTextType);
  }
}

}  // namespace server::http
