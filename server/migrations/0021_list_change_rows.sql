-- Which order each move of a company's order-list serial was for, and where that order stood
-- before, so that the list routes can bring the sort keys they keep up to date from the rows that
-- changed instead of reading the whole list again. Only the last 256 moves of each company are
-- kept; the fill moves the serial without naming rows, which sends the keys back to a full read.
CREATE TABLE list_change_rows (
  list TEXT NOT NULL,
  owner_id INTEGER NOT NULL,
  serial INTEGER NOT NULL,
  old_first INTEGER,   -- the row's sort keys before the change; NULL for a new row
  old_second INTEGER,
  row_id INTEGER NOT NULL,
  PRIMARY KEY (list, owner_id, serial)
) WITHOUT ROWID;

DROP TRIGGER orders_listed_insert;
DROP TRIGGER orders_listed_update;
DROP TRIGGER orders_listed_delete;

CREATE TRIGGER orders_listed_insert AFTER INSERT ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_change_rows(list, owner_id, serial, old_first, old_second, row_id)
    SELECT list, owner_id, serial, NULL, NULL, NEW.id FROM list_changes
    WHERE list = 'orders' AND owner_id = NEW.organisation_id;
  DELETE FROM list_change_rows WHERE list = 'orders' AND owner_id = NEW.organisation_id
    AND serial <= (SELECT serial - 256 FROM list_changes WHERE list = 'orders' AND owner_id = NEW.organisation_id);
END;
CREATE TRIGGER orders_listed_update AFTER UPDATE ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_change_rows(list, owner_id, serial, old_first, old_second, row_id)
    SELECT list, owner_id, serial, OLD.created_at, OLD.id, NEW.id FROM list_changes
    WHERE list = 'orders' AND owner_id = OLD.organisation_id;
  DELETE FROM list_change_rows WHERE list = 'orders' AND owner_id = OLD.organisation_id
    AND serial <= (SELECT serial - 256 FROM list_changes WHERE list = 'orders' AND owner_id = OLD.organisation_id);
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_change_rows(list, owner_id, serial, old_first, old_second, row_id)
    SELECT list, owner_id, serial, OLD.created_at, OLD.id, NEW.id FROM list_changes
    WHERE list = 'orders' AND owner_id = NEW.organisation_id;
  DELETE FROM list_change_rows WHERE list = 'orders' AND owner_id = NEW.organisation_id
    AND serial <= (SELECT serial - 256 FROM list_changes WHERE list = 'orders' AND owner_id = NEW.organisation_id);
END;
CREATE TRIGGER orders_listed_delete AFTER DELETE ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_change_rows(list, owner_id, serial, old_first, old_second, row_id)
    SELECT list, owner_id, serial, OLD.created_at, OLD.id, OLD.id FROM list_changes
    WHERE list = 'orders' AND owner_id = OLD.organisation_id;
  DELETE FROM list_change_rows WHERE list = 'orders' AND owner_id = OLD.organisation_id
    AND serial <= (SELECT serial - 256 FROM list_changes WHERE list = 'orders' AND owner_id = OLD.organisation_id);
END;
