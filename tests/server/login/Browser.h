#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace logintest {

// A client with its own cookie jar, as one installed drayko client would be. Its requests come
// from the given loopback address, so that tests can sign in from "elsewhere".
class Browser {
 public:
  explicit Browser(int port, const std::string& from = "127.0.0.1") : m_client("127.0.0.1", port) {
    m_client.set_interface(from);
    // Parallel runs under the sanitizers on a busy machine answer slowly, not wrongly.
    m_client.set_read_timeout(60, 0);
  }

  nlohmann::json Get(const std::string& path, const httplib::Params& params = {}) {
    httplib::Params query = params;
    query.emplace("callback", "cb");
    httplib::Headers headers;
    std::string cookies;
    for (const auto& [name, value] : m_jar) {
      cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;
    }
    if (!cookies.empty()) {
      headers.emplace("Cookie", cookies);
    }
    auto reply = m_client.Get(path, query, headers);
    if (!reply || reply->status != 200) {
      ADD_FAILURE() << path << " failed";
      return nullptr;
    }
    for (const auto& [name, value] : reply->headers) {
      if (name == "Set-Cookie") {
        Keep(value);
      }
    }
    const auto& body = reply->body;
    EXPECT_EQ(body.rfind("cb(", 0), 0u) << body;
    return nlohmann::json::parse(body.substr(3, body.size() - 5));
  }

  bool Has(const std::string& cookie) const { return m_jar.count(cookie) > 0; }
  std::string Cookie(const std::string& name) const { return Has(name) ? m_jar.at(name) : ""; }
  void SetCookie(const std::string& name, const std::string& value) { m_jar[name] = value; }

 private:
  void Keep(const std::string& header) {
    const auto equals = header.find('=');
    const auto name = header.substr(0, equals);
    const auto value = header.substr(equals + 1, header.find(';') - equals - 1);
    if (value.empty() || header.find("Max-Age=0") != std::string::npos) {
      m_jar.erase(name);
    } else {
      m_jar[name] = value;
    }
  }

  httplib::Client m_client;
  std::map<std::string, std::string> m_jar;
};

}  // namespace logintest
