-- An order sent again under the same form id (a reply that came too late, a second press) is
-- recognised by its company, form id and a digest of its content.
ALTER TABLE orders ADD COLUMN request_digest TEXT NOT NULL DEFAULT '';
CREATE INDEX orders_form ON orders(organisation_id, form_id, created_at);

-- Amounts stay within the whole numbers the page reads exactly (2^53 - 1). The server checks every
-- sum before it writes; these triggers refuse whatever would still slip past.
CREATE TRIGGER wallets_balance_insert BEFORE INSERT ON wallets
WHEN NEW.balance NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'wallet balance out of range'); END;
CREATE TRIGGER wallets_balance_update BEFORE UPDATE OF balance ON wallets
WHEN NEW.balance NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'wallet balance out of range'); END;

CREATE TRIGGER wallet_entries_amount_insert BEFORE INSERT ON wallet_entries
WHEN NEW.amount NOT BETWEEN -9007199254740991 AND 9007199254740991
  OR NEW.balance_after NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'wallet entry out of range'); END;

CREATE TRIGGER orders_total_fee_insert BEFORE INSERT ON orders
WHEN NEW.total_fee NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'order total out of range'); END;
CREATE TRIGGER orders_total_fee_update BEFORE UPDATE OF total_fee ON orders
WHEN NEW.total_fee NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'order total out of range'); END;

CREATE TRIGGER order_fees_amount_insert BEFORE INSERT ON order_fees
WHEN NEW.amount NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'order fee out of range'); END;
CREATE TRIGGER order_fees_amount_update BEFORE UPDATE OF amount ON order_fees
WHEN NEW.amount NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'order fee out of range'); END;
