-- Every sign-in drops the user's automatic sign-in tokens of other devices by user, and the
-- expiry sweeps drop tokens and device credentials by their expiry: without these indexes each
-- of them read the whole table, which grows with every device that ever signed in.
CREATE INDEX sso_tokens_user ON sso_tokens(user_id);
CREATE INDEX sso_tokens_expiry ON sso_tokens(expires_at);
CREATE INDEX device_credentials_expiry ON device_credentials(expires_at);
