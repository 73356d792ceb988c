#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace server {

// Files of server/migrations, server/seed and server/www compiled into the program, named by
// their path below server/ ("migrations/0001_accounts.sql").
std::optional<std::string_view> EmbeddedFile(std::string_view name);

// Names below a folder ("migrations/"), in sorted order.
std::vector<std::string_view> EmbeddedFileNames(std::string_view folder);

}  // namespace server
