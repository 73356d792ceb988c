// Serves "res:/<TYPE>/#<id>" addresses from the page resources compiled into the program.
#pragma once

#include "ResourceUri.h"

#include <webkit2/webkit2.h>

namespace drayko::client {

void RegisterResourceScheme(WebKitWebContext* context);

}  // namespace drayko::client
