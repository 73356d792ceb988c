// Serves "res:/<TYPE>/#<id>" addresses from the page resources compiled into the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace drayko::client {

struct ResourceRef {
  std::string type;  // HTML, CSS, JS, PNG, JPG
  std::string id;    // decimal resource id
};

// Parses "res:/JS/#178" (any number of slashes after "res:"); nullopt for anything else.
std::optional<ResourceRef> ParseResourceUri(std::string_view uri);

// The page's own address.
inline constexpr const char* kPageUri = "res:/HTML/#104";

void RegisterResourceScheme(WebKitWebContext* context);

}  // namespace drayko::client
