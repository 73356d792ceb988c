#pragma once

#include "store/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server::orderlife {

struct StatusNotice {
  std::int64_t id = 0;
  std::string orderNo;
  std::string so;
  int status = 0;
};

inline constexpr int kMaxNoticesPerCall = 20;

// The status changes of the user's company's orders that the user has not been told about yet,
// oldest first (at most kMaxNoticesPerCall), and the user's place moved past them, so that no
// change is told twice, whichever client of the user asks and however often it restarts. A
// user's first call places them at the newest change and tells nothing: what happened before
// they first asked is old news. Placing an order is not a change.
std::vector<StatusNotice> TakeStatusNotices(store::Database& db, std::int64_t userId, std::int64_t organisationId);

}  // namespace server::orderlife
