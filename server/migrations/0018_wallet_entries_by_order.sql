-- The wallet entries of one order, which a cancellation sums to refund what was paid. Without
-- this index that sum read every entry of every company under the store's lock, so each
-- cancellation took longer than the one before and held up every request behind it.
CREATE INDEX wallet_entries_order ON wallet_entries(order_id);
