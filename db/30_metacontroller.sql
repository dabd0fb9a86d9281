-- The meta controller's side of the database: the generic methods package METODER (merging
-- duplicate rows of a table into one) and the icons of the demo tables and tree node types.

CREATE SCHEMA IF NOT EXISTS metoder;
GRANT USAGE ON SCHEMA metoder TO PUBLIC;

-- References to objects of any table made by a table id and an object id (a saved list's members,
-- the objects a media group describes): the table and its two columns. merge_entities moves these
-- too; a script that adds such a table registers it here (a table not there yet is passed over).
-- A table the users do not write themselves names a mover (flytter): a function
-- (table id numeric, merged ids text[], kept id text) that moves the references the user may
-- change, and leaves the others as they are.
CREATE TABLE IF NOT EXISTS metoder.objektreferanse (
  tabell varchar(128) NOT NULL,
  tabell_id_felt varchar(128) NOT NULL,
  objekt_id_felt varchar(128) NOT NULL,
  flytter varchar(200),
  PRIMARY KEY (tabell, tabell_id_felt, objekt_id_felt)
);
GRANT SELECT ON metoder.objektreferanse TO PUBLIC;
INSERT INTO metoder.objektreferanse (tabell, tabell_id_felt, objekt_id_felt) VALUES
  ('qiv_felles.mediagruppe_eksterntobjekt', 'tabell_id_beskrivelse', 'rad_id_beskrivelse')
ON CONFLICT DO NOTHING;

-- Moves the references by table id and object id from the merged ids to the kept one; a
-- reference that would then be there twice goes. Runs with the caller's rights: a table is
-- rewritten only as far as the caller may write it himself, and a table with a mover only where
-- its mover lets him (the saved lists: only those he may change). The table id must be the one of
-- the table whose rows are merged, and the caller must be allowed to delete those rows.
CREATE OR REPLACE FUNCTION metoder.flytt_objektreferanser(i_table regclass, i_table_id numeric, i_ids text[],
                                                          i_to_id text) RETURNS void
LANGUAGE plpgsql SECURITY INVOKER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_name text;
  v_schema text;
  v_ref regclass;
  v_mover regprocedure;
  ref record;
  r record;
BEGIN
  SELECT lower(t.navn), lower(coalesce(t.skjema, '')) INTO v_name, v_schema
    FROM qiv_metadata.skjema__tabell t WHERE t.tabell_id = i_table_id;
  IF v_name IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Ukjent tabell: ' || coalesce(i_table_id::text, '(tom)'));
  END IF;
  IF v_name LIKE '%.%' THEN
    v_schema := split_part(v_name, '.', 1);
    v_name := regexp_replace(v_name, '^.*\.', '');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                  WHERE c.oid = i_table AND c.relname = v_name AND (v_schema = '' OR n.nspname = v_schema)) THEN
    PERFORM qiv_support.raise_application_error(-20001,
      format('Tabell-id %s hører ikke til tabellen %s', i_table_id, i_table));
  END IF;
  IF NOT has_table_privilege(i_table, 'DELETE') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: manglende rettigheter';
  END IF;
  FOR ref IN SELECT o.tabell, o.tabell_id_felt, o.objekt_id_felt, o.flytter FROM metoder.objektreferanse o
              ORDER BY o.tabell LOOP
    IF ref.flytter IS NOT NULL THEN
      v_mover := to_regprocedure(ref.flytter || '(numeric, text[], text)');
      CONTINUE WHEN v_mover IS NULL;
      EXECUTE format('SELECT %s($1, $2, $3)', v_mover::oid::regproc) USING i_table_id, i_ids, i_to_id;
      CONTINUE;
    END IF;
    v_ref := to_regclass(ref.tabell);
    CONTINUE WHEN v_ref IS NULL;
    FOR r IN EXECUTE format('SELECT ctid AS id FROM %s WHERE %I = $1 AND %I::text = ANY ($2)', v_ref,
                            ref.tabell_id_felt, ref.objekt_id_felt) USING i_table_id, i_ids LOOP
      BEGIN
        EXECUTE format('UPDATE %s SET %I = CAST($1 AS %s) WHERE ctid = $2', v_ref, ref.objekt_id_felt,
                       (SELECT format_type(a.atttypid, a.atttypmod) FROM pg_attribute a
                         WHERE a.attrelid = v_ref AND a.attname = ref.objekt_id_felt))
          USING i_to_id, r.id;
      EXCEPTION WHEN unique_violation THEN
        EXECUTE format('DELETE FROM %s WHERE ctid = $1', v_ref) USING r.id;
      END;
    END LOOP;
  END LOOP;
END $$;

-- Merges rows of a table into one: every row of another table that points at one of the merged
-- ids (by a foreign key, or by the table's id and the row's id) is moved to the kept id, and the merged rows are then deleted. A row
-- that would become a duplicate of one already pointing at the kept id is deleted instead, and
-- the kept row never comes to point at itself.
-- i_merge_ids: the ids, each followed by '#' ("5#7#9#"); the kept id itself is never deleted.
-- Runs with the caller's rights, in the caller's transaction; any failure leaves everything as it was.
CREATE OR REPLACE PROCEDURE metoder.merge_entities(i_schema_name text, i_table_id numeric, i_merge_ids text,
                                                   i_to_id text)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_name text;
  v_key text;
  v_table regclass;
  v_ids text[];
  v_found integer;
  v_up text;
  v_seen text[];
  fk record;
  r record;
BEGIN
  SELECT navn, primaer_nokkel_felt INTO v_name, v_key FROM qiv_metadata.skjema__tabell WHERE tabell_id = i_table_id;
  IF v_name IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Ukjent tabell: ' || coalesce(i_table_id::text, '(tom)'));
  END IF;
  IF coalesce(i_schema_name, '') = '' THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Skjemanavn mangler for tabellen ' || v_name);
  END IF;
  v_table := to_regclass(quote_ident(lower(i_schema_name)) || '.' || quote_ident(lower(regexp_replace(v_name, '^.*\.', ''))));
  IF v_table IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Fant ikke tabellen ' || i_schema_name || '.' || v_name);
  END IF;
  IF v_key IS NULL OR v_key LIKE '%,%' THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Tabellen ' || v_name || ' har ikke en enkel primærnøkkel');
  END IF;
  v_key := lower(v_key);
  IF coalesce(trim(i_to_id), '') = '' THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Mangler raden det skal slås sammen til');
  END IF;
  SELECT coalesce(array_agg(DISTINCT trim(x)), '{}') INTO v_ids
    FROM unnest(string_to_array(coalesce(i_merge_ids, ''), '#')) AS x
   WHERE trim(x) <> '' AND trim(x) <> trim(i_to_id);
  IF cardinality(v_ids) = 0 THEN
    RETURN;
  END IF;
  EXECUTE format('SELECT count(*) FROM %s WHERE %I::text = $1', v_table, v_key) INTO v_found USING trim(i_to_id);
  IF v_found = 0 THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Raden ' || i_to_id || ' finnes ikke i ' || v_name);
  END IF;

  -- Single-column foreign keys pointing at the table's key.
  FOR fk IN
    SELECT c.conrelid::regclass AS tab, a.attname AS col
      FROM pg_constraint c
      JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1]
      JOIN pg_attribute ta ON ta.attrelid = c.confrelid AND ta.attnum = c.confkey[1]
     WHERE c.contype = 'f' AND c.confrelid = v_table AND cardinality(c.conkey) = 1 AND ta.attname = v_key
  LOOP
    -- A reference of the table to itself (a place above a place): the kept row must not end up
    -- pointing at itself. When it points at a merged row it takes that row's own reference
    -- instead, or none when that too is merged away or is the kept row.
    IF fk.tab = v_table THEN
      EXECUTE format('UPDATE %1$s k SET %2$I = (SELECT m.%2$I FROM %1$s m WHERE m.%3$I = k.%2$I'
                     ' AND m.%2$I::text <> ALL ($1) AND m.%2$I::text <> $2)'
                     ' WHERE k.%3$I::text = $2 AND k.%2$I::text = ANY ($1)', v_table, fk.col, v_key)
        USING v_ids, trim(i_to_id);
    END IF;
    FOR r IN EXECUTE format('SELECT ctid AS id FROM %s WHERE %I::text = ANY ($1)', fk.tab, fk.col) USING v_ids LOOP
      BEGIN
        EXECUTE format('UPDATE %s SET %I = (SELECT %I FROM %s WHERE %I::text = $1) WHERE ctid = $2',
                       fk.tab, fk.col, v_key, v_table, v_key) USING trim(i_to_id), r.id;
      EXCEPTION WHEN unique_violation THEN
        EXECUTE format('DELETE FROM %s WHERE ctid = $1', fk.tab) USING r.id;
      END;
    END LOOP;
    -- The kept row must not come to lie below itself (a merged row was above it): refuse.
    IF fk.tab = v_table THEN
      v_seen := ARRAY[trim(i_to_id)];
      v_up := trim(i_to_id);
      LOOP
        EXECUTE format('SELECT %I::text FROM %s WHERE %I::text = $1', fk.col, v_table, v_key) INTO v_up USING v_up;
        EXIT WHEN v_up IS NULL;
        IF v_up = trim(i_to_id) THEN
          PERFORM qiv_support.raise_application_error(-20001, 'Kan ikke slå sammen: raden ' || trim(i_to_id) ||
                                                      ' i ' || v_name || ' ville da ligge under seg selv');
        END IF;
        EXIT WHEN v_up = ANY (v_seen);
        v_seen := v_seen || v_up;
      END LOOP;
    END IF;
  END LOOP;

  -- References by table id and object id.
  PERFORM metoder.flytt_objektreferanser(v_table, i_table_id, v_ids, trim(i_to_id));

  EXECUTE format('DELETE FROM %s WHERE %I::text = ANY ($1)', v_table, v_key) USING v_ids;
END $$;
GRANT EXECUTE ON PROCEDURE metoder.merge_entities(text, numeric, text, text) TO PUBLIC;
-- The mover runs with the caller's rights.
GRANT EXECUTE ON FUNCTION metoder.flytt_objektreferanser(regclass, numeric, text[], text) TO PUBLIC;

-- Table icons (16x16 and 32x32 pictures with transparency).
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAASElEQVQ4y2NgGPKAEUr/J1O/IAuMpZ22kiSdV2eFMzAwMDCwIAsys3MTpfnvz69wNhOlYTBqABUMoDghwQwQINOAD5T6gHIAAK/dCThb467KAAAAAElFTkSuQmCC', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAeElEQVRYw2NgGAWjYIABI5SWZWBgKKKjvX0MDAyPkQX6GRgY/tMR98MsZkF2hYiBP829/ubCRhQ+C7oCKdtUmln+7PBsDDEmmnuZABh1wKgDRh0w6oBRB4w6YMAdgFEdY6sy6eYA9MYCPR3QR2d76W3fKBgFgxgAAIoYKgKFWPK2AAAAAElFTkSuQmCC', 'base64')
 WHERE tabell_id = 101;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAABVklEQVQ4y81TvU4CQRgcblkPlruL/CScVlBRiVZo5xPQWPIGJCqFj2FCQUNi5RPQ2tFZXOdRmFBpRS5CsgkucGTdw0bIAYGcsfFLtviyM5P5vp0F/mUV83rNYmQIYLE8FiPDYl6vbWJjG33CTlPH47J8d3WMSslAKqFh4gdw+gLNzgB2mroelxcA/C0BO01dppNyq16AkSRbzsRM4bb9julc9TwuTwFAC9v2uNxJBgAjSdCqF+BxWV6Os0IGC3Svq0fspMj27ueAasiYFM+vn5dzubhfORhPVa5SMiIt+bxkYDxVOQAJLXyRWm93Vgi3zpj4QSSBEM5fCViMjJy+iCTg9AUsRkZrAlkz3mh2BhAztZcsZgrNzgBZM94AtnPwwnRyGiEHrsflGRB6RgAQfvCo01j14enDzpgUh6k4AIALha47xk37DTqN9X6S+LXT5m/+wp/rGw9MgmuOJ9vmAAAAAElFTkSuQmCC', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAACJ0lEQVRYw+2Xz2vTYBjHP2lZNnsIhciktcIYs6fuEHeV7TL05GV4lP0Hg7GBx8F2FPbj5M2LeC7oPzApeNWN9dSJDpwbyubhHWw0xb4e0mQvr8matglT8QuBJG/e7/PJ87wPeQP/dc0y+phjAhOAA5QBCxBAA9gB9gE3DdgSsAnIGMdm5/lEZAKrepCibcoHU3n5+L4tH07lZdE2w0BWO/Mj1a0Eo4bBeym5DVC0TZbmCkyO5Rgeyvz2cLPVZu/gnI3qMUenXhUMg69Scg/43ivAKPDNv1ibv8N0xYqdtlpdsPLyi3rrVhhEFIBpGHzy3/zV07uUbl6ZyVAdnrg8ebavZmIcbYFmI+auAI8GCQ5g5bLMOnmq736A1y0SeNsNoAS8Bi/tk2O5voKrEOOFEbZ3BcAM8AKvbQHIhMxZBm/B9VLzqzRdsSjaQRaX1TEdwAQWAZbmCokE96X4LaK0pg4w4Z8Mmnpdml8QRwdwwEt/WJ8PouGhjFoGJwqgDFBJ+O19Kb7lKAALwLqRjWnZmxTfYHXrAALg7OJnKgDi0jeyDRsAewfnqQDUL30bUQAfAI5OXZqtdqLBm6128IHy44QBfPRPks6C5hfE0QFcYAtgo3qcKIDit4XyQQpr9nXwylCri67GcVSrCzX96+pYWL+JDtjM9q5g1slj5fpvy8MTl4Xnn/3LNeCNOn7t+4E/dkcUQKS9J4yjVHfFvSiV/4K/6s/o39QvlYTlEBqP/DQAAAAASUVORK5CYII=', 'base64')
 WHERE tabell_id = 102;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAABVklEQVQ4y7WRMUvDQBiGn16bJtxZI00hFwIZpIogFVyquOjkVvAfOHRydXPzD+jq7OpSf4VrQRcHcRHp0qXaQjWm52IL2rS2gu9y3Me9Dw/fwX/GWrBWAfN1zh+7aDf1tjZ20W7OXXaKzjZgtk63DGC+7mMRkwDJe9KI9iOsgkW0H5G8J42ZAdKXtbgb63A3BCDcDYm7sZa+rP18m0mDZrKZ/vLBshXsBKNh66bF4/VjbBLjAIOJBipQdZMYy6/63+Z+1cckxlKBqk8zsIH+2uEapY3SmFr7ts395T2AA7yNGahAnYi8wKt4qYv1Kh4iL1CBOkkzWAQ6laMKbtmd9Dl0HjrcXdwBuMDLyEBqeSa1nFoGcMsuUkuklmcjA5ETevAxaG0eb6JCxW/pPfdonjcRORFkAZySc1WICivhXvhrGSC/mOf16RVgfbgDM1MzJUPA0l8BnwgxUdDiXis1AAAAAElFTkSuQmCC', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAB20lEQVRYw9WXQUsCQRiGnw1JFGTZYIVsE1YiNjxlByEosIuX8BZBQrfAn9Bf6JL3ukYH/4B37x2l8CZUhw75E7aDO7G77uo4ulovLPPNzjcz73zM+iD8c+0Cba9dgzR6gOu1K1cVcH1PdbVn1xgCrlkxXa8KQ0Cbd6ENRQN1XIoA9rk9fjPu11dhIAV0Aayaxaa+iVWzxFjXG0/UwKUIrDMr0IbHkzCQAZ4A7IZNKjs+bCqbwm7YIufJy0vEQEsE28fbgYFQvyW53ly31gC+Afav9skf5ScSvl6+GDwPRHcLGC2zArciMA/NyITQ+1skJFuBHeAdoHxTxnCM2MTR24j+Y190LeBjGRW4A0gb6ambAxiOQdpIB+YtasABmgDOtSPl1pfX9OYvYEDjAUAv6eSKOSkDuWIOvaQH5qsaqOJyArB3sSe1udBv/nh+LKimGdDQ6ACYFZNMXvq3BYBMPoNZMcVKHWIu/DQDk8CZUzKgijMwARwVyYAqzsAEcFQ1C1RRBiKBo6pZoIoyEAscVU0DVfhmzgSOquJAFa7ATOCoKg5U/gpIA0dVUaDyV0AaOKqKApWogAO8AhROC4ls7tdn71OEByJoE/yTsaqnLT7y+8SPHa117fuH9AOjgXmS1vofkgAAAABJRU5ErkJggg==', 'base64')
 WHERE tabell_id = 103;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAsElEQVQ4y2NgoBWQ4pFvZGBg+A/DUD5pmnNMWv63Oiz6n2PSgtMQRhxm/M8xaWFQEtCEC9z7cJ1hypkaBgYGBlYGBoY/MHEmXK6Q5JHDxedBFsdpwPMvj3DxvyCLM+MIA6a9D9bbqwrpMXCwcDE8/nSXYcqZGgYpHvmmz78+7qNpLPwnEgvANLCgm9DqsAivDdUH4lD4LNgUcbJwY9X8/c9XDDGcsUAsGAYGoAOSoxEAuMRIq2/9QzwAAAAASUVORK5CYII=', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABjklEQVRYw+2VTUsCQRjHf/mSiJdgocBKCCH2KHjWu+aho9CprxDox9CP4KWDRw+WdzuG4NEkD71KgYcOtliZHWJjXdyd2ZjFy/5hYGbn/8zzm53hGVizNv4ZFwWyQA5IAmOgC/SAT7+hi8DCpRX9TF6xJtO1zCKfKi10LWOHqMou6OUIisAFQD5VopAuEwvH/yZnc4POqEn3vm1+OgIuVQFEgQ8z+fHhqaOxNWxYITYR3ImQJEDW7BTSZVejbT6LQLIAOQBdyyz99lWKhePoWmYpTgVAEmA7sSdltviSqgDGAK/TRymzxfesCqALMJj0mc0NV+NsbjCY9M3hlSqAntnpjJquRtt8D4HCkgDfwDVwcvc2xPh652BLJxKKLu28fXturwM3kutLq4pcJayoTmyV0rfAqRLuA2cucSFgB9gFEsAUeAJe+D0uu2rAgxewumCXXlvdKVHEjSKfKnmBXinLpfQOALg+PCK1hg2hR7YO+KYAIAAIAAKAtQMIS7FMOfUNQPSQ+AlQU5zHcb0faCuReJGjEmkAAAAASUVORK5CYII=', 'base64')
 WHERE tabell_id = 104;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAsElEQVQ4y2NgoBVQ4OJoZGBg+A/DUD5pmtt0lP8vNdP+36ajjNMQRhxm/G/TUWbQ4uOGC1z79JWh6spdBgYGBlYGBoY/MHEmXK6Q5+LAxedBFsdpwMNvP3DxvyCLM+MIA6a1T1/b6/HzMHAxMzPc+fKdoerKXQYFLo6mD7//7KNpLPwnEgvANLCgm7DUTBuvDdGnrqLwWbAp4mbBGjQMX//8xRDDGQvEgmFgADogORoBobNHkJYR1GUAAAAASUVORK5CYII=', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABjklEQVRYw+2VT07CQByFP4toCKnpgkSoSuLSZcOaC2C4AC69gQkcA07AxgUXMHoAXBrCWjdEVIqJCxLExj8tLky1NLQzNW3Y8JJJpp038/vaad/AirXxz3lpoASUAR0wgS7QAz6Thq4A85BWSbJ43VvM0NR5tZCbG5rqh2jILhhlCyrAJUC1kKNWzJNJKb+Dlu3QGY65MF/cW8fAVVwAaeDDLX56qAca24ORF2ILwTehIKeS26kV86FG33gJgWQBygCGpi689mXKpBQMTV2YFweADrCf2ZYye3y6yCsLYAI8Wu9SZo9vFBdAF6A/mWLZTqjRsh36k6l7eR0XQM/tdIbjUKNvvIdAKUkAB7gBTu5e35h92RztZEkrf3+xZTuc35v+HLiVXF9aDeSSsB53Ya9iPQuCkvAAOAuZpwC7wB6QBWbAE/DMz3b51QQeooC1BE8ZtbWCCm2GUVQLuSjQS+X5KKMDAKEHj0jtgTCHpHMgMa0B1gBrgDXAygGEUSwTp4kBiA6SJAGaMdcJXO8bs9eRe2NkhWYAAAAASUVORK5CYII=', 'base64')
 WHERE tabell_id = 111;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAASklEQVQ4y2NgoDL4TyQWgGlgQTchICAArw0bNmxA4bNgU8TKyopV8+/fvzHEmCj186gBowZQxQB0QHJmYkQzQIAISxgYGBg+wBgAfM0bKjeWo7AAAAAASUVORK5CYII=', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAe0lEQVRYw+3Xuw3AIAwE0EvEGinpmY1BYDX3lBkkmQCcxEZI0Vmi4WM/dwZYHFtn/wCQHesUAOebBxXA5bhqr1AYKWKM5tZba8PzoCVIKX0uLiLqnd3cojEIIIAAAggggAACCCBgOUAdy5+M1tMA2qdiJqA41/HO96O4AQO6ImogzNnyAAAAAElFTkSuQmCC', 'base64')
 WHERE tabell_id = 112;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAR0lEQVQ4y2NgGPKAEUr/J1O/IAuMJdvYSJLOx/X1DAwMDAwsyIJMnJxEaf73/TtCD6VhMGoAFQygOCHBDBAg04APlPqAcgAAqqUJOJGLaKcAAAAASUVORK5CYII=', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAeElEQVRYw2NgGAWjYIABI5SWZWBgKKKjvX0MDAyPkQX6GRgY/tMR98MsZkF2BZ+NDc29/unIERQ+C7oCQT8/mln+ftMmDDEmmnuZABh1wKgDRh0w6oBRB4w6YMAdgFEdY6sy6eYA9MYCPR3QR2d76W3fKBgFgxgAAPYwKh6ZlIHlAAAAAElFTkSuQmCC', 'base64')
 WHERE tabell_id = 113;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAABPElEQVQ4y82TsUrDQBzGv57n5XqSgCFCpBBw69S66SDoI9jBJc9Q6IO4+hYdfAPJqJstDt2EglPKORymST0uDpraNLZEXPzDDcd9/9999+c74F+W67OQCxIDyIvFBYldn4Xr2sbantsufVBSdy6uDhC0BRgnWKQG00mCaBjDdulISX0KIK0AbJeOmEU6vX4LVpNUnGVzg9ubFywyM1ZSdwFgqXJ9FiqpNzYDgNUk6PVbUFJ3iufsFIe5ye/OLj1xeMS3zofuNrDnUDw/vZ3r9/x6eVWaGC9oi1pDDtoCaWI8ALzklXFSC7CiK3csUlMLsKJLv1GCzKaTpBZgOknABZmVAMKhg2gYI5tvd5HNDaJhDOHQAVDNwSOzSLdGDkZK6uMKAJ9JvFdSdzcmcZ+O1as+wVcSf6zf/IU/1wdeFYIDBcOszAAAAABJRU5ErkJggg==', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAACC0lEQVRYw+2XMWvbQBiGH8eRETVWBuOkoW7BJthbio3n1muHjt469CcYPHUppEsnkwz9AR2yBTpkyeohcxs8OkGGNiFtTQaLuhjL9DrYSi7KHZEdiaQlLwh0Ot33PvfdHXcH97plxeZokwDWgBJQACzAATrAAXAIjKKAzQKbgAjwbE7/D0UJYMNvYqUNUaykxNNnS6JYSQkrbahANqbttbpuCJaJ8RnBIwArbVCtZVjNmSwaV5uOXcFpd0hrp4dz5noOJwjKwM9ZAZaBH17hxeuH5NeTgdNmtwfsffwuf1pRQegAEsSwvZ6/evOEpYwR2NxTv+ey/f6rnIk8vgka17R9C7y8iTmAmYxTLKdo7/dhsloE0LouA1ngG8yedp18w/EYOPYKC4r/GzCZcGGYA+TXk1jp8yw25Do/QAKoA1RrmVDMPUnx6khL0w+w5r2s5sxQAXzxzn38ACWYpF+1zm+iRSMmD0NJB1CIoveKLBR0ABaA+WAhYMjZJMW1dAAOwPD3n0gApLiODqADcNodRgIgxe3oAL4AOGcuY1eEaj52xcUGNfVRARwpaMPu/SUfP8AI2AJo7fRCBZDibSFtSKrp3oTJMNjtQSjmdnsgp78p16l2Q2cK9vzo4BfFcgozGWde9Xsunz6ceMV3wK5cf+vngTt7IrqAiPhMGESRnopnUST3gn/qZvR/6i//Pt0sWuJqbAAAAABJRU5ErkJggg==', 'base64')
 WHERE tabell_id = 201;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAq0lEQVQ4y7XSMQ6CMBSA4d90tgObi0s3zsApSJz0EB6FQ2i4CKMbIzA7krAx1QE0DbbNq4lvIXnJ9xNa4J9jNGfArs/fcFVgkyMufpziEeXDw8StKqA4LLvjHvIM6o7SaPpxpvUGfPg9oYiS4FhESXEoslv3VoLdaZ5wbdZPMJq+7ijzbHmDFBvNRQGMM6004uJh4v45RElki7+uMRbx4eCk/ImiSDLeRmL4BT5edM8QOrjgAAAAAElFTkSuQmCC', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAA2klEQVRYw9XXzQmDMByH4V97dIGe7ELZxkWcJgvpqQv0qoc2EEXj/zNpAyKC8D6IxgT489EDGL/nJvElO6oi9vGqiE08Bh3iLohP6SIG4NF9ztmYOIibNp7G6w2EuLn/CWC2AhTjGgQFQIpLEVcAVlyCKAFEcS7iDKCKcxBHAJM4FbEHmMYpiBzgEr9CJIBrvIRIU/HgHQcOp+2h+RP4mXfAFUH9ClwQ3HnAFCGdCU0Q2n+BCmH1NxQhrNcDLITXioiE8F4TFhHSuHSY7gtMELXjZ4hmG1TV7ngFOfGmaTs+an8AAAAASUVORK5CYII=', 'base64')
 WHERE tabell_id = 205;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAASklEQVQ4y2NgoDL4TyQWgGlgQTfBIaEfrw0HFhSi8FmwKWJh48Kq+c+vbxhiTJT6edSAUQOoYgA6IDkzMaIZIECEJQwMDAwfYAwAhSUbKos2aegAAAAASUVORK5CYII=', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAfUlEQVRYw2NgGGDAiENcloGBoYiK9vQxMDA8JkVDPwMDw38q4n5cFrHgc4WcrjPFXn90eS9eeRZCBqhZhpFt+a3jqwiqYaLYixSCUQeMOmDUAaMOGHXAqANGHTDqgFEHjDpgwB1AsFlOTNOaZg4g1KmgpQP6qGwPtc0bRgAAgb8iJjHW4D4AAAAASUVORK5CYII=', 'base64')
 WHERE tabell_id = 301;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAq0lEQVQ4y2NgoBaQFeFsZGBg+E8MhqplYGBgYGCEaX785ntdVagqg4wIB16Lnrz5wdC2+jaDrAhn0+M33+sZoeL/q0JVGdSkuYly7a2nXxnaVt9mYGBgYGWCCRKyGRkgqeVhIloXDjBqwKAy4MmbH0RrQlL7hZmBgYFBVoSTaeuZl/ZasrwMnOzMDKws2B327edfhvsvv8OT8qdvf/bBJSnKTGhAgIAPPiBzAFmLQ2GcLVYyAAAAAElFTkSuQmCC', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABRklEQVRYw+2XsUrDUBSGv7Y2ZLCL4JA4dHLsIJ06BDeHuHXU59CH0PdwcOimg5tE6CDFoZODQwcTQXAplBgxdUhvCJcEUtNLBO8PIdwTcv7vnNzAuVCzGgXxNtAHHMCukN8HPGACfJV9yQWWCi63TAfOgAux6HU7WDvmr8sPPkKms3k2dA5cFgG4wA3A0cEuw4GFaTQrdD9RGMWMxgF3T+8idAzcygBtIBLmJ4d7lY1lXd2/ZiEMVntClNgXT4YDa+PmOXlTPwHgQPLNN9H2PJlGk163I5aODGADlTZcGWXyp7+2mnLXkAbQABpAA2gADfBnAHxIZjiVyuT3ZQAPYDqbE0axEvMwirMDqicDTERgNA6UAEh5U7/W6h4Dj8Dpy9uCxec3+/Y2W63GGhbFlV8/+PJU/CwWtZ8L8lTryUio1rPh/9IPEyWFKoOYmz8AAAAASUVORK5CYII=', 'base64')
 WHERE tabell_id = 303;
UPDATE qiv_metadata.skjema__tabell SET
  ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAWklEQVQ4y2NgGCzgPw4sQEgjC4xxfJoYioRl1iuibGZEcgE5QBDugl29IhiyvJxMOHXCXMiCrJiXi5GBGPD5G8LBTETpwANGDaCCARQnJJgBAmQa8IFSHzAAAGdIEl6o+tRTAAAAAElFTkSuQmCC', 'base64'),
  ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAuklEQVRYw2NgGAUDDBihtCwDA0MRCfr6GBgYHlPTIf0MDAz/ScD91LKYBZkT68ZFUMPiXd+o6XFUBzAwMDCUR/HiVNy57DNVLUd2ANxWIi2xZ6AsGjDS0DkG0tIApRjueBYkBxhqymPECFagKc/KwM3BSJRadICehmA2fmZgYGAwUWfDmwYoBdiil4lmthEJRh0w6oBRB4w6YNQBow4YcAdgNABo0ewi2gHUbnCS4oA+OttLb/tGwSAGAIPcQuX/kZUTAAAAAElFTkSuQmCC', 'base64')
 WHERE tabell_id = 304;

-- Pictures of the tree node types.
INSERT INTO qiv_metadata.qiv__image (name, format, image)
SELECT v.name, v.format, ROW(ROW(v.bytes, 'FILE', NULL, NULL, NULL, 1)::qiv_support.ordsource,
           v.size, v.size, length(v.bytes), 'PNGF', NULL, NULL, 'image/png')::qiv_support.ordimage
  FROM (VALUES
  ('Tre:Fylke', '16x16', 16, decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAArElEQVQ4y2NgoBbgEZVvZGBg+E8MhqplYGBgYGCEaf7y+mGdSXQTA4+oLF6Lvrx+zHBmaR0Dj6h805fXD+sZoeL/TaKbGARkNIhy7YcnNxjOLK1jYGBgYGVCeEGWKM1oanmYiNaFA4waMKgM+PL6MdGakNR+YWZgYGDgEZVnenBig72Qgi4DCzsnAxMLG1aNf35+Zfj04h48Kf/69nEfXJKizIQGBAj44AMyBwCcHUNXslcQjwAAAABJRU5ErkJggg==', 'base64')),
  ('Tre:Fylke', '32x32', 32, decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABRElEQVRYw+2Xv0rDUBSHPxMbCi5CtipCKYhbh7reyS2+QMHFl9CH0Jfo0KEvoJsgZNQOHf1TCoLZMjgUYjTVIbkhXFIITUIE7w9COCfkd757cwPnQMPaWpNvAQNAAJ0S/h7gAlPgq+hLDvBTw+UU2YEL4EoGdrfPjr238fKX/jv+YpZNXQLX6wAc4Abg4NihJ4aYVrvE7seKwoC5O+Ht8VamToE0kAAtIJTFD0/OSxdW9Xw3ykJYJGfCSBID+aQnhpUXz/FN60kAAfE3r2Lb82RabexuX4ZCBegApQ5cEWX801/b2MyqOmkADaABNIAG0AB/BsCDuIerUxl/TwVwAfzFjCgMaikehUG2QXVVgKlMzN1JLQCKb1rPTO4r4AE4+/Be+P5csrt/hGFuV7Ly1/ux2hU/yaDxuSBPjU5GUo3Ohv9Lv2ZchQSqBpXEAAAAAElFTkSuQmCC', 'base64')),
  ('Tre:Kommune', '16x16', 16, decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAt0lEQVQ4y2NgoCUQlOWLZmBg+A+lydPsUWHzn2RDkDWnrQrFawgzNs3vH39a4lFhwyBnJMnAwMDAwC/JyyCqLMRwZdvtIEFZvjs/Pv28jNUAbJphAJchzMRoxmcIM7GacRnCCBX/T4xmZPDo3HOGHR1HGGAuuHNl2+0gUWUhBn5JXqI1C8ryxTAzMDAw/Pj08zKxhiBrfv/401J4IBJjCLpmjGjEZwg2zTgBKSmRKENI1oxuCD7NAElIlhj7wZlBAAAAAElFTkSuQmCC', 'base64')),
  ('Tre:Kommune', '32x32', 32, decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAA+klEQVRYw9XXPQ6CMByH4R8aHYibsyZOXsHZtTfgBh7DEzhyA2/ASRzdcHYzrrrQpBIp7f+j1SYEISTvE8NHC/z5WAE4dfss8ZezJUX040kRH/GqNizEhBBv7UFVGyyWJarauNe0MYiCG7fjcX/ifGjc69cAblIAb5yDCAEExamIMUBUnILwAUjxWMQQgBWPQXwDiMRDEX2AaDwE4QJU4mMIC1CN+xDT7scRwE4zDgDzcobtfoNLc7Wniuz/wM/cA6qI0KdABRH7HhBFUN+EIgjut4CFkPoakhDS84EohNaMKAihPSf0Iqhx6hBdF4ggUseHENkWqKzV8Rs2a9Nd/AUy0QAAAABJRU5ErkJggg==', 'base64')),
  ('Tre:Mappe', '16x16', 16, decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAWklEQVQ4y2NgGCzgPw4sQEgjC4xxfJoYioRl1iuibGZEcgE5QBDugl29IhiyvJxMOHXCXMiCrJiXi5GBGPD5G8LBTETpwANGDaCCARQnJJgBAmQa8IFSHzAAAGdIEl6o+tRTAAAAAElFTkSuQmCC', 'base64')),
  ('Tre:Mappe', '32x32', 32, decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAAuklEQVRYw2NgGAUDDBihtCwDA0MRCfr6GBgYHlPTIf0MDAz/ScD91LKYBZkT68ZFUMPiXd+o6XFUBzAwMDCUR/HiVNy57DNVLUd2ANxWIi2xZ6AsGjDS0DkG0tIApRjueBYkBxhqymPECFagKc/KwM3BSJRadICehmA2fmZgYGAwUWfDmwYoBdiil4lmthEJRh0w6oBRB4w6YNQBow4YcAdgNABo0ewi2gHUbnCS4oA+OttLb/tGwSAGAIPcQuX/kZUTAAAAAElFTkSuQmCC', 'base64'))) AS v(name, format, size, bytes)
ON CONFLICT (name, format) DO UPDATE SET image = EXCLUDED.image;
