-- Automatic sign-in and the wrong-password brake.

-- A device credential is set as a cookie at a password sign-in on one client; only a client that
-- presents it can get a single-sign-on token for that user. Signing out deletes it.
CREATE TABLE device_credentials (
  -- hash of the cookie value
  id_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX device_credentials_user ON device_credentials(user_id);

-- One-time tokens for the automatic sign-in, each tied to the device credential it was issued to.
CREATE TABLE sso_tokens (
  token_hash TEXT PRIMARY KEY,
  device_hash TEXT NOT NULL REFERENCES device_credentials(id_hash) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE INDEX sso_tokens_device ON sso_tokens(device_hash);

-- Consecutive wrong passwords per login id, known or not, and the lock they led to.
CREATE TABLE sign_in_failures (
  mobile TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_failure_at INTEGER NOT NULL,
  locked_until INTEGER NOT NULL DEFAULT 0
);
