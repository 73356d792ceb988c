#pragma once

#include <httplib.h>

namespace server::http {

// One line per request on standard error: time, method, path, status, duration. The query is
// never written: passwords and codes travel in it.
void InstallRequestLog(httplib::Server& server);

}  // namespace server::http
