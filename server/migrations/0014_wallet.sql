-- Wallet money in fen (hundredths of a yuan) from here on: a recharge or its gift may carry
-- cents. Every movement of a wallet is an entry with its transaction type, work number and
-- content; online recharges are trades paid at the cashier, bank transfers are registrations an
-- operator approves. Finished orders earn member points.

ALTER TABLE wallets RENAME COLUMN balance TO balance_fen;
UPDATE wallets SET balance_fen = balance_fen * 100;

CREATE TABLE wallet_movements (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  -- 1 payment of an order, 2 gift of a recharge, 3 recharge, 4 refund of a cancelled order
  bargain_type INTEGER NOT NULL CHECK (bargain_type BETWEEN 1 AND 4),
  -- the work number: order number, trade number or bank-transfer number ('' for an operator's credit)
  bargain_no TEXT NOT NULL,
  content TEXT NOT NULL,
  -- positive for income, negative for outgoings
  amount_fen INTEGER NOT NULL CHECK (amount_fen <> 0),
  balance_after_fen INTEGER NOT NULL,
  order_id INTEGER REFERENCES orders(id),
  created_at INTEGER NOT NULL
);
INSERT INTO wallet_movements(id, organisation_id, bargain_type, bargain_no, content, amount_fen, balance_after_fen,
                             order_id, created_at)
  SELECT e.id, e.organisation_id, CASE e.kind WHEN 'order' THEN 1 ELSE 3 END, COALESCE(o.order_no, ''),
         CASE e.kind WHEN 'order' THEN '拖车订单付款' ELSE e.note END, e.amount * 100, e.balance_after * 100,
         e.order_id, e.created_at
  FROM wallet_entries e LEFT JOIN orders o ON o.id = e.order_id;
DROP TABLE wallet_entries;
ALTER TABLE wallet_movements RENAME TO wallet_entries;
CREATE INDEX wallet_entries_organisation ON wallet_entries(organisation_id, created_at);
CREATE INDEX wallet_entries_type ON wallet_entries(organisation_id, bargain_type, created_at);

CREATE TRIGGER wallet_entries_amount_insert BEFORE INSERT ON wallet_entries
WHEN NEW.amount_fen NOT BETWEEN -9007199254740991 AND 9007199254740991
  OR NEW.balance_after_fen NOT BETWEEN 0 AND 9007199254740991
BEGIN SELECT RAISE(ABORT, 'wallet entry out of range'); END;

-- An online recharge from its creation to its payment. The gift is fixed by the server when the
-- trade is made; both are credited together, once, when the trade is first confirmed paid.
CREATE TABLE recharge_trades (
  id INTEGER PRIMARY KEY,
  trade_no TEXT NOT NULL UNIQUE,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  -- 2 Alipay, 4 WeChat Pay
  fill_type INTEGER NOT NULL CHECK (fill_type IN (2, 4)),
  amount_fen INTEGER NOT NULL CHECK (amount_fen > 0),
  gift_fen INTEGER NOT NULL CHECK (gift_fen >= 0),
  -- 0 waiting for payment, 1 paid
  status INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  paid_at INTEGER
);
CREATE INDEX recharge_trades_organisation ON recharge_trades(organisation_id, created_at);

-- A bank transfer the company says it made; the wallet is credited when an operator approves it.
CREATE TABLE bank_transfers (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  amount_fen INTEGER NOT NULL CHECK (amount_fen > 0),
  bank_account TEXT NOT NULL,
  open_bank TEXT NOT NULL,
  account_name TEXT NOT NULL,
  contact_tel TEXT NOT NULL,
  -- 0 waiting, 1 approved, 2 rejected
  status INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  decided_at INTEGER
);
CREATE INDEX bank_transfers_status ON bank_transfers(status, created_at);

-- Member points: an order that reaches status 9 (finished) earns the user who placed it one
-- point per yuan of its total fee, once, at the time the status was recorded.
CREATE TRIGGER orders_finished_points AFTER INSERT ON order_status_history
WHEN NEW.status = 9
BEGIN
  INSERT INTO bonus_entries(user_id, bargain_no, business_type, content, amount, balance_after, created_at)
  SELECT o.user_id, o.order_no, 2, '拖车订单完成', o.total_fee,
         COALESCE((SELECT b.balance_after FROM bonus_entries b WHERE b.user_id = o.user_id
                   ORDER BY b.created_at DESC, b.id DESC LIMIT 1), 0) + o.total_fee,
         NEW.changed_at
  FROM orders o
  WHERE o.id = NEW.order_id AND o.total_fee > 0
    AND NOT EXISTS (SELECT 1 FROM bonus_entries b WHERE b.bargain_no = o.order_no AND b.business_type = 2);
END;
CREATE INDEX bonus_entries_bargain ON bonus_entries(bargain_no, business_type);
