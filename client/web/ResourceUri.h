// "res:/<TYPE>/#<id>" addresses of the page resources compiled into the program, apart from the
// web engine that serves them, so that whatever reads them needs only this file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drayko::client {

struct ResourceRef {
  std::string type;  // HTML, CSS, JS, PNG, JPG
  std::string id;    // decimal resource id
};

// Parses "res:/JS/#178" (any number of slashes after "res:"); nullopt for anything else.
std::optional<ResourceRef> ParseResourceUri(std::string_view uri);

// The page's own address.
inline constexpr const char* kPageUri = "res:/HTML/#104";

}  // namespace drayko::client
