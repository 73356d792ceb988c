/*
 * Tells a user the status changes since their last call. Each user has a cursor holding the last
 * history id dealt with; reading the changes and moving the cursor share one transaction, so both
 * take effect or neither does.
 */
#include "orderlife/StatusNotices.h"

#include "orders/OrderStatus.h"

namespace server::orderlife {

std::vector<StatusNotice> TakeStatusNotices(store::Database& db, std::int64_t userId, std::int64_t organisationId) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  auto newest = db.Prepare("SELECT COALESCE(MAX(id), 0) FROM order_status_history");
  newest.Step();
  const auto newestId = newest.Int(0);
  auto cursor = db.Prepare("SELECT last_history_id FROM status_notice_cursors WHERE user_id = ?1");
  cursor.BindAll(userId);
  std::vector<StatusNotice> notices;
  // Stands for a first call and for a batch that is not full: nothing up to the newest change is
  // left to tell.
  auto seen = newestId;
  if (cursor.Step()) {
    auto changes = db.Prepare(
        "SELECT h.id, o.order_no, o.so, h.status FROM order_status_history h JOIN orders o ON o.id = h.order_id "
        "WHERE h.id > ?1 AND o.organisation_id = ?2 AND h.status <> ?3 ORDER BY h.id LIMIT ?4");
    changes.BindAll(cursor.Int(0), organisationId, orders::kWaiting, kMaxNoticesPerCall);
    while (changes.Step()) {
      notices.push_back({changes.Int(0), changes.Text(1), changes.Text(2), static_cast<int>(changes.Int(3))});
    }
    // A full batch may leave more behind, so the cursor stops at its last notice: 45 changes
    // arrive as 20, 20 and 5.
    if (notices.size() == static_cast<std::size_t>(kMaxNoticesPerCall)) {
      seen = notices.back().id;
    }
  }
  db.Prepare(
        "INSERT INTO status_notice_cursors(user_id, last_history_id) VALUES (?1, ?2) "
        "ON CONFLICT(user_id) DO UPDATE SET last_history_id = excluded.last_history_id")
      .BindAll(userId, seen)
      .Run();
  transaction.Commit();
  return notices;
}

}  // namespace server::orderlife
