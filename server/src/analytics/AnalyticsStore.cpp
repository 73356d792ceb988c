/*
 * Stores a tracking event if its client is under the hourly limit, after clearing out expired
 * rows. Lock and transaction span both count and insert, so parallel events from one client cannot
 * both take the last place.
 */
#include "analytics/AnalyticsStore.h"

namespace server::analytics {

bool RecordEvent(store::Database& db, const Event& event, const std::string& client, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  db.Prepare("DELETE FROM analytics_events WHERE received_at < ?1").BindAll(now - kRetentionSeconds).Run();
  auto recent = db.Prepare("SELECT count(*) FROM analytics_events WHERE client = ?1 AND received_at > ?2");
  recent.BindAll(client, now - 3600);
  recent.Step();
  const bool stored = recent.Int(0) < kEventsPerClientHour;
  if (stored) {
    db.Prepare(
          "INSERT INTO analytics_events(token, category, action, label, value, client, received_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .BindAll(event.token, event.category, event.action, event.label, event.value, client, now)
        .Run();
  }
  // Commits for a refused event too, so the clean-up is kept.
  transaction.Commit();
  return stored;
}

}  // namespace server::analytics
