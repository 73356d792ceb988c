#pragma once

#include "http/Context.h"

namespace server::orderlife {

// An order's detail, its evaluation, the statement export, the download of its documents, its
// map page and the status notices. Another company's order is answered exactly as an unknown one.
void RegisterOrderLifeRoutes(http::Router& router, http::Context& context);

}  // namespace server::orderlife
