#include "pages/PageRoutes.h"

#include "analytics/AnalyticsStore.h"
#include "http/Text.h"
#include "store/EmbeddedFiles.h"

#include <cstdio>

namespace server::pages {

namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kServiceTelMark = "@SERVICE_TEL@";
constexpr std::size_t kMaxEventField = 256;

// The tracking frame sends one event as JSON: category, action, opt_label, opt_value.
std::string EventField(const nlohmann::json& event, const char* name) {
  const auto found = event.find(name);
  if (found == event.end() || found->is_null()) {
    return {};
  }
  return found->is_string() ? found->get<std::string>() : found->dump();
}

void RecordEvent(http::Context& context, const std::string& client, const std::string& token,
                 const std::string& object) {
  const auto event = nlohmann::json::parse(object, nullptr, false);
  if (event.is_discarded() || !event.is_object()) {
    return;
  }
  const auto category = EventField(event, "category");
  const auto action = EventField(event, "action");
  const auto label = EventField(event, "opt_label");
  const auto value = EventField(event, "opt_value");
  for (const auto* field : {&token, &category, &action, &label, &value}) {
    if (field->size() > kMaxEventField || !http::IsPlainText(*field)) {
      return;
    }
  }
  if (category.empty() || action.empty()) {
    return;
  }
  analytics::RecordEvent(context.db, {token, category, action, label, value}, client, context.clock());
}

// The demo platform's stand-ins for the outside services the page names by address: the icon
// font, the chat page and the share widget's script. Each is served as it is carried.
void ServeFile(http::Router& router, const std::string& path, const char* file, const char* type) {
  router.Page(path, [file, type](http::Call& call) {
    call.Response().set_header("Cache-Control", "max-age=86400");
    // Fonts are fetched in CORS mode, and the page comes from the program's own resources.
    call.Response().set_header("Access-Control-Allow-Origin", "*");
    call.Response().set_content(std::string(*EmbeddedFile(file)), type);
  });
}

std::string ChatPage() {
  std::string page(*EmbeddedFile("www/chat.htm"));
  page.replace(page.find(kServiceTelMark), std::string_view(kServiceTelMark).size(), DRAYKO_SERVICE_TEL);
  return page;
}

}  // namespace

void RegisterPageRoutes(http::Router& router, http::Context& context) {
  router.Page("/zs1/homepc.htm", [](http::Call& call) {
    call.Response().set_content(std::string(*EmbeddedFile("www/homepc.htm")), kHtmlType);
  });
  ServeFile(router, "/iconfont/iconfont.css", "www/iconfont/iconfont.css", "text/css; charset=utf-8");
  ServeFile(router, "/iconfont/bootstrap-icons.woff2", "www/iconfont/bootstrap-icons.woff2", "font/woff2");
  ServeFile(router, "/share/share.js", "www/share.js", "application/javascript; charset=utf-8");
  router.Page("/zs1/chat.htm", [page = ChatPage()](http::Call& call) { call.Response().set_content(page, kHtmlType); });
  router.Page("/zs1/zs_tj.htm", [&context](http::Call& call) {
    RecordEvent(context, call.Request().remote_addr, call.Param("token"), call.Param("obj"));
    call.Response().set_header("Cache-Control", "no-store");
    call.Response().set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head><body></body></html>",
                                kHtmlType);
  });
}

}  // namespace server::pages
