#pragma once

#include "http/Context.h"

namespace server::porttools {

// The port tools' queries: a container's record at the terminal and the world port list.
void RegisterPortToolRoutes(http::Router& router, routes::Context& context);

}  // namespace server::porttools
