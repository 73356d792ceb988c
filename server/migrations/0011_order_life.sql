-- The life of an order after it is placed: the dispatch data the statuses bring, the charges by
-- their fee names, the remark on the income, the evaluation, and each user's place in the stream
-- of status changes they are told about.

ALTER TABLE orders ADD COLUMN seal_no TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN pick_yard TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN truck_number TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN driver_name TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN driver_phone TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN truck_remark TEXT NOT NULL DEFAULT '';
-- weights in kilograms as the dispatcher wrote them; '' until weighed
ALTER TABLE orders ADD COLUMN container_weight TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN net_weight TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN vgm_weight TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN remark_income TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN settled_at INTEGER;

-- The charges an order can carry; order_fees.fee_type names one of them.
CREATE TABLE fee_kinds (
  fee_type TEXT PRIMARY KEY,
  fee_dict_id INTEGER NOT NULL UNIQUE,
  name TEXT NOT NULL,
  -- 1 charged to the shipper
  fee_type_id INTEGER NOT NULL
);
INSERT INTO fee_kinds(fee_type, fee_dict_id, name, fee_type_id) VALUES
  ('freight', 1, '基本运费', 1),
  ('weighing', 2, '过磅费', 1),
  ('waiting', 3, '压车费', 1),
  ('overnight', 4, '压夜费', 1),
  ('stopover', 5, '多点装货费', 1),
  ('highway', 6, '高速费', 1),
  ('lifting', 7, '吊柜费', 1),
  ('other', 8, '其他费用', 1);

-- A finished order's evaluation, once per order. Nothing in it names who wrote it: the driver is
-- told without learning by whom.
CREATE TABLE order_evaluations (
  order_id INTEGER PRIMARY KEY REFERENCES orders(id) ON DELETE CASCADE,
  driver_quality INTEGER NOT NULL CHECK (driver_quality BETWEEN 1 AND 5),
  driver_attitude INTEGER NOT NULL CHECK (driver_attitude BETWEEN 1 AND 5),
  driver_intime INTEGER NOT NULL CHECK (driver_intime BETWEEN 1 AND 5),
  service_quality INTEGER NOT NULL CHECK (service_quality BETWEEN 1 AND 5),
  service_attitude INTEGER NOT NULL CHECK (service_attitude BETWEEN 1 AND 5),
  service_perfect INTEGER NOT NULL CHECK (service_perfect BETWEEN 1 AND 5),
  -- the numbers of the chosen tags joined by ","
  tags TEXT NOT NULL,
  remark TEXT NOT NULL,
  driver_name TEXT NOT NULL,
  driver_phone TEXT NOT NULL,
  created_at INTEGER NOT NULL
);


-- The last status change each user has been told about.
CREATE TABLE status_notice_cursors (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  last_history_id INTEGER NOT NULL
);
