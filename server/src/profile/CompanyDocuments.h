#pragma once

#include "orders/Documents.h"
#include "store/Database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server::profile {

// The page hands the same token to the order form's upload frame and to the company's: the
// company's frame (the one opened with the company's certification state) files its uploads
// under a form id of its own, so a licence scan never joins an order and no order document is
// handed in as a licence.
std::string CompanyFormId(std::string_view token);

// The documents the company has handed in with a save of its data, oldest first.
std::vector<orders::Document> HandedInDocuments(store::Database& db, std::int64_t organisationId);

}  // namespace server::profile
