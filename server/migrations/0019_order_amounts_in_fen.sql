-- Order money in fen (hundredths of a yuan) from here on, as the wallet's already is: a charge
-- may carry cents. The whole-yuan amounts kept so far become the same figures in fen.

DROP TRIGGER orders_total_fee_insert;
DROP TRIGGER orders_total_fee_update;
DROP TRIGGER order_fees_amount_insert;
DROP TRIGGER order_fees_amount_update;
DROP TRIGGER orders_finished_points;

ALTER TABLE orders RENAME COLUMN total_fee TO total_fee_fen;
ALTER TABLE order_fees RENAME COLUMN amount TO amount_fen;
ALTER TABLE order_containers RENAME COLUMN unit_price TO unit_price_fen;
UPDATE orders SET total_fee_fen = total_fee_fen * 100;
UPDATE order_fees SET amount_fen = amount_fen * 100;
UPDATE order_containers SET unit_price_fen = unit_price_fen * 100;

-- New amounts stay within what the page shows to the fen (999,999,999,999,999 fen, the server's
-- own bound, the wallet's too); amounts converted above are whole yuan, which the page reads
-- exactly up to its old bound, and stay as they are.
CREATE TRIGGER orders_total_fee_insert BEFORE INSERT ON orders
WHEN NEW.total_fee_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'order total out of range'); END;
CREATE TRIGGER orders_total_fee_update BEFORE UPDATE OF total_fee_fen ON orders
WHEN NEW.total_fee_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'order total out of range'); END;
CREATE TRIGGER order_fees_amount_insert BEFORE INSERT ON order_fees
WHEN NEW.amount_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'order fee out of range'); END;
CREATE TRIGGER order_fees_amount_update BEFORE UPDATE OF amount_fen ON order_fees
WHEN NEW.amount_fen NOT BETWEEN 0 AND 999999999999999
BEGIN SELECT RAISE(ABORT, 'order fee out of range'); END;

-- Member points: one per whole yuan of the finished order's total fee, as before.
CREATE TRIGGER orders_finished_points AFTER INSERT ON order_status_history
WHEN NEW.status = 9
BEGIN
  INSERT INTO bonus_entries(user_id, bargain_no, business_type, content, amount, balance_after, created_at)
  SELECT o.user_id, o.order_no, 2, '拖车订单完成', o.total_fee_fen / 100,
         COALESCE((SELECT b.balance_after FROM bonus_entries b WHERE b.user_id = o.user_id
                   ORDER BY b.created_at DESC, b.id DESC LIMIT 1), 0) + o.total_fee_fen / 100,
         NEW.changed_at
  FROM orders o
  WHERE o.id = NEW.order_id AND o.total_fee_fen >= 100
    AND NOT EXISTS (SELECT 1 FROM bonus_entries b WHERE b.bargain_no = o.order_no AND b.business_type = 2);
END;
