#pragma once

#include "http/Message.h"

namespace server::http {

// A form post from a page of another site must not act with this user's cookie: a browser
// names the posting page's origin, which must then be this server's own. Posts without an
// Origin (no browser's, or one too old to send it) pass.
bool SameOrigin(const Request& request);

}  // namespace server::http
