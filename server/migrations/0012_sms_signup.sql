-- Text messages, verification codes and password recovery.

-- What the stand-in's sender delivered: an operator reads a message here instead of on a phone.
CREATE TABLE sms_outbox (
  id INTEGER PRIMARY KEY,
  mobile TEXT NOT NULL,
  text TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX sms_outbox_mobile ON sms_outbox(mobile, id);

-- The live verification code of a mobile number for one purpose ('register', 'forgetpwd'). Only
-- a keyed hash of the code is kept; the row goes when the code is used or has been missed too
-- often.
CREATE TABLE sms_codes (
  mobile TEXT NOT NULL,
  purpose TEXT NOT NULL,
  salt TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  wrong_tries INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (mobile, purpose)
);

-- Every code sent, for the limits per mobile number and per client address.
CREATE TABLE sms_code_sends (
  mobile TEXT NOT NULL,
  address TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX sms_code_sends_mobile ON sms_code_sends(mobile, sent_at);
CREATE INDEX sms_code_sends_address ON sms_code_sends(address, sent_at);

-- A password-recovery ticket: handed out for a mobile number, worth something only once the
-- code sent to that number has been checked for it, and spent by the one password change.
CREATE TABLE recovery_tickets (
  ticket_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  issued_at INTEGER NOT NULL,
  checked INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX recovery_tickets_user ON recovery_tickets(user_id);
CREATE INDEX recovery_tickets_issued ON recovery_tickets(issued_at);
