CREATE TABLE items (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(100) NOT NULL, qty INT NOT NULL DEFAULT 0, price DECIMAL(12,4));
CREATE TABLE moves (id INT PRIMARY KEY AUTO_INCREMENT, item_id INT NOT NULL, delta INT NOT NULL, note VARCHAR(200));
DELIMITER //
CREATE TRIGGER items_log AFTER UPDATE ON items FOR EACH ROW
BEGIN
  # every change of stock is logged; a '#' or "--" in text stays text
  IF NEW.qty <> OLD.qty THEN
    INSERT INTO moves (item_id, delta, note) VALUES (NEW.id, NEW.qty - OLD.qty, 'qty; # changed -- here */');
  END IF;
END //
CREATE PROCEDURE restock(IN item INT, IN amount INT)
BEGIN
  DECLARE current INT;
  SELECT qty INTO current FROM items WHERE id = item;
  UPDATE items SET qty = current + amount WHERE id = item; -- fires the trigger
  SELECT 'DELIMITER ;; is text here' AS note;
END //
CREATE FUNCTION stock_value() RETURNS DECIMAL(20,4) READS SQL DATA
BEGIN
  DECLARE total DECIMAL(20,4); # '#' ends no statement
  SELECT SUM(qty * price) INTO total FROM items;
  RETURN total;
END //
DELIMITER ;
INSERT INTO items (name, qty, price) VALUES ('bolt #8', 10, 0.1250), ('nut; hex', 5, 12345678.9012), ('DELIMITER $$', 0, NULL), ('back\\slash', 1, 1);
CALL restock(1, 5);
CALL restock(2, -2);
