-- Events come from pages nobody signed in to; each is kept with the address that sent it, so
-- that one sender's share can be counted.
ALTER TABLE analytics_events ADD COLUMN client TEXT NOT NULL DEFAULT '';
CREATE INDEX analytics_events_client ON analytics_events(client, received_at);
