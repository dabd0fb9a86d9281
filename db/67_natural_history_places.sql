-- Storage places of the natural-history collection: the kinds of place (which of them carry a
-- barcode label), the places themselves as a tree (a magazine holds its cabinets), and the
-- function hendelser.BeregnStedStiForSted that gives a place's path, the text the objects carry as
-- their place ("Magasin 2, skap 14"). The natural-history viewer prints the labels of every place
-- that carries a barcode ("Lag strekkoder for magasin"). Re-runnable.

CREATE TABLE IF NOT EXISTS nh.stedstype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  stedstype varchar(30) PRIMARY KEY,
  beskrivelse varchar(100) NOT NULL,
  kan_ha_strekkode integer NOT NULL DEFAULT 0 CHECK (kan_ha_strekkode IN (0, 1))
);
CREATE TABLE IF NOT EXISTS nh.sted (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  stedid integer PRIMARY KEY,
  stedstype varchar(30) NOT NULL REFERENCES nh.stedstype,
  navn varchar(100) NOT NULL,
  forelder_stedid integer REFERENCES nh.sted,
  CHECK (forelder_stedid IS DISTINCT FROM stedid)
);
CREATE INDEX IF NOT EXISTS sted_forelder_i ON nh.sted (forelder_stedid);

INSERT INTO nh.stedstype (stedstype, beskrivelse, kan_ha_strekkode) VALUES
  ('BYGNING', 'Bygning', 0), ('MAGASIN', 'Magasin', 1), ('SKAP', 'Skap', 1)
ON CONFLICT (stedstype) DO UPDATE SET beskrivelse = excluded.beskrivelse, kan_ha_strekkode = excluded.kan_ha_strekkode;

-- The building, its four magazines and the thirty cabinets of each, as the objects' places name
-- them; ids: magazine m is 1000 * m, its cabinet s is 1000 * m + s.
INSERT INTO nh.sted (stedid, stedstype, navn, forelder_stedid) VALUES (1, 'BYGNING', 'Naturhistorisk magasinbygg', NULL)
ON CONFLICT (stedid) DO NOTHING;
INSERT INTO nh.sted (stedid, stedstype, navn, forelder_stedid)
SELECT 1000 * m, 'MAGASIN', 'Magasin ' || m, 1 FROM generate_series(1, 4) m
ON CONFLICT (stedid) DO NOTHING;
INSERT INTO nh.sted (stedid, stedstype, navn, forelder_stedid)
SELECT 1000 * m + s, 'SKAP', 'skap ' || s, 1000 * m FROM generate_series(1, 4) m, generate_series(1, 30) s
ON CONFLICT (stedid) DO NOTHING;

-- A place's path from its magazine down, the names joined by ", " (the building, which carries no
-- barcode, is left out); null for a place that does not exist.
CREATE SCHEMA IF NOT EXISTS hendelser;
CREATE OR REPLACE FUNCTION hendelser.beregnstedstiforsted(i_stedid numeric) RETURNS varchar
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  WITH RECURSIVE sti AS (
    SELECT s.stedid, s.navn, s.stedstype, s.forelder_stedid, 1 AS niva
      FROM nh.sted s WHERE s.stedid = i_stedid
    UNION ALL
    SELECT f.stedid, f.navn, f.stedstype, f.forelder_stedid, sti.niva + 1
      FROM nh.sted f JOIN sti ON f.stedid = sti.forelder_stedid
     WHERE sti.niva < 50)
  SELECT string_agg(navn, ', ' ORDER BY niva DESC)::varchar FROM sti WHERE stedstype <> 'BYGNING'
$$;

GRANT USAGE ON SCHEMA hendelser TO "QIV_BRUKER";
GRANT EXECUTE ON FUNCTION hendelser.beregnstedstiforsted(numeric) TO "QIV_BRUKER";
GRANT SELECT ON nh.sted, nh.stedstype TO "QIV_BRUKER";
GRANT INSERT, UPDATE, DELETE ON nh.sted, nh.stedstype TO "QIV_ADMIN";

-- The natural-history demo user uploads the objects' photographs.
GRANT "QIVR_NH_OBJEKT_O_LES" TO "KOLVANE_NH";
