-- Click events reported by the client's tracking frame.
CREATE TABLE analytics_events (
  id INTEGER PRIMARY KEY,
  token TEXT NOT NULL,
  category TEXT NOT NULL,
  action TEXT NOT NULL,
  label TEXT NOT NULL,
  value TEXT NOT NULL,
  received_at INTEGER NOT NULL
);
CREATE INDEX analytics_events_time ON analytics_events(received_at);
