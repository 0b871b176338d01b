-- Stock with two triggers: one logs each change of a quantity (its CASE ... END inside the
-- body), one refuses empty names. sqlite3 loads it in the tests and writes the .dump they load.
CREATE TABLE stock (id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER NOT NULL);
CREATE TABLE moves (id INTEGER PRIMARY KEY AUTOINCREMENT, stock_id INTEGER, change INTEGER,
                    kind TEXT);
CREATE TABLE totals (name TEXT PRIMARY KEY, n INTEGER);
INSERT INTO totals VALUES ('moves', 0);
CREATE TRIGGER stock_moved AFTER UPDATE OF qty ON stock
BEGIN
  INSERT INTO moves (stock_id, change, kind) VALUES (new.id, new.qty - old.qty,
    CASE WHEN new.qty > old.qty THEN 'in; up' WHEN new.qty < old.qty THEN 'out' ELSE 'none' END);
  UPDATE totals SET n = n + 1 WHERE name = 'moves';
END;
CREATE TRIGGER stock_named BEFORE INSERT ON stock
BEGIN
  SELECT RAISE(ABORT, 'empty name; refused') WHERE new.name = '';
END;
INSERT INTO stock VALUES (1, 'bolt', 10), (2, 'nut -- m8', 5);
UPDATE stock SET qty = 15 WHERE id = 1;
UPDATE stock SET qty = 2 WHERE id = 2;
