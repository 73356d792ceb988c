-- Reference data seeded from server/seed: regions, port areas and terminals, option
-- catalogues, world ports. sort keeps the order of the seed files.
CREATE TABLE provinces (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL
);

CREATE TABLE cities (
  id INTEGER PRIMARY KEY,
  province_id INTEGER NOT NULL REFERENCES provinces(id),
  name TEXT NOT NULL,
  latitude REAL,
  longitude REAL,
  sort INTEGER NOT NULL
);
CREATE INDEX cities_province ON cities(province_id);

CREATE TABLE districts (
  id INTEGER PRIMARY KEY,
  city_id INTEGER NOT NULL REFERENCES cities(id),
  name TEXT NOT NULL,
  latitude REAL,
  longitude REAL,
  sort INTEGER NOT NULL
);
CREATE INDEX districts_city ON districts(city_id);

CREATE TABLE locations (
  id INTEGER PRIMARY KEY,
  district_id INTEGER NOT NULL REFERENCES districts(id),
  name TEXT NOT NULL,
  sort INTEGER NOT NULL
);
CREATE INDEX locations_district ON locations(district_id);

CREATE TABLE port_areas (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL
);

CREATE TABLE terminals (
  id INTEGER PRIMARY KEY,
  port_area_id TEXT NOT NULL REFERENCES port_areas(id),
  name TEXT NOT NULL,
  full_name TEXT NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  sort INTEGER NOT NULL
);
CREATE INDEX terminals_port_area ON terminals(port_area_id);

-- The small option lists of an order, one catalogue name per list.
CREATE TABLE option_items (
  catalogue TEXT NOT NULL,
  id TEXT NOT NULL,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL,
  PRIMARY KEY (catalogue, id)
);

CREATE TABLE world_ports (
  id INTEGER PRIMARY KEY,
  port_code TEXT NOT NULL UNIQUE,
  name_cn TEXT NOT NULL,
  name_en TEXT NOT NULL,
  country_name TEXT NOT NULL,
  route_name TEXT NOT NULL
);

-- Which seed sets have been loaded, so a restart never loads them twice.
CREATE TABLE seed_sets (
  name TEXT PRIMARY KEY,
  loaded_at INTEGER NOT NULL
);

-- Price model of the rate query: per terminal and container type (1 20GP, 2 40GP, 3 40HQ,
-- 4 45HQ) a base charge plus a charge per road kilometre to the loading address.
CREATE TABLE terminal_pricing (
  terminal_id INTEGER NOT NULL REFERENCES terminals(id) ON DELETE CASCADE,
  container_type_id INTEGER NOT NULL,
  base_price REAL NOT NULL,
  price_per_km REAL NOT NULL,
  PRIMARY KEY (terminal_id, container_type_id)
);
