-- Trucking orders with their containers, fees, addresses and status history; company wallets
-- with their entries; the companies' usual addresses; documents uploaded for an order form.

-- Amounts are whole yuan, as the platform prices them.
CREATE TABLE wallets (
  organisation_id INTEGER PRIMARY KEY REFERENCES organisations(id) ON DELETE CASCADE,
  balance INTEGER NOT NULL DEFAULT 0 CHECK (balance >= 0),
  updated_at INTEGER NOT NULL
);

-- Every change of a balance: positive for credits, negative for payments.
CREATE TABLE wallet_entries (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  amount INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  -- 'credit' by an operator, 'order' for an order paid from the wallet
  kind TEXT NOT NULL,
  order_id INTEGER REFERENCES orders(id),
  note TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX wallet_entries_organisation ON wallet_entries(organisation_id, created_at);

CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  order_no TEXT NOT NULL UNIQUE,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  order_type INTEGER NOT NULL,
  -- the upload form's id, under which the order's documents were filed
  form_id TEXT NOT NULL,
  from_terminal_city_id TEXT NOT NULL REFERENCES port_areas(id),
  from_terminal_city_name TEXT NOT NULL,
  terminal_id INTEGER NOT NULL REFERENCES terminals(id),
  terminal_name TEXT NOT NULL,
  -- times as "YYYY-MM-DD HH:MM:SS" in the platform's local time; '' when not given
  expected_packing_date TEXT NOT NULL,
  customs_type TEXT NOT NULL,
  customs_type_name TEXT NOT NULL,
  is_weight TEXT NOT NULL,
  consign_remark TEXT NOT NULL DEFAULT '',
  so TEXT NOT NULL DEFAULT '',
  estimate_gross_weight TEXT NOT NULL,
  cy_reservation TEXT NOT NULL DEFAULT '',
  cy_open_day TEXT NOT NULL DEFAULT '',
  si_time TEXT NOT NULL DEFAULT '',
  cy_closing_time TEXT NOT NULL DEFAULT '',
  shipping_tail TEXT NOT NULL DEFAULT '',
  double_container TEXT NOT NULL DEFAULT '',
  -- 0 paid from the wallet, 2 monthly settlement under contract
  pay_type INTEGER NOT NULL,
  total_fee INTEGER NOT NULL,
  status INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX orders_organisation ON orders(organisation_id, created_at);

CREATE TABLE order_containers (
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  -- '20GP', '40GP', '40HQ' or '45HQ'
  container_type TEXT NOT NULL,
  count INTEGER NOT NULL CHECK (count > 0),
  unit_price INTEGER NOT NULL,
  PRIMARY KEY (order_id, container_type)
);

CREATE TABLE order_fees (
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  -- 'freight' for the basic freight
  fee_type TEXT NOT NULL,
  amount INTEGER NOT NULL,
  PRIMARY KEY (order_id, fee_type)
);

-- The companies' usual loading and unloading addresses.
CREATE TABLE usual_addresses (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id) ON DELETE CASCADE,
  factory_name TEXT NOT NULL,
  contact_person TEXT NOT NULL,
  contact_mobile TEXT NOT NULL,
  province_id INTEGER REFERENCES provinces(id),
  city_id INTEGER REFERENCES cities(id),
  district_id INTEGER REFERENCES districts(id),
  location_id INTEGER REFERENCES locations(id),
  factory_address TEXT NOT NULL,
  created_by INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX usual_addresses_organisation ON usual_addresses(organisation_id);

-- The order's addresses in the order the user gave them; names copied from the catalogues.
CREATE TABLE order_addresses (
  id INTEGER PRIMARY KEY,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  usual_address_id INTEGER REFERENCES usual_addresses(id) ON DELETE SET NULL,
  factory_name TEXT NOT NULL,
  contact_person TEXT NOT NULL,
  contact_mobile TEXT NOT NULL,
  contact_telephone TEXT NOT NULL,
  province_id INTEGER,
  city_id INTEGER,
  district_id INTEGER,
  location_id INTEGER,
  province_name TEXT NOT NULL,
  city_name TEXT NOT NULL,
  district_name TEXT NOT NULL,
  location_name TEXT NOT NULL,
  factory_address TEXT NOT NULL,
  UNIQUE (order_id, position)
);

CREATE TABLE order_status_history (
  id INTEGER PRIMARY KEY,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  status INTEGER NOT NULL,
  user_id INTEGER REFERENCES users(id),
  changed_at INTEGER NOT NULL
);
CREATE INDEX order_status_history_order ON order_status_history(order_id, changed_at);

-- Documents of an order form. The file lies in the data folder under its row id; the name the
-- user gave is kept for display only.
CREATE TABLE order_documents (
  id INTEGER PRIMARY KEY,
  form_id TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX order_documents_form ON order_documents(user_id, form_id);
