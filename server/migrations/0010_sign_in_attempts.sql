-- Sign-in attempts are counted before the password is checked, per login id and client address
-- and per login id from all addresses together (address '*'), so that parallel guesses cannot
-- slip past the lock and a stranger elsewhere cannot lock an owner out as soon as the owner's
-- own mistakes do. Replaces the per-id failure count, which was written after the check.
DROP TABLE sign_in_failures;

CREATE TABLE sign_in_attempts (
  mobile TEXT NOT NULL,
  address TEXT NOT NULL,
  attempts INTEGER NOT NULL,
  last_attempt_at INTEGER NOT NULL,
  PRIMARY KEY (mobile, address)
);
CREATE INDEX sign_in_attempts_last ON sign_in_attempts(last_attempt_at);
