#pragma once

#include "http/Context.h"
#include "http/ListRequest.h"

#include <optional>

namespace server::porttools {

// The port tools' queries: a container's record at the terminal and the world port list.
void RegisterPortToolRoutes(http::Router& router, http::Context& context);

// The world port list's keyword (search.worldPortNo), matched anywhere in a port's code or
// names, as conditions on world_ports; nullopt for a keyword no port can match (a NUL byte). A
// bad filter is a RouteFailure.
std::optional<http::Conditions> WorldPortConditions(const http::Call& call);

}  // namespace server::porttools
