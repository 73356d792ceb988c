-- What the account centre's lists read besides the orders' own fields: the container number and
-- settlement state of an order, the status group the order list pages by, the companies' order
-- counts per status, member points, invitations and the names of the workmate roles.

ALTER TABLE orders ADD COLUMN container_no TEXT NOT NULL DEFAULT '';
-- 0 not yet settled, 2 settled
ALTER TABLE orders ADD COLUMN verification INTEGER NOT NULL DEFAULT 0;
-- The order list's categories: 1 waiting, 80 in progress (statuses 2 to 8), 9 finished,
-- 13 cancelled.
ALTER TABLE orders ADD COLUMN status_group INTEGER GENERATED ALWAYS AS (
  CASE WHEN status BETWEEN 2 AND 8 THEN 80 ELSE status END) VIRTUAL;

-- A list page walks one of these backwards from its offset; filters narrow the same range.
CREATE INDEX orders_group ON orders(organisation_id, status_group, created_at);
CREATE INDEX orders_status ON orders(organisation_id, status, created_at);
CREATE INDEX orders_terminal ON orders(organisation_id, terminal_id);

-- Kept by the triggers below, so the status counts of a list reply are read, not counted.
CREATE TABLE order_status_counts (
  organisation_id INTEGER NOT NULL,
  status INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (organisation_id, status)
) WITHOUT ROWID;
INSERT INTO order_status_counts(organisation_id, status, count)
  SELECT organisation_id, status, COUNT(*) FROM orders GROUP BY organisation_id, status;

CREATE TRIGGER orders_counted_insert AFTER INSERT ON orders BEGIN
  INSERT INTO order_status_counts(organisation_id, status, count) VALUES (NEW.organisation_id, NEW.status, 1)
    ON CONFLICT(organisation_id, status) DO UPDATE SET count = count + 1;
END;
CREATE TRIGGER orders_counted_update AFTER UPDATE OF status, organisation_id ON orders BEGIN
  UPDATE order_status_counts SET count = count - 1 WHERE organisation_id = OLD.organisation_id AND status = OLD.status;
  INSERT INTO order_status_counts(organisation_id, status, count) VALUES (NEW.organisation_id, NEW.status, 1)
    ON CONFLICT(organisation_id, status) DO UPDATE SET count = count + 1;
END;
CREATE TRIGGER orders_counted_delete AFTER DELETE ON orders BEGIN
  UPDATE order_status_counts SET count = count - 1 WHERE organisation_id = OLD.organisation_id AND status = OLD.status;
END;

-- A user's member points: every change with the balance after it.
CREATE TABLE bonus_entries (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  bargain_no TEXT NOT NULL DEFAULT '',
  -- 2 points for an order
  business_type INTEGER NOT NULL,
  content TEXT NOT NULL DEFAULT '',
  amount INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX bonus_entries_user ON bonus_entries(user_id, created_at);

-- Users who registered with another user's mobile number as their invitation code.
CREATE TABLE invitations (
  invitee_user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  inviter_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL
);
CREATE INDEX invitations_inviter ON invitations(inviter_user_id, created_at);

CREATE TABLE roles (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);
INSERT INTO roles(id, name) VALUES (11, '管理员'), (12, '下单员'), (13, '财务');
