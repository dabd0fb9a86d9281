-- The photo list: quick entry over many photo cards and the import of photo lists from
-- spreadsheets. A card's photographer and recording date belong to its photographs (the media
-- group units linked to the card): the photographer is a person of a unit in the role
-- "Fotograf" (1), the date that of the units' recordings.
--   qiv_felles.fotoliste_les       what the list shows of a card besides its own columns
--   qiv_felles.fotoliste_skriv     what the list writes (caller's rights, no commit)
--   qiv_foto_felles.fotoliste_import.oppdaterfotokort   one row of an imported list
-- The photo schema of a card table is the schema of the table's name in the metadata
-- (FOTO_SOLGRAN.FOTOARK).

CREATE SCHEMA IF NOT EXISTS fotoliste_les;
CREATE SCHEMA IF NOT EXISTS fotoliste_skriv;
CREATE SCHEMA IF NOT EXISTS fotoliste_import;

-- The schema of a photo card table, checked to be one (ORA-20650 otherwise).
CREATE OR REPLACE FUNCTION fotoliste_skriv.fotoskjema(i_tabell_id numeric) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_navn text;
BEGIN
  SELECT lower(navn) INTO v_navn FROM qiv_metadata.skjema__tabell WHERE tabell_id = i_tabell_id;
  IF v_navn IS NULL OR v_navn !~ '^[a-z0-9_]+\.fotoark$' THEN
    PERFORM qiv_support.raise_application_error(-20650, 'Tabellen ' || coalesce(i_tabell_id::text, 'null') ||
                                                ' er ikke en fotokorttabell');
  END IF;
  RETURN split_part(v_navn, '.', 1);
END $$;

-- The media group units of a card.
CREATE OR REPLACE FUNCTION fotoliste_les.enheter(i_tabell_id numeric, i_fotoark_id numeric) RETURNS SETOF integer
LANGUAGE sql STABLE AS $$
  SELECT mediagruppe_enhets_id FROM qiv_felles.mediagruppe_eksterntobjekt
   WHERE tabell_id_beskrivelse = i_tabell_id AND rad_id_beskrivelse = i_fotoark_id
$$;

CREATE OR REPLACE FUNCTION fotoliste_les.har_fotografier(i_tabell_id numeric, i_fotoark_id numeric) RETURNS varchar
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM fotoliste_les.enheter(i_tabell_id, i_fotoark_id)) THEN '1' ELSE '0' END
$$;

-- The photographer of the card's photographs (the first one named), null when none is named.
CREATE OR REPLACE FUNCTION fotoliste_les.fotograf_id(i_tabell_id numeric, i_fotoark_id numeric) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT p.person_id FROM qiv_felles.mediagruppe_person p
   WHERE p.mediagruppe_enhets_id IN (SELECT fotoliste_les.enheter(i_tabell_id, i_fotoark_id)) AND p.personrolle_id = 1
   ORDER BY p.mediagruppe_enhets_id, p.sortering NULLS LAST, p.rowid LIMIT 1
$$;

-- The earliest recording date of the card's photographs, null when none is dated.
CREATE OR REPLACE FUNCTION fotoliste_les.fotograferingsdato(i_tabell_id numeric, i_fotoark_id numeric)
RETURNS timestamp(0)
LANGUAGE sql STABLE AS $$
  SELECT min(o.opptaksdato) FROM qiv_felles.media_objekt m JOIN qiv_felles.opptak o ON o.opptaks_id = m.opptaks_id
   WHERE m.mediagruppe_enhets_id IN (SELECT fotoliste_les.enheter(i_tabell_id, i_fotoark_id))
$$;

-- The six texts of the list on the card.
CREATE OR REPLACE PROCEDURE fotoliste_skriv.fotokort_update(i_tabell_id numeric, i_fotokort_id numeric,
    i_filnavn varchar, i_motivbeskrivelse varchar, i_strukturnr varchar, i_retning_sett_mot varchar, i_rute varchar,
    i_lokalitetsid varchar)
LANGUAGE plpgsql AS $$
DECLARE
  n integer;
BEGIN
  EXECUTE format('UPDATE %I.fotoark SET filnavn = $2, motivbeskrivelse = $3, strukturnr = $4, retning_sett_mot = $5, '
                 'rute = $6, lokalitetsid = $7 WHERE fotoark_id = $1', fotoliste_skriv.fotoskjema(i_tabell_id))
    USING i_fotokort_id, i_filnavn, i_motivbeskrivelse, i_strukturnr, i_retning_sett_mot, i_rute, i_lokalitetsid;
  GET DIAGNOSTICS n = ROW_COUNT;
  IF n = 0 THEN
    PERFORM qiv_support.raise_application_error(-20651, 'Fant ikke fotokort ' || coalesce(i_fotokort_id::text, 'null'));
  END IF;
END $$;

-- A photographer and a recording date for the card's photographs that have none; a null
-- argument leaves that value as it is. Answers how many photographs and recordings got a value.
-- A date for a card whose photographs have no media object has nowhere to go: it is refused
-- (ORA-20653) rather than dropped.
CREATE OR REPLACE FUNCTION fotoliste_skriv.fyll_fotograf_og_dato(i_tabell_id numeric, i_fotokort_id numeric,
    i_fotograf_id numeric, i_opptaksdato timestamp) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_enhet integer;
  v_objekt record;
  v_opptak integer;
  v_objekter integer := 0;
  v_endret integer := 0;
BEGIN
  IF i_fotograf_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM qiv_felles.person WHERE person_id = i_fotograf_id) THEN
    PERFORM qiv_support.raise_application_error(-20652, 'Ukjent fotograf: ' || i_fotograf_id);
  END IF;
  FOR v_enhet IN SELECT fotoliste_les.enheter(i_tabell_id, i_fotokort_id) LOOP
    IF i_fotograf_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_person
                                                  WHERE mediagruppe_enhets_id = v_enhet AND personrolle_id = 1) THEN
      INSERT INTO qiv_felles.mediagruppe_person (mediagruppe_enhets_id, person_id, personrolle_id, dato, sortering)
      VALUES (v_enhet, i_fotograf_id, 1, i_opptaksdato,
              (SELECT count(*) + 1 FROM qiv_felles.mediagruppe_person WHERE mediagruppe_enhets_id = v_enhet));
      v_endret := v_endret + 1;
    END IF;
    IF i_opptaksdato IS NOT NULL THEN
      FOR v_objekt IN SELECT m.media_objekt_id, m.opptaks_id, o.opptaksdato FROM qiv_felles.media_objekt m
                        LEFT JOIN qiv_felles.opptak o ON o.opptaks_id = m.opptaks_id
                       WHERE m.mediagruppe_enhets_id = v_enhet LOOP
        v_objekter := v_objekter + 1;
        IF v_objekt.opptaks_id IS NULL THEN
          v_opptak := pg_catalog.nextval('qiv_felles.opptak_seq');
          INSERT INTO qiv_felles.opptak (opptaks_id, opptaksdato) VALUES (v_opptak, i_opptaksdato);
          UPDATE qiv_felles.media_objekt SET opptaks_id = v_opptak WHERE media_objekt_id = v_objekt.media_objekt_id;
          v_endret := v_endret + 1;
        ELSIF v_objekt.opptaksdato IS NULL THEN
          UPDATE qiv_felles.opptak SET opptaksdato = i_opptaksdato WHERE opptaks_id = v_objekt.opptaks_id;
          v_endret := v_endret + 1;
        END IF;
      END LOOP;
    END IF;
  END LOOP;
  IF i_opptaksdato IS NOT NULL AND v_objekter = 0 THEN
    PERFORM qiv_support.raise_application_error(-20653, 'Fotografiene på fotokortet har ingen mediaobjekter, så '
                                                'opptaksdatoen kan ikke lagres');
  END IF;
  RETURN v_endret;
END $$;

CREATE OR REPLACE PROCEDURE fotoliste_skriv.maybe_update_fotograf_og_dato(i_tabell_id numeric, i_fotokort_id numeric,
    i_fotograf_id numeric, i_opptaksdato timestamp)
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM fotoliste_skriv.fyll_fotograf_og_dato(i_tabell_id, i_fotokort_id, i_fotograf_id, i_opptaksdato);
END $$;

-- Who holds a card's row, as the import names him: the user of the session whose transaction
-- holds it (the caller himself, in another window, too). The row names the transaction that took
-- it, which may be a savepoint's inside a session's transaction: the session is then the one whose
-- transaction began last before it. Null when no session is found.
CREATE OR REPLACE FUNCTION fotoliste_import.holder_av_kort(i_skjema text, i_fotoark_id numeric) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_xmax xid;
  v_bruker text;
BEGIN
  EXECUTE format('SELECT xmax FROM %I.fotoark WHERE fotoark_id = $1', i_skjema) INTO v_xmax USING i_fotoark_id;
  IF v_xmax IS NULL OR v_xmax::text = '0' THEN
    RETURN NULL;
  END IF;
  SELECT a.usename INTO v_bruker FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid
   WHERE l.locktype = 'transactionid' AND l.mode = 'ExclusiveLock' AND l.granted
     AND l.pid <> pg_catalog.pg_backend_pid() AND pg_catalog.age(l.transactionid) >= pg_catalog.age(v_xmax)
   ORDER BY pg_catalog.age(l.transactionid) LIMIT 1;
  RETURN v_bruker;
END $$;

-- Refuses a row of the import whose card another session holds (ORA-20656, naming the card and
-- who holds it): the import never waits for it.
CREATE OR REPLACE FUNCTION fotoliste_import.kort_i_bruk(i_skjema text, i_fotoark_id numeric) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_bruker text := fotoliste_import.holder_av_kort(i_skjema, i_fotoark_id);
BEGIN
  PERFORM qiv_support.raise_application_error(-20656, 'Fotokort ' || i_fotoark_id || CASE
    WHEN v_bruker IS NULL THEN ' er i bruk i en annen sesjon'
    WHEN v_bruker = session_user THEN ' er i bruk i et annet av vinduene dine'
    ELSE ' er i bruk av ' || v_bruker END || ', og ble ikke endret');
END $$;

-- What the import does with one field: 'N' nothing (no value given, or the card holds it already),
-- 'S' store it, 'K' keep the card's own value, as the card changed since the list was exported.
-- Without what the list held when it was exported (i_eksportert false) every given value is
-- stored.
CREATE OR REPLACE FUNCTION fotoliste_import.felt(i_ny text, i_eksportert boolean, i_eks text, i_kort text)
RETURNS char
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN i_ny IS NULL OR i_ny IS NOT DISTINCT FROM i_kort THEN 'N'
              WHEN NOT i_eksportert OR i_eks IS NOT DISTINCT FROM i_kort THEN 'S'
              ELSE 'K' END
$$;

-- One row of an imported photo list: the card with that file name gets the values given (a null
-- leaves a field as it is). A value as the photo list shows it for the card (its texts, the name of
-- its photographer, its recording date) is no change: a list written back as it was exported
-- changes nothing, so a date the list shows for one photograph is never copied to the others.
-- 0: updated; 1: updated, but the card already had other values in some of the same fields;
-- 2: no card has this file name; 3: nothing to change, the card held every value given already;
-- 4: nothing changed, as the card's photographs have another photographer or date, which are
-- kept; 5: updated, but values of the card that changed since the list was exported were kept;
-- 6: nothing changed, as the card's values changed since the list was exported and were kept.
-- A name of several cards: ORA-20001; a photographer or date for a card without photographs:
-- ORA-20002; a date for photographs without media objects: ORA-20653; a card another session
-- holds: ORA-20656.
-- With i_eksportert 1 the i_eks_ arguments are what the list held for the card when it was
-- exported: a value changes the card only where it differs from that, and a value of the card
-- that changed since then is kept (5, 6). The hint of other values (1, 4) is given only without
-- them: with them the user changed a value he saw.
-- A row that changes nothing writes nothing and takes no lock; one that does takes the card's row
-- without waiting (ORA-20656 when another session holds it), and the rows of its photographs
-- waiting at most a moment.
-- The photographer is found by name among the persons of the museum, and made when not there.
DROP FUNCTION IF EXISTS fotoliste_import.oppdaterfotokort(numeric, numeric, varchar, varchar, varchar, varchar,
    varchar, varchar, varchar, timestamp);
CREATE OR REPLACE FUNCTION fotoliste_import.oppdaterfotokort(i_museum_id numeric, i_tabell_id numeric,
    i_filnavn varchar, i_motivbeskrivelse varchar, i_strukturnr varchar, i_retning_sett_mot varchar, i_rute varchar,
    i_lokalitetsid varchar, i_fotografnavn varchar, i_opptaksdato timestamp, i_eksportert numeric DEFAULT 0,
    i_eks_motivbeskrivelse varchar DEFAULT NULL, i_eks_strukturnr varchar DEFAULT NULL,
    i_eks_retning_sett_mot varchar DEFAULT NULL, i_eks_rute varchar DEFAULT NULL,
    i_eks_lokalitetsid varchar DEFAULT NULL, i_eks_fotografnavn varchar DEFAULT NULL,
    i_eks_opptaksdato timestamp DEFAULT NULL) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
  v_skjema text := fotoliste_skriv.fotoskjema(i_tabell_id);
  v_eks boolean := coalesce(i_eksportert, 0) = 1;
  v_id integer[];
  k record;
  v_runde integer;
  v_felt char[];
  v_fotografnavn text := nullif(pg_catalog.btrim(i_fotografnavn), '');
  v_fotograf integer;
  v_gammel_fotograf integer;
  v_gammelt_navn text;
  v_gammel_dato timestamp(0);
  v_dato timestamp(0);
  f_fotograf char;
  f_dato char;
  v_overlapp boolean;
  v_endret boolean;
  v_beholdt boolean;
  v_skriver boolean;
  v_timeout text;
BEGIN
  IF i_filnavn IS NULL THEN
    RETURN 2;
  END IF;
  EXECUTE format('SELECT array_agg(fotoark_id) FROM %I.fotoark WHERE filnavn = $1', v_skjema) INTO v_id USING i_filnavn;
  IF v_id IS NULL THEN
    RETURN 2;
  ELSIF cardinality(v_id) > 1 THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Filnavnet ' || i_filnavn || ' finnes på ' ||
                                                cardinality(v_id) || ' fotokort');
  END IF;
  -- Photographer and date are kept on the card's photographs: a card without any has no place for
  -- them, so such a row is refused whole rather than counted as stored.
  IF (v_fotografnavn IS NOT NULL OR i_opptaksdato IS NOT NULL)
     AND fotoliste_les.har_fotografier(i_tabell_id, v_id[1]) = '0' THEN
    PERFORM qiv_support.raise_application_error(-20002, 'Fotokortet har ingen fotografier, så fotograf og '
                                                'opptaksdato kan ikke lagres');
  END IF;
  -- First as the card stands, without a lock; only a row with something to write takes the card,
  -- and then weighs it again as it is once taken.
  FOR v_runde IN 1..2 LOOP
    IF v_runde = 1 THEN
      EXECUTE format('SELECT motivbeskrivelse, strukturnr, retning_sett_mot, rute, lokalitetsid FROM %I.fotoark '
                     'WHERE fotoark_id = $1', v_skjema) INTO k USING v_id[1];
    ELSE
      BEGIN
        EXECUTE format('SELECT motivbeskrivelse, strukturnr, retning_sett_mot, rute, lokalitetsid FROM %I.fotoark '
                       'WHERE fotoark_id = $1 FOR UPDATE NOWAIT', v_skjema) INTO k USING v_id[1];
      EXCEPTION WHEN lock_not_available THEN
        PERFORM fotoliste_import.kort_i_bruk(v_skjema, v_id[1]);
      END;
    END IF;
    v_felt := ARRAY[fotoliste_import.felt(i_motivbeskrivelse, v_eks, i_eks_motivbeskrivelse, k.motivbeskrivelse),
                    fotoliste_import.felt(i_strukturnr, v_eks, i_eks_strukturnr, k.strukturnr),
                    fotoliste_import.felt(i_retning_sett_mot, v_eks, i_eks_retning_sett_mot, k.retning_sett_mot),
                    fotoliste_import.felt(i_rute, v_eks, i_eks_rute, k.rute),
                    fotoliste_import.felt(i_lokalitetsid, v_eks, i_eks_lokalitetsid, k.lokalitetsid)];
    -- The photographer by name, the date by its day, as the list shows them.
    v_gammel_fotograf := fotoliste_les.fotograf_id(i_tabell_id, v_id[1]);
    SELECT lower(pg_catalog.btrim(navn)) INTO v_gammelt_navn FROM qiv_felles.person WHERE person_id = v_gammel_fotograf;
    f_fotograf := fotoliste_import.felt(lower(v_fotografnavn), v_eks, lower(nullif(pg_catalog.btrim(i_eks_fotografnavn), '')),
                                        v_gammelt_navn);
    v_gammel_dato := fotoliste_les.fotograferingsdato(i_tabell_id, v_id[1]);
    f_dato := fotoliste_import.felt(i_opptaksdato::date::text, v_eks, i_eks_opptaksdato::date::text, v_gammel_dato::date::text);
    v_skriver := 'S' = ANY (v_felt) OR f_fotograf = 'S' OR f_dato = 'S';
    EXIT WHEN NOT v_skriver OR v_runde = 2;
  END LOOP;
  v_beholdt := 'K' = ANY (v_felt) OR f_fotograf = 'K' OR f_dato = 'K';
  IF NOT v_skriver THEN
    v_overlapp := NOT v_eks AND (f_fotograf = 'N' AND v_fotografnavn IS NOT NULL AND v_gammelt_navn IS NOT NULL
                                 AND v_gammelt_navn <> lower(v_fotografnavn));
    RETURN CASE WHEN v_beholdt THEN 6 WHEN v_overlapp THEN 4 ELSE 3 END;
  END IF;
  v_overlapp := NOT v_eks AND (
                   (v_felt[1] = 'S' AND k.motivbeskrivelse IS NOT NULL) OR (v_felt[2] = 'S' AND k.strukturnr IS NOT NULL)
                OR (v_felt[3] = 'S' AND k.retning_sett_mot IS NOT NULL) OR (v_felt[4] = 'S' AND k.rute IS NOT NULL)
                OR (v_felt[5] = 'S' AND k.lokalitetsid IS NOT NULL));
  v_endret := 'S' = ANY (v_felt);
  IF v_endret THEN
    EXECUTE format('UPDATE %I.fotoark SET motivbeskrivelse = CASE WHEN $7 = ''S'' THEN $2 ELSE motivbeskrivelse END, '
                   'strukturnr = CASE WHEN $8 = ''S'' THEN $3 ELSE strukturnr END, '
                   'retning_sett_mot = CASE WHEN $9 = ''S'' THEN $4 ELSE retning_sett_mot END, '
                   'rute = CASE WHEN $10 = ''S'' THEN $5 ELSE rute END, '
                   'lokalitetsid = CASE WHEN $11 = ''S'' THEN $6 ELSE lokalitetsid END WHERE fotoark_id = $1', v_skjema)
      USING v_id[1], i_motivbeskrivelse, i_strukturnr, i_retning_sett_mot, i_rute, i_lokalitetsid,
            v_felt[1]::text, v_felt[2]::text, v_felt[3]::text, v_felt[4]::text, v_felt[5]::text;
  END IF;
  IF f_fotograf = 'S' THEN
    SELECT person_id INTO v_fotograf FROM qiv_felles.person
     WHERE lower(navn) = lower(v_fotografnavn) AND museums_id IS NOT DISTINCT FROM i_museum_id
     ORDER BY person_id LIMIT 1;
    IF v_fotograf IS NULL THEN
      v_fotograf := pg_catalog.nextval('qiv_felles.person_seq');
      INSERT INTO qiv_felles.person (person_id, navn, museums_id) VALUES (v_fotograf, v_fotografnavn, i_museum_id);
    END IF;
    v_overlapp := v_overlapp OR (NOT v_eks AND v_gammel_fotograf IS NOT NULL);
  END IF;
  IF f_dato = 'S' THEN
    v_dato := i_opptaksdato;
    v_overlapp := v_overlapp OR (NOT v_eks AND v_gammel_dato IS NOT NULL);
  END IF;
  IF v_fotograf IS NOT NULL OR v_dato IS NOT NULL THEN
    -- The photographs' rows: another session holding one of them is waited for a moment only.
    v_timeout := pg_catalog.current_setting('lock_timeout');
    PERFORM pg_catalog.set_config('lock_timeout', '2s', true);
    BEGIN
      IF fotoliste_skriv.fyll_fotograf_og_dato(i_tabell_id, v_id[1], v_fotograf, v_dato) > 0 THEN
        v_endret := true;
      END IF;
    EXCEPTION WHEN lock_not_available THEN
      PERFORM pg_catalog.set_config('lock_timeout', v_timeout, true);
      PERFORM qiv_support.raise_application_error(-20656, 'Fotografiene på fotokort ' || v_id[1] ||
                                                  ' er i bruk i en annen sesjon, og ble ikke endret');
    END;
    PERFORM pg_catalog.set_config('lock_timeout', v_timeout, true);
  END IF;
  RETURN CASE WHEN v_endret AND v_beholdt THEN 5 WHEN v_endret AND v_overlapp THEN 1 WHEN v_endret THEN 0
              WHEN v_beholdt THEN 6 WHEN v_overlapp THEN 4 ELSE 3 END;
END $$;

GRANT USAGE ON SCHEMA fotoliste_les, fotoliste_skriv, fotoliste_import TO "QIV_BRUKER";
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA fotoliste_les, fotoliste_skriv, fotoliste_import TO "QIV_BRUKER";
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA fotoliste_skriv TO "QIV_BRUKER";
