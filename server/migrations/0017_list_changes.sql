-- A change serial per list and owner, moved by every write that can change which rows a paged
-- list holds or where they stand. The list routes keep the sort keys at their pages' starts in
-- memory and read them again only when the serial of the list's owner has moved, so that a deep
-- page is found by a seek instead of by stepping over every row before it.
CREATE TABLE list_changes (
  list TEXT NOT NULL,
  owner_id INTEGER NOT NULL,
  serial INTEGER NOT NULL,
  PRIMARY KEY (list, owner_id)
) WITHOUT ROWID;

CREATE TRIGGER orders_listed_insert AFTER INSERT ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER orders_listed_update AFTER UPDATE ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER orders_listed_delete AFTER DELETE ON orders BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;

CREATE TRIGGER wallet_entries_listed_insert AFTER INSERT ON wallet_entries BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('wallet_entries', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER wallet_entries_listed_update AFTER UPDATE ON wallet_entries BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('wallet_entries', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('wallet_entries', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER wallet_entries_listed_delete AFTER DELETE ON wallet_entries BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('wallet_entries', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;

CREATE TRIGGER bonus_entries_listed_insert AFTER INSERT ON bonus_entries BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('bonus_entries', NEW.user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER bonus_entries_listed_update AFTER UPDATE ON bonus_entries BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('bonus_entries', OLD.user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('bonus_entries', NEW.user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER bonus_entries_listed_delete AFTER DELETE ON bonus_entries BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('bonus_entries', OLD.user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;

CREATE TRIGGER usual_addresses_listed_insert AFTER INSERT ON usual_addresses BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('usual_addresses', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER usual_addresses_listed_update AFTER UPDATE ON usual_addresses BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('usual_addresses', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('usual_addresses', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER usual_addresses_listed_delete AFTER DELETE ON usual_addresses BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('usual_addresses', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;

CREATE TRIGGER users_listed_insert AFTER INSERT ON users BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('users', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER users_listed_update AFTER UPDATE OF organisation_id ON users BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('users', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('users', NEW.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER users_listed_delete AFTER DELETE ON users BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('users', OLD.organisation_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;

CREATE TRIGGER invitations_listed_insert AFTER INSERT ON invitations BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('invitations', NEW.inviter_user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER invitations_listed_update AFTER UPDATE ON invitations BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('invitations', OLD.inviter_user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('invitations', NEW.inviter_user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;
CREATE TRIGGER invitations_listed_delete AFTER DELETE ON invitations BEGIN
  INSERT INTO list_changes(list, owner_id, serial) VALUES ('invitations', OLD.inviter_user_id, 1)
    ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1;
END;

-- Each list's order at the end of its index, so that a page's first row is sought directly.
DROP INDEX orders_terminal;
CREATE INDEX orders_terminal ON orders(organisation_id, terminal_id, created_at);
DROP INDEX usual_addresses_organisation;
CREATE INDEX usual_addresses_organisation ON usual_addresses(organisation_id, updated_at);
