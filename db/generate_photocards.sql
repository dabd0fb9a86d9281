-- Scales the demo photo cards to a million rows for benchmarks (not loaded by default).
-- Run as superuser on a database loaded from db/:  psql -v ON_ERROR_STOP=1 -d DB -f db/generate_photocards.sql
-- Cards from 3001 on are added in batches with their places, people groups and objects;
-- rerunning adds nothing when the table already has a million cards.

\timing on
DO $$
DECLARE
  maal constant integer := 1000000;
  batch constant integer := 100000;
  neste integer;
  n integer;
BEGIN
  SELECT coalesce(max(fotoark_id), 0) + 1 INTO neste FROM foto_solgran.fotoark;
  WHILE neste <= maal LOOP
    n := least(batch, maal - neste + 1);
    PERFORM foto_solgran.lag_demo_fotokort(n, neste);
    INSERT INTO foto_solgran.fotoark_sted (fotoark_id, sted_id)
      SELECT id, 1 + (id::bigint * 7919) % (SELECT count(*) FROM foto_solgran.sted)
        FROM generate_series(neste, neste + n - 1) id;
    INSERT INTO foto_solgran.fotoark_folkegruppe (fotoark_id, folkegruppe_id)
      SELECT id, CASE WHEN id % 40 = 0 THEN 2 WHEN id % 97 = 0 THEN 3 ELSE 1 END
        FROM generate_series(neste, neste + n - 1) id WHERE id % 4 = 0;
    INSERT INTO foto_solgran.gjenstand_paa_foto (fotoark_id, gjenstand_id)
      SELECT id, 1 + (id * 13) % 200 FROM generate_series(neste, neste + n - 1) id WHERE id % 5 = 0;
    RAISE NOTICE 'Fotokort % til % laget', neste, neste + n - 1;
    neste := neste + n;
  END LOOP;
  PERFORM setval('foto_solgran.fotoark_seq', greatest(maal, (SELECT max(fotoark_id) FROM foto_solgran.fotoark)) + 1, false);
END $$;
ANALYZE foto_solgran.fotoark, foto_solgran.fotoark_sted, foto_solgran.fotoark_folkegruppe, foto_solgran.gjenstand_paa_foto;
