-- A user with 10 000 saved lists in 500 directories, for benchmarks (not loaded by default).
-- Run as superuser on a database loaded from db/:  psql -v ON_ERROR_STOP=1 -d DB -f db/generate_lists.sql
-- (plain SQL: a program may also send the whole file as one statement).
-- The user KOLVANE_YTING (password kolvane, groups Alle tilsette and Fotoarkivet) gets a home
-- directory with 20 project directories of 24 folders each: 500 directories. The folder
-- "Tusen lister" holds 1 000 lists; the other 9 000 are spread evenly over the other 499. Every
-- list is a pick list of five photo cards. Rerunning makes the same tree again.

DO $$
DECLARE
  v_heim integer;
  v_stor integer;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'KOLVANE_YTING') THEN
    CREATE ROLE "KOLVANE_YTING" LOGIN PASSWORD 'kolvane';
  END IF;
  GRANT "QIV_BRUKER", "FOTO_BRUKER" TO "KOLVANE_YTING";

  DELETE FROM lister.liste WHERE usr = 'KOLVANE_YTING';
  DELETE FROM lister.katalog WHERE usr = 'KOLVANE_YTING';
  v_heim := lister.ny_brukar('KOLVANE_YTING', 'Ytingsmåling', ARRAY[2, 1]);

  WITH prosjekt AS (
    INSERT INTO lister.katalog (forelder_id, namn, usr, gruppe_id, modus)
    SELECT v_heim, 'Prosjekt ' || lpad(g::text, 2, '0'), 'KOLVANE_YTING', 2, 0 FROM generate_series(1, 20) g
    RETURNING katalog_id, namn
  )
  INSERT INTO lister.katalog (forelder_id, namn, usr, gruppe_id, modus)
  SELECT p.katalog_id,
         CASE WHEN p.namn = 'Prosjekt 01' AND m = 1 THEN 'Tusen lister' ELSE 'Mappe ' || lpad(m::text, 2, '0') END,
         'KOLVANE_YTING', 2, 0
    FROM prosjekt p, generate_series(1, 24) m;

  SELECT katalog_id INTO v_stor FROM lister.katalog WHERE usr = 'KOLVANE_YTING' AND namn = 'Tusen lister';
  INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, kommentar)
  SELECT v_stor, 'Liste ' || lpad(g::text, 4, '0'), 'KOLVANE_YTING', 2, 0, 101, 'Utval nr. ' || g
    FROM generate_series(1, 1000) g;

  WITH mappe AS (
    SELECT katalog_id, row_number() OVER (ORDER BY katalog_id) - 1 AS nr
      FROM lister.katalog
     WHERE usr = 'KOLVANE_YTING' AND katalog_id NOT IN (v_heim, v_stor)
  )
  INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, kommentar)
  SELECT m.katalog_id, 'Liste ' || lpad(g::text, 4, '0'), 'KOLVANE_YTING', 2, 0, 101, 'Utval nr. ' || g
    FROM generate_series(1001, 10000) g
    JOIN mappe m ON m.nr = g % (SELECT count(*) FROM mappe);

  INSERT INTO lister.listedata (liste_id, tabell_id, objekt_id)
  SELECT l.liste_id, 101, 1 + (l.liste_id * 7 + k * 613) % 3000
    FROM lister.liste l, generate_series(1, 5) k
   WHERE l.usr = 'KOLVANE_YTING'
  ON CONFLICT DO NOTHING;
END $$;

ANALYZE lister.katalog, lister.liste, lister.listedata;
