-- Wallet balances stay within what the page shows to the fen (999,999,999,999,999 fen, the
-- server's own bound); the triggers refuse whatever would still slip past.
DROP TRIGGER IF EXISTS wallets_balance_insert;
DROP TRIGGER IF EXISTS wallets_balance_update;
DROP TRIGGER IF EXISTS wallet_entries_amount_insert;
CREATE TRIGGER wallets_balance_insert BEFORE INSERT ON wallets
WHEN NEW.balance_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'wallet balance out of range'); END;
CREATE TRIGGER wallets_balance_update BEFORE UPDATE OF balance_fen ON wallets
WHEN NEW.balance_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'wallet balance out of range'); END;
CREATE TRIGGER wallet_entries_amount_insert BEFORE INSERT ON wallet_entries
WHEN NEW.amount_fen NOT BETWEEN -999999999999999 AND 999999999999999
  OR NEW.balance_after_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'wallet entry out of range'); END;
