-- What container terminals report about containers. Each event sets some fields of a
-- container's record at the terminal (named as the terminal query answers them); the record is
-- the events applied in the order they were recorded. The operator command
-- `terminal container add` records events; a terminal feed would write the same rows.
CREATE TABLE terminal_events (
  id INTEGER PRIMARY KEY,
  container_no TEXT NOT NULL,
  recorded_at INTEGER NOT NULL,
  fields TEXT NOT NULL CHECK (json_valid(fields) AND json_type(fields) = 'object')
);
CREATE INDEX terminal_events_container ON terminal_events(container_no, id);

-- A few containers to query from the start: an export box through its gate-in, release and
-- departure, an import box still in the yard, and an empty box whose terminal sent no VGM.
INSERT INTO terminal_events(container_no, recorded_at, fields) VALUES
  ('CSQU3054383', 1765760400, json_object(
    'dbid', 'SCT', 'LineId', 'COS', 'SzTpHt', '40HC96', 'IsoCode', '45G1', 'BookingEdo', 'COSU6182735460',
    'Category', '出口', 'Status', 'F', 'ReleaseStatus', '未放行', 'Location', '闸口', 'GrossWeight', '12680',
    'Vgm', '16480', 'Vgmtype', 'SM2', 'Avesselname', 'COSCO SHIPPING ARIES', 'Outboundvoy', '041W',
    'PolAlias', 'SHEKOU', 'PodAlias', 'ROTTERDAM', 'Destination', 'ROTTERDAM', 'SealNbr1', 'C8823146',
    'SealNbr2', 'H2031187', 'HazClass', '', 'Undg', '', 'TempRequired', '', 'Damaged', 'N', 'GroupId', 'G0315',
    'IMO', '9783497', 'OutBusinessVoy', '041W', 'DepVesselVoyage', 'COSCO SHIPPING ARIES/041W',
    'DepVesselPosition', '待装船', 'DepTruckNbr', '粤B·8K261')),
  ('CSQU3054383', 1765789200, json_object(
    'ReleaseStatus', '已放行', 'Location', 'Y-03-12-2', 'CIQ', '2025-12-15 16:20', 'CUS', '2025-12-15 17:05',
    'Voucher', '2025-12-15 17:10', 'CicStatus', '无需查验')),
  ('CSQU3054383', 1765850400, json_object(
    'Location', '船上', 'OutVesselVoyage', 'COSCO SHIPPING ARIES/041W', 'OutVesselPosition', '340682',
    'OutTruckNbr', '', 'OutTime', '2025-12-16 10:00')),
  ('MSKU1234565', 1765677600, json_object(
    'dbid', 'CCT', 'LineId', 'MSK', 'SzTpHt', '20GP86', 'IsoCode', '22G1', 'BookingEdo', '',
    'Category', '进口', 'Status', 'F', 'ReleaseStatus', '海关查验', 'Location', 'C-11-04-1', 'GrossWeight', '21350',
    'Vgm', '23570', 'Vgmtype', 'SM1', 'Avesselname', 'MAERSK EMDEN', 'PolAlias', 'HAMBURG', 'PodAlias', 'CHIWAN',
    'Destination', 'CHIWAN', 'SealNbr1', 'ML-DE4471093', 'Damaged', 'N', 'GroupId', 'G1207',
    'CicTime', '2025-12-14 09:30', 'CicStatus', '待查验', 'IMO', '9456771', 'InBusinessVoy', '549E')),
  ('TGHU8765436', 1765720800, json_object(
    'dbid', 'SCT', 'LineId', 'OOL', 'SzTpHt', '40GP86', 'IsoCode', '42G1', 'Category', '出口', 'Status', 'E',
    'ReleaseStatus', '已放行', 'Location', 'E-02-07-3', 'GrossWeight', '3750', 'Damaged', 'N'));
