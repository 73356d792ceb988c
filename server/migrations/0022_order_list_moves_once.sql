-- An order that changes and stays with its company moves that company's order-list serial once
-- and names itself once; only an order moved to another company moves both companies' serials.
-- (The update trigger had done both steps for every change, so each counted twice against the
-- 256 named changes the list routes apply in place.)
DROP TRIGGER orders_listed_update;

CREATE TRIGGER orders_listed_update AFTER UPDATE ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_change_rows(list, owner_id, serial, old_first, old_second, row_id)
    SELECT list, owner_id, serial, OLD.created_at, OLD.id, NEW.id FROM list_changes
    WHERE list = 'orders' AND owner_id = OLD.organisation_id;
  DELETE FROM list_change_rows WHERE list = 'orders' AND owner_id = OLD.organisation_id
    AND serial <= (SELECT serial - 256 FROM list_changes WHERE list = 'orders' AND owner_id = OLD.organisation_id);
END;
CREATE TRIGGER orders_listed_moved AFTER UPDATE OF organisation_id ON orders
WHEN NEW.organisation_id IS NOT OLD.organisation_id BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_change_rows(list, owner_id, serial, old_first, old_second, row_id)
    SELECT list, owner_id, serial, OLD.created_at, OLD.id, NEW.id FROM list_changes
    WHERE list = 'orders' AND owner_id = NEW.organisation_id;
  DELETE FROM list_change_rows WHERE list = 'orders' AND owner_id = NEW.organisation_id
    AND serial <= (SELECT serial - 256 FROM list_changes WHERE list = 'orders' AND owner_id = NEW.organisation_id);
END;
