-- The media storage: the stored files of the media server and the three packages the client
-- calls: qiv_felles.media_server (writes and registers), its read-only twin
-- qiv_felles.media_server_les and qiv_metadata.media_base (media metadata per table and the
-- auto-upload settings). The tables are in db/20_demo_app.sql (qiv_felles) and db/10_metadata.sql
-- (mb__*).
--
-- Files live in the database, in the directory QIV_MEDIA of the BFILE stand-in (db/01_support.sql):
-- media_server.get_dest_path hands out a name there ("QIV_MEDIA/t<table>/<number>"), write_to_file
-- writes the bytes under that name inside the caller's transaction, and the LOAD_* and SET_FILE_*
-- routines register the written file on a media file row, whose BFILE column then names it. Only
-- the user who was given a name may write it, once, and register it; the large objects belong to
-- the owner of the package, so nobody writes a stored file except through it.
--
-- An Oracle function with out parameters is a procedure here: its out parameters are INOUT
-- parameters, and a last INOUT parameter function_result carries the function's value.
--
-- Ids come in as numeric (Oracle's NUMBER) and are compared with the integer key columns as
-- integers: an integer column compared with a numeric value is read whole, index and all, which
-- on a collection of a million cards makes every registered file wait for it.

INSERT INTO qiv_support.directories (directory_name, path, lese_rolle) VALUES ('QIV_MEDIA', NULL, 'QIV_BRUKER')
ON CONFLICT (directory_name) DO UPDATE SET path = NULL, lese_rolle = excluded.lese_rolle;

-- A deleted media file takes its stored files along (the file and its stamp picture), unless
-- another media file or a media group still names them.
CREATE OR REPLACE FUNCTION qiv_felles.media_fil_slett_lagret() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  f qiv_support.bfile;
  o oid;
BEGIN
  FOREACH f IN ARRAY ARRAY[coalesce(OLD.bilde_bfile, OLD.annen_type, OLD.dokument), OLD.icon_representation_bfile] LOOP
    CONTINUE WHEN f IS NULL OR upper(f.directory_name) <> 'QIV_MEDIA'
      OR EXISTS (SELECT 1 FROM qiv_felles.media_fil m
                  WHERE coalesce(m.bilde_bfile, m.annen_type, m.dokument) = f OR m.icon_representation_bfile = f)
      OR EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_enhet g
                  WHERE g.frimerkebilde_bfile = f AND g.mediagruppe_enhets_id <> OLD.mediagruppe_enhets_id);
    DELETE FROM qiv_support.lagret_fil l
     WHERE l.directory_name = 'QIV_MEDIA' AND l.filename = f.filename
    RETURNING l.innhold INTO o;
    IF o IS NOT NULL THEN
      PERFORM pg_catalog.lo_unlink(o);
    END IF;
  END LOOP;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS media_fil_slett_lagret ON qiv_felles.media_fil;
CREATE TRIGGER media_fil_slett_lagret AFTER DELETE ON qiv_felles.media_fil
  FOR EACH ROW EXECUTE FUNCTION qiv_felles.media_fil_slett_lagret();

-- media_server ---------------------------------------------------------------------------------
CREATE SCHEMA IF NOT EXISTS media_server;
GRANT USAGE ON SCHEMA media_server TO PUBLIC;
CREATE SEQUENCE IF NOT EXISTS media_server.fil_seq START 1;
REVOKE ALL ON SEQUENCE media_server.fil_seq FROM PUBLIC;

-- The stored file a full name from get_dest_path names, as the BFILE of the media file.
CREATE OR REPLACE FUNCTION media_server.som_bfile(i_fullpath text) RETURNS qiv_support.bfile
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF i_fullpath IS NULL OR i_fullpath !~ '^QIV_MEDIA/[0-9a-z_]+/[0-9]+$' THEN
    PERFORM qiv_support.raise_application_error(-20601,
      'Ukjent filnavn på medieserveren: "' || coalesce(i_fullpath, '') || '". Bruk navnet som GET_DEST_PATH ga.');
  END IF;
  RETURN qiv_support.bfilename('QIV_MEDIA', substr(i_fullpath, length('QIV_MEDIA/') + 1));
END $$;

-- The server's name for a new file of the table: a name nobody has had before, handed to the
-- caller alone, to be written with write_to_file in the same transaction.
CREATE OR REPLACE FUNCTION media_server.get_dest_path(format_id numeric, tabell_id numeric) RETURNS varchar
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_navn text;
BEGIN
  IF NOT pg_catalog.pg_has_role(session_user, 'QIV_BRUKER', 'MEMBER') THEN
    PERFORM qiv_support.raise_application_error(-20600, 'Du har ikke rett til å legge filer på medieserveren.');
  END IF;
  -- names of the caller's that were never written, from other days, go
  DELETE FROM qiv_support.lagret_fil l
   WHERE l.eier = session_user AND l.innhold IS NULL AND l.opprettet < localtimestamp(0) - interval '1 day';
  v_navn := 't' || coalesce(tabell_id::integer::text, '0') || '/'
            || lpad(pg_catalog.nextval('media_server.fil_seq')::text, 10, '0');
  INSERT INTO qiv_support.lagret_fil (directory_name, filename, eier) VALUES ('QIV_MEDIA', v_navn, session_user);
  RETURN 'QIV_MEDIA/' || v_navn;
END $$;

-- The reserved, unwritten file of that name, locked; refused unless the caller was given it.
CREATE OR REPLACE FUNCTION media_server.reservert_fil(i_filename text) RETURNS qiv_support.lagret_fil
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  f qiv_support.bfile := media_server.som_bfile(i_filename);
  l qiv_support.lagret_fil;
BEGIN
  SELECT * INTO l FROM qiv_support.lagret_fil
   WHERE directory_name = f.directory_name AND filename = f.filename FOR UPDATE;
  IF l.filename IS NULL OR l.eier <> session_user THEN
    PERFORM qiv_support.raise_application_error(-20602,
      'Filnavnet ' || i_filename || ' er ikke gitt ut til deg av GET_DEST_PATH i denne transaksjonen.');
  ELSIF l.innhold IS NOT NULL THEN
    PERFORM qiv_support.raise_application_error(-20603, 'Filen ' || i_filename || ' er skrevet allerede.');
  END IF;
  RETURN l;
END $$;
REVOKE ALL ON FUNCTION media_server.reservert_fil(text) FROM PUBLIC;

-- Writes the bytes where get_dest_path said. The client sends a temporary BLOB (a value) or a
-- BLOB locator of its own (copied a piece at a time).
CREATE OR REPLACE PROCEDURE media_server.write_to_file(object bytea, filename varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l qiv_support.lagret_fil := media_server.reservert_fil(filename);
BEGIN
  UPDATE qiv_support.lagret_fil
     SET innhold = pg_catalog.lo_from_bytea(0, coalesce(object, ''::bytea)),
         bytes = coalesce(pg_catalog.length(object), 0)
   WHERE directory_name = l.directory_name AND lagret_fil.filename = l.filename;
END $$;

-- The BLOB variant. A temporary BLOB of the caller's (qiv_support.blob_temporary, a large object
-- of the owner's that the caller reaches only through the one descriptor made with it) becomes
-- the stored file as it is: that descriptor is closed first, so nothing writes the file from then
-- on; one the client closed itself is not looked for under its number, which may name another
-- descriptor of his by now. The bytes of any other BLOB of his (the locator of a row of his) are
-- copied a piece at a time into a new large object of the package's owner, which nobody else has
-- ever had a right to: a descriptor the caller opened on his BLOB before the call writes his BLOB
-- only, never the stored file, and the package reads no table to decide anything. That BLOB
-- stays as it was.
DROP FUNCTION IF EXISTS media_server.blob_i_rad(oid);
CREATE OR REPLACE PROCEDURE media_server.write_to_file(object qiv_support.blob, filename varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l qiv_support.lagret_fil := media_server.reservert_fil(filename);
  v_temp qiv_support.blob_midlertidig;
  v_ny oid;
  v_inn integer;
  v_ut integer;
  v_stykke bytea;
  v_bytes bigint := 0;
BEGIN
  SELECT * INTO v_temp FROM qiv_support.blob_midlertidig m
   WHERE m.blob = object::oid AND m.eier = session_user AND m.pid = pg_catalog.pg_backend_pid()
     AND m.xid = pg_catalog.pg_current_xact_id_if_assigned();
  IF v_temp.blob IS NOT NULL THEN
    v_inn := pg_catalog.lo_open(object::oid, 262144); -- INV_READ
    v_bytes := pg_catalog.lo_lseek64(v_inn, 0, 2);
    PERFORM pg_catalog.lo_close(v_inn);
    UPDATE qiv_support.lagret_fil SET innhold = object::oid, bytes = v_bytes
     WHERE directory_name = l.directory_name AND lagret_fil.filename = l.filename;
    DELETE FROM qiv_support.blob_midlertidig m WHERE m.blob = object::oid;
    -- last, since a descriptor's closing is not undone with a failing statement (nor with a
    -- savepoint rolled back to, which brings the registry's row back)
    IF qiv_support.blob_descriptor_reaches(v_temp.fd, object::oid) THEN
      PERFORM pg_catalog.lo_close(v_temp.fd);
    END IF;
    RETURN;
  END IF;
  v_ny := pg_catalog.lo_create(0);
  IF object IS NOT NULL THEN
    IF NOT qiv_support.blob_owned_by_caller(object::oid) THEN
      PERFORM qiv_support.blob_refuse(object::oid);
    END IF;
    v_inn := pg_catalog.lo_open(object::oid, 262144);  -- INV_READ
    v_ut := pg_catalog.lo_open(v_ny, 131072);          -- INV_WRITE
    LOOP
      v_stykke := pg_catalog.loread(v_inn, 1048576);
      EXIT WHEN pg_catalog.length(v_stykke) = 0;
      PERFORM pg_catalog.lowrite(v_ut, v_stykke);
      v_bytes := v_bytes + pg_catalog.length(v_stykke);
    END LOOP;
    PERFORM pg_catalog.lo_close(v_inn);
    PERFORM pg_catalog.lo_close(v_ut);
  END IF;
  UPDATE qiv_support.lagret_fil SET innhold = v_ny, bytes = v_bytes
   WHERE directory_name = l.directory_name AND lagret_fil.filename = l.filename;
END $$;

-- A file the caller has written and nobody has registered yet: its BFILE, size and first bytes.
CREATE OR REPLACE FUNCTION media_server.skrevet_fil(i_fullpath text, OUT fil qiv_support.bfile, OUT bytes bigint,
                                                    OUT hode bytea)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l qiv_support.lagret_fil;
BEGIN
  fil := media_server.som_bfile(i_fullpath);
  SELECT * INTO l FROM qiv_support.lagret_fil
   WHERE directory_name = fil.directory_name AND filename = fil.filename;
  IF l.innhold IS NULL OR l.eier <> session_user THEN
    PERFORM qiv_support.raise_application_error(-20604,
      'Finner ingen fil du har skrevet på ' || i_fullpath || '. Send filen med WRITE_TO_FILE først.');
  END IF;
  IF EXISTS (SELECT 1 FROM qiv_felles.media_fil m WHERE coalesce(m.bilde_bfile, m.annen_type, m.dokument) = fil) THEN
    PERFORM qiv_support.raise_application_error(-20605, 'Filen ' || i_fullpath || ' er registrert allerede.');
  END IF;
  bytes := l.bytes;
  hode := pg_catalog.lo_get(l.innhold, 0, 16);
END $$;
GRANT EXECUTE ON FUNCTION media_server.skrevet_fil(text) TO "QIV_BRUKER";

-- The name a client file had, without its folder (split on \, / and :).
CREATE OR REPLACE FUNCTION media_server.bart_filnavn(i_navn text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT substring(i_navn FROM '([^\\/:]*)$') $$;
CREATE OR REPLACE FUNCTION media_server.uten_ekstensjon(i_navn text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT regexp_replace(media_server.bart_filnavn(i_navn), '\.[^.]*$', '') $$;

-- The text of an XML value as it was written (xpath hands text and attributes back escaped).
CREATE OR REPLACE FUNCTION media_server.xml_tekst(i_verdi text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(replace(replace(replace(replace(i_verdi, '&lt;', '<'), '&gt;', '>'), '&quot;', '"'), '&apos;', ''''), '&amp;', '&')
$$;

-- The table of a table id in the metadata, with its primary key and sequence.
CREATE OR REPLACE FUNCTION media_server.tabell(i_tabell_id numeric) RETURNS qiv_metadata.skjema__tabell
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell;
BEGIN
  SELECT * INTO t FROM qiv_metadata.skjema__tabell WHERE tabell_id = i_tabell_id;
  IF t.tabell_id IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20606, 'Ukjent tabell-id: ' || coalesce(i_tabell_id::text, 'null'));
  END IF;
  IF t.primaer_nokkel_felt IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20606, 'Tabellen ' || t.navn || ' har ingen primærnøkkel.');
  END IF;
  RETURN t;
END $$;

CREATE OR REPLACE FUNCTION media_server.har_kolonne(i_tabell text, i_kolonne text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute
                  WHERE attrelid = lower(i_tabell)::regclass AND attname = lower(i_kolonne) AND NOT attisdropped)
$$;

-- A new row (card) of the table, filled from the initial-value XML: the fields of the layout's
-- root node that hold a value. The file name, without folder, goes to FILNAVN when the table has
-- one. Returns the new id.
CREATE OR REPLACE FUNCTION media_server.opprett_nytt_kort(v_tabell_id numeric, v_init_kort varchar, v_orig_filename varchar)
RETURNS numeric LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(v_tabell_id);
  v_id integer;
  v_kolonner text[] := ARRAY[]::text[];
  v_verdier text[] := ARRAY[]::text[];
  v_doc xml;
  v_rot text;
  felt record;
  v_type text;
  v_verdi text;
BEGIN
  IF t.sekvens IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20607, 'Tabellen ' || t.navn || ' har ingen sekvens for nye kort.');
  END IF;
  v_id := pg_catalog.nextval(lower(t.sekvens)::regclass);
  v_kolonner := v_kolonner || lower(t.primaer_nokkel_felt);
  v_verdier := v_verdier || pg_catalog.quote_literal(v_id);
  IF coalesce(pg_catalog.btrim(v_init_kort), '') <> '' THEN
    BEGIN
      v_doc := XMLPARSE(DOCUMENT v_init_kort);
    EXCEPTION WHEN OTHERS THEN
      PERFORM qiv_support.raise_application_error(-20608, 'Startverdiene for nytt kort er ikke gyldig XML: ' || SQLERRM);
    END;
    v_rot := (pg_catalog.xpath('//DataModel//Node[1]/@ID', v_doc))[1]::text;
    FOR felt IN
      SELECT f.navn, x.verdi
        FROM unnest(pg_catalog.xpath('//CustomSearchLayout//Field[@NodeID="' || coalesce(v_rot, '') || '"]', v_doc)) AS e(el)
        CROSS JOIN LATERAL (SELECT (pg_catalog.xpath('/*/@ID', e.el))[1]::text AS felt_id,
                                   (SELECT string_agg(x::text, '') FROM unnest(pg_catalog.xpath('/*/text()', e.el)) x) AS verdi) x
        JOIN qiv_metadata.skjema__felt f ON f.felt_id::text = x.felt_id AND f.tabell_id = t.tabell_id
       WHERE x.verdi IS NOT NULL AND lower(f.navn) <> lower(t.primaer_nokkel_felt)
    LOOP
      SELECT pg_catalog.format_type(a.atttypid, NULL) INTO v_type FROM pg_catalog.pg_attribute a
       WHERE a.attrelid = lower(t.navn)::regclass AND a.attname = lower(felt.navn) AND NOT a.attisdropped;
      CONTINUE WHEN v_type IS NULL;
      v_kolonner := v_kolonner || lower(felt.navn);
      felt.verdi := media_server.xml_tekst(felt.verdi);
      -- a Norwegian date is read as one
      IF v_type LIKE 'timestamp%' AND felt.verdi ~ '^\s*\d{1,2}\.\d{1,2}\.\d{4}\s*$' THEN
        v_verdi := pg_catalog.format('to_timestamp(%L, ''DD.MM.YYYY'')', pg_catalog.btrim(felt.verdi));
      ELSE
        v_verdi := pg_catalog.format('%L::%s', felt.verdi, v_type);
      END IF;
      BEGIN
        EXECUTE 'SELECT ' || v_verdi;
      EXCEPTION WHEN data_exception THEN
        PERFORM qiv_support.raise_application_error(-20619, 'Startverdien "' || felt.verdi || '" passer ikke i feltet '
                                                    || felt.navn || ' (' || v_type || ').');
      END;
      v_verdier := v_verdier || v_verdi;
    END LOOP;
  END IF;
  IF v_orig_filename IS NOT NULL AND media_server.har_kolonne(t.navn, 'filnavn') AND NOT 'filnavn' = ANY (v_kolonner) THEN
    v_kolonner := v_kolonner || 'filnavn'::text;
    v_verdier := v_verdier || pg_catalog.quote_literal(media_server.bart_filnavn(v_orig_filename));
  END IF;
  BEGIN
    EXECUTE pg_catalog.format('INSERT INTO %s (%s) VALUES (%s)', lower(t.navn)::regclass,
                              (SELECT string_agg(pg_catalog.quote_ident(k), ', ') FROM unnest(v_kolonner) k),
                              array_to_string(v_verdier, ', '));
  EXCEPTION WHEN integrity_constraint_violation OR data_exception THEN
    -- a value too long for its field, a missing obligatory one, a reference to nothing
    PERFORM qiv_support.raise_application_error(-20619, 'Nytt kort i ' || t.navn || ' kunne ikke lagres med disse startverdiene: '
                                                || SQLERRM);
  END;
  RETURN v_id;
END $$;

-- Links the media group to the object (table, row) with the relation; an existing link gets the
-- relation.
CREATE OR REPLACE PROCEDURE media_server.add_mediagruppe_til_eobjekt(v_tabell_id numeric, v_rad_id numeric,
                                                                     v_mediagruppe_enhets_id numeric, v_relasjon numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id::integer) THEN
    PERFORM qiv_support.raise_application_error(-20609, 'Fant ikke mediagruppe ' || coalesce(v_mediagruppe_enhets_id::text, 'null'));
  END IF;
  PERFORM media_server.tabell(v_tabell_id);
  INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse, relasjon_id)
  VALUES (v_mediagruppe_enhets_id, v_tabell_id, v_rad_id, v_relasjon)
  ON CONFLICT (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse) DO UPDATE SET relasjon_id = excluded.relasjon_id;
END $$;

-- The object's default picture, in its MEDIAGRUPPE_ENHETS_ID column where it has one.
CREATE OR REPLACE PROCEDURE media_server.set_def_mediagruppe_eobjekt(v_mediagruppe_enhets_id numeric, v_tabell_id numeric,
                                                                     rad_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(v_tabell_id);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_eksterntobjekt
                  WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id::integer
                    AND tabell_id_beskrivelse = v_tabell_id::integer AND rad_id_beskrivelse = rad_id::integer) THEN
    PERFORM qiv_support.raise_application_error(-20610, 'Mediagruppen ' || coalesce(v_mediagruppe_enhets_id::text, 'null')
                                                || ' er ikke knyttet til dette objektet.');
  END IF;
  IF media_server.har_kolonne(t.navn, 'mediagruppe_enhets_id') THEN
    EXECUTE pg_catalog.format('UPDATE %s SET mediagruppe_enhets_id = $1 WHERE %I = $2', lower(t.navn)::regclass,
                              lower(t.primaer_nokkel_felt))
      USING v_mediagruppe_enhets_id::integer, rad_id::integer;
    -- its stamp picture is its own group's (db/53_frimerkebilde.sql)
    PERFORM media_server.frimerkebilde_til_eobjekter(v_mediagruppe_enhets_id::integer);
  END IF;
END $$;

CREATE OR REPLACE PROCEDURE media_server.fjern_mediagruppe_fra_eobjekt(v_mediagruppe_enhets_id numeric, v_tabell_id numeric,
                                                                       rad_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(v_tabell_id);
BEGIN
  DELETE FROM qiv_felles.mediagruppe_eksterntobjekt
   WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id AND tabell_id_beskrivelse = v_tabell_id
     AND rad_id_beskrivelse = fjern_mediagruppe_fra_eobjekt.rad_id;
  IF media_server.har_kolonne(t.navn, 'mediagruppe_enhets_id') THEN
    EXECUTE pg_catalog.format('UPDATE %s SET mediagruppe_enhets_id = NULL%s WHERE %I = $2 AND mediagruppe_enhets_id = $1',
                              lower(t.navn)::regclass,
                              CASE WHEN media_server.har_kolonne(t.navn, 'frimerkebilde_bfile') THEN ', frimerkebilde_bfile = NULL' ELSE '' END,
                              lower(t.primaer_nokkel_felt))
      USING v_mediagruppe_enhets_id::integer, rad_id::integer;
  END IF;
END $$;

-- Deletes the media group with its files (their stored files too), objects and links.
CREATE OR REPLACE PROCEDURE media_server.slett_mediagruppe(v_mediagruppe_enhets_id numeric, v_tabell_id numeric,
                                                           rad_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l record;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id) THEN
    PERFORM qiv_support.raise_application_error(-20609, 'Fant ikke mediagruppe ' || coalesce(v_mediagruppe_enhets_id::text, 'null'));
  END IF;
  FOR l IN SELECT tabell_id_beskrivelse, rad_id_beskrivelse FROM qiv_felles.mediagruppe_eksterntobjekt
            WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id LOOP
    CALL media_server.fjern_mediagruppe_fra_eobjekt(v_mediagruppe_enhets_id, l.tabell_id_beskrivelse, l.rad_id_beskrivelse);
  END LOOP;
  UPDATE qiv_felles.mediagruppe_enhet SET fremvisnings_mediafil_id = NULL WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id;
  DELETE FROM qiv_felles.media_fil WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id;
  DELETE FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id;
END $$;

-- The media object and recording a process string describes (the IMAGE element, and the
-- analog photograph it may hold or be held by), made for the media group. Returns the media
-- object the registered file belongs to: the digital one (the default), or a digital copy of an
-- analog photograph given alone. Persons with roles go to the media group.
CREATE OR REPLACE FUNCTION media_server.les_prosess_string(i_mediagruppe integer, i_prosess text, i_dokument boolean)
RETURNS integer LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_doc xml;
  v_elementer xml[];
  e xml;
  v_type text;
  v_digital integer;
  v_analog integer;
  v_objekt integer;
  v_opptak integer;
  v_dato timestamp(0);
  v_tekst text;
  v_person integer;
  v_rolle integer;
  a text[];
BEGIN
  IF coalesce(pg_catalog.btrim(i_prosess), '') <> '' THEN
    BEGIN
      v_doc := XMLPARSE(DOCUMENT i_prosess);
    EXCEPTION WHEN OTHERS THEN
      PERFORM qiv_support.raise_application_error(-20611, 'Prosess-strengen er ikke gyldig XML: ' || SQLERRM);
    END;
    v_elementer := pg_catalog.xpath('/IMAGE | /IMAGE/IMAGE', v_doc);
    IF coalesce(array_length(v_elementer, 1), 0) = 0 THEN
      PERFORM qiv_support.raise_application_error(-20611, 'Prosess-strengen har ikke noe IMAGE-element.');
    END IF;
  END IF;
  FOREACH e IN ARRAY coalesce(v_elementer, ARRAY[NULL::xml]) LOOP
    a := ARRAY(SELECT coalesce(media_server.xml_tekst((pg_catalog.xpath('/*/@' || n, e))[1]::text), '')
                 FROM unnest(ARRAY['type', 'hardware', 'settings', 'software', 'filmopplysninger', 'samling', 'format',
                                   'fargebilde', 'positiv', 'reflekskopi', 'basemateriale', 'dato', 'person_id',
                                   'rolle_id', 'rec_process', 'er_digital_master']) WITH ORDINALITY AS t(n, i) ORDER BY i);
    v_type := lower(CASE WHEN e IS NULL THEN 'digital_foto' ELSE a[1] END);
    IF v_type NOT IN ('digital_foto', 'digital_kopi', 'analog_foto') THEN
      PERFORM qiv_support.raise_application_error(-20612, 'Ukjent type i prosess-strengen: "' || a[1] || '"');
    END IF;
    v_dato := NULL;
    IF a[12] <> '' THEN
      BEGIN
        v_dato := to_timestamp(a[12], 'DD.MM.YYYY');
      EXCEPTION WHEN OTHERS THEN
        PERFORM qiv_support.raise_application_error(-20613, 'Ugyldig dato i prosess-strengen: "' || a[12] || '"');
      END;
    END IF;
    v_opptak := pg_catalog.nextval('qiv_felles.opptak_seq');
    INSERT INTO qiv_felles.opptak (opptaks_id, opptaksdato, opptaksenhet, enhetsinnstillinger, programvare, rec_process)
    VALUES (v_opptak, v_dato, nullif(a[2], ''), nullif(a[3], ''),
            nullif(CASE WHEN v_type = 'analog_foto' THEN a[5] ELSE a[4] END, ''),
            CASE WHEN a[15] ~ '^\d{1,3}$' THEN a[15]::integer END);
    v_objekt := pg_catalog.nextval('qiv_felles.media_objekt_seq');
    INSERT INTO qiv_felles.media_objekt (media_objekt_id, mediagruppe_enhets_id, opptaks_id, mediatype, er_digital_master,
                                         samlings_id, format)
    VALUES (v_objekt, i_mediagruppe, v_opptak,
            CASE WHEN i_dokument AND v_type <> 'analog_foto' THEN 'Dokument' ELSE initcap(v_type) END,
            CASE WHEN a[16] = '1' OR (e IS NULL) THEN '1' ELSE '0' END, nullif(a[6], ''), nullif(a[7], ''));
    IF v_type = 'analog_foto' THEN
      v_analog := v_objekt;
      INSERT INTO qiv_felles.analog_foto (analog_foto_id, er_farge, er_positiv, er_reflekskopi, basemateriale, format,
                                          lab_opplysninger)
      VALUES (v_objekt, nullif(a[8], ''), nullif(a[9], ''), nullif(a[10], ''), nullif(a[11], ''), nullif(a[7], ''),
              nullif(a[5], ''));
    ELSE
      v_digital := v_objekt;
    END IF;
    IF a[13] <> '' AND a[13] <> '0' THEN
      IF a[13] !~ '^\d{1,9}$' OR NOT EXISTS (SELECT 1 FROM qiv_felles.person WHERE person_id = a[13]::integer) THEN
        PERFORM qiv_support.raise_application_error(-20614, 'Ukjent person i prosess-strengen: ' || a[13]);
      END IF;
      v_person := a[13]::integer;
      v_rolle := CASE WHEN a[14] ~ '^\d{1,9}$' AND a[14] <> '0' THEN a[14]::integer END;
      IF v_rolle IS NOT NULL AND NOT EXISTS (SELECT 1 FROM qiv_felles.personrolle WHERE personrolle_id = v_rolle) THEN
        PERFORM qiv_support.raise_application_error(-20614, 'Ukjent personrolle i prosess-strengen: ' || a[14]);
      END IF;
      INSERT INTO qiv_felles.mediagruppe_person (mediagruppe_enhets_id, person_id, personrolle_id, dato, sortering)
      VALUES (i_mediagruppe, v_person, v_rolle, v_dato,
              (SELECT count(*) + 1 FROM qiv_felles.mediagruppe_person WHERE mediagruppe_enhets_id = i_mediagruppe));
    END IF;
  END LOOP;
  IF v_digital IS NULL THEN
    -- an analog photograph alone: the file is its digital copy
    v_digital := pg_catalog.nextval('qiv_felles.media_objekt_seq');
    INSERT INTO qiv_felles.media_objekt (media_objekt_id, mediagruppe_enhets_id, opptaks_id, mediatype, er_digital_master)
    VALUES (v_digital, i_mediagruppe, NULL, 'Digital_Kopi', '1');
  END IF;
  UPDATE qiv_felles.media_objekt SET kilde_media_objekt_id = v_analog WHERE media_objekt_id = v_digital AND v_analog IS NOT NULL;
  RETURN v_digital;
END $$;

-- A media file for a written file: its kind (0 picture, 1 raw or other, 2 document) decides the
-- column that names it; the kind of content is read from its first bytes.
CREATE OR REPLACE FUNCTION media_server.ny_mediafil(i_fullpath text, i_mediagruppe integer, i_objekt integer, i_art integer,
                                                    i_prosess text, i_kilde integer)
RETURNS integer LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  w record;
  v_id integer := pg_catalog.nextval('qiv_felles.media_fil_seq');
  v_type text;
  v_format text;
BEGIN
  SELECT * INTO w FROM media_server.skrevet_fil(i_fullpath);
  SELECT t.typ, t.fmt INTO v_type, v_format FROM (VALUES
      ('\xffd8ff'::bytea, 'image/jpeg', 'JPEG'), ('\x49492a00'::bytea, 'image/tiff', 'TIFF'),
      ('\x4d4d002a'::bytea, 'image/tiff', 'TIFF'), ('\x25504446'::bytea, 'application/pdf', 'PDF'),
      ('\x89504e47'::bytea, 'image/png', 'PNG')) AS t(magi, typ, fmt)
   WHERE substring(w.hode FROM 1 FOR length(t.magi)) = t.magi;
  IF i_art = 1 THEN
    v_format := 'RAW';
    v_type := 'application/octet-stream';
  END IF;
  INSERT INTO qiv_felles.media_fil (mediafil_id, mediagruppe_enhets_id, media_objekt_id, format_id_annen_type,
                                    bilde_bfile, annen_type, dokument, innholdstype, innholdslengde, filformat,
                                    prosess_string, kilde_mediafil_id)
  VALUES (v_id, i_mediagruppe, i_objekt, i_art,
          CASE WHEN i_art = 0 THEN w.fil END, CASE WHEN i_art = 1 THEN w.fil END, CASE WHEN i_art = 2 THEN w.fil END,
          coalesce(v_type, 'application/octet-stream'), w.bytes, v_format, i_prosess, i_kilde);
  UPDATE qiv_felles.mediagruppe_enhet SET fremvisnings_mediafil_id = v_id
   WHERE mediagruppe_enhets_id = i_mediagruppe AND fremvisnings_mediafil_id IS NULL AND i_art <> 1;
  RETURN v_id;
END $$;

-- The media group of a card: the one linked to it, else a new one, linked with the relation
-- and set as the card's own where the table has a column for it.
CREATE OR REPLACE FUNCTION media_server.mediagruppe_for_kort(i_tabell_id numeric, i_kort_id numeric, i_relasjon numeric,
                                                             i_tittel text)
RETURNS integer LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(i_tabell_id);
  v_mg integer;
  v_finnes boolean;
  v_relasjon numeric;
  v_skrevet bigint;
BEGIN
  EXECUTE pg_catalog.format('SELECT true FROM %s WHERE %I = $1', lower(t.navn)::regclass, lower(t.primaer_nokkel_felt))
    INTO v_finnes USING i_kort_id::integer;
  IF v_finnes IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20615, 'Fant ikke kort ' || coalesce(i_kort_id::text, 'null') || ' i ' || t.navn);
  END IF;
  SELECT min(mediagruppe_enhets_id) INTO v_mg FROM qiv_felles.mediagruppe_eksterntobjekt
   WHERE tabell_id_beskrivelse = i_tabell_id::integer AND rad_id_beskrivelse = i_kort_id::integer;
  IF v_mg IS NULL THEN
    v_mg := pg_catalog.nextval('qiv_felles.mediagruppe_enhet_seq');
    INSERT INTO qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id, mediagruppe_uuid, tittel, museums_id)
    VALUES (v_mg, pg_catalog.gen_random_uuid()::text, i_tittel, nullif(t.person_univers, -1));
    v_relasjon := coalesce(i_relasjon, (SELECT relasjon_id FROM qiv_metadata.mb__objekt WHERE tabell_id = i_tabell_id));
    CALL media_server.add_mediagruppe_til_eobjekt(i_tabell_id, i_kort_id, v_mg, v_relasjon);
    IF media_server.har_kolonne(t.navn, 'mediagruppe_enhets_id') THEN
      -- a card somebody holds (an unsaved edit, a "select ... for update") takes its group when
      -- he lets go of it (db/53_frimerkebilde.sql): the registration never waits for him
      EXECUTE pg_catalog.format('UPDATE %1$s SET mediagruppe_enhets_id = $1 WHERE %2$I IN (SELECT %2$I FROM %1$s '
                                'WHERE %2$I = $2 AND mediagruppe_enhets_id IS NULL FOR UPDATE SKIP LOCKED)',
                                lower(t.navn)::regclass, lower(t.primaer_nokkel_felt))
        USING v_mg, i_kort_id::integer;
      GET DIAGNOSTICS v_skrevet = ROW_COUNT;
      IF v_skrevet = 0 THEN
        EXECUTE pg_catalog.format('SELECT mediagruppe_enhets_id IS NULL FROM %s WHERE %I = $1', lower(t.navn)::regclass,
                                  lower(t.primaer_nokkel_felt))
          INTO v_finnes USING i_kort_id::integer;
      END IF;
      IF v_skrevet = 0 AND v_finnes THEN
        PERFORM media_server.forste_mediagruppe_til_kort(i_tabell_id::integer, i_kort_id::integer, v_mg);
      END IF;
    END IF;
  END IF;
  RETURN v_mg;
END $$;

-- Registers a written file on an existing card (a picture or a document).
CREATE OR REPLACE FUNCTION media_server.last_til_kort(i_tmp text, i_tabell_id numeric, i_kort_id numeric, i_relasjon numeric,
                                                      i_prosess text, i_orig text, i_dokument boolean)
RETURNS integer LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_mg integer := media_server.mediagruppe_for_kort(i_tabell_id, i_kort_id, i_relasjon, media_server.bart_filnavn(i_orig));
  v_objekt integer := media_server.les_prosess_string(v_mg, i_prosess, i_dokument);
  v_fil integer := media_server.ny_mediafil(i_tmp, v_mg, v_objekt, CASE WHEN i_dokument THEN 2 ELSE 0 END, i_prosess, NULL);
BEGIN
  -- A file is named as it was on the client, without the client's folders: the same name
  -- whether the user chose the file or typed its path.
  UPDATE qiv_felles.media_fil SET opprinnelig_filnavn = media_server.bart_filnavn(i_orig),
         filnavn = media_server.bart_filnavn(i_orig)
   WHERE mediafil_id = v_fil;
  RETURN v_fil;
END $$;

CREATE OR REPLACE PROCEDURE media_server.load_image_til_mediakort(v_tmp_location varchar, v_mediakort_tabell_id numeric,
    v_mediakort_id numeric, v_relasjon_id numeric, v_prosess_string varchar, v_orig_filename varchar,
    INOUT v_mediafil_id numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_mediafil_id := media_server.last_til_kort(v_tmp_location, v_mediakort_tabell_id, v_mediakort_id, v_relasjon_id,
                                              v_prosess_string, v_orig_filename, false);
  function_result := v_mediafil_id;
END $$;

CREATE OR REPLACE PROCEDURE media_server.load_dok_til_mediakort(v_tmp_location varchar, v_mediakort_tabell_id numeric,
    v_mediakort_id numeric, v_relasjon_id numeric, v_prosess_string varchar, v_orig_filename varchar,
    INOUT v_mediafil_id numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_mediafil_id := media_server.last_til_kort(v_tmp_location, v_mediakort_tabell_id, v_mediakort_id, v_relasjon_id,
                                              v_prosess_string, v_orig_filename, true);
  function_result := v_mediafil_id;
END $$;

CREATE OR REPLACE PROCEDURE media_server.load_image_til_nytt_mediakort(v_tmp_location varchar, v_mediakort_tabell_id numeric,
    v_init_mediakort varchar, v_relasjon_id numeric, v_prosess_string varchar, v_orig_filename varchar,
    INOUT v_mediakort_id numeric, INOUT v_mediafil_id numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_mediakort_id := media_server.opprett_nytt_kort(v_mediakort_tabell_id, v_init_mediakort, v_orig_filename);
  CALL media_server.load_image_til_mediakort(v_tmp_location, v_mediakort_tabell_id, v_mediakort_id, v_relasjon_id,
                                           v_prosess_string, v_orig_filename, v_mediafil_id, function_result);
END $$;

CREATE OR REPLACE PROCEDURE media_server.load_dok_til_nytt_mediakort(v_tmp_location varchar, v_mediakort_tabell_id numeric,
    v_init_mediakort varchar, v_relasjon_id numeric, v_prosess_string varchar, v_orig_filename varchar,
    INOUT v_mediakort_id numeric, INOUT v_mediafil_id numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_mediakort_id := media_server.opprett_nytt_kort(v_mediakort_tabell_id, v_init_mediakort, v_orig_filename);
  CALL media_server.load_dok_til_mediakort(v_tmp_location, v_mediakort_tabell_id, v_mediakort_id, v_relasjon_id,
                                           v_prosess_string, v_orig_filename, v_mediafil_id, function_result);
END $$;

-- A new media card with the file, related to the collection object; the card's media group
-- becomes the object's default picture when it has none.
CREATE OR REPLACE FUNCTION media_server.last_til_samlingsobjekt(i_tmp text, i_mk_tabell numeric, i_so_tabell numeric,
    i_so_id numeric, i_init text, i_rel_mk numeric, i_rel_so numeric, i_prosess text, i_orig text, i_dokument boolean,
    OUT o_kort integer, OUT o_fil integer)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  so qiv_metadata.skjema__tabell := media_server.tabell(i_so_tabell);
  v_mg integer;
  v_def integer;
BEGIN
  o_kort := media_server.opprett_nytt_kort(i_mk_tabell, i_init, i_orig);
  o_fil := media_server.last_til_kort(i_tmp, i_mk_tabell, o_kort, i_rel_mk, i_prosess, i_orig, i_dokument);
  SELECT mediagruppe_enhets_id INTO v_mg FROM qiv_felles.media_fil WHERE mediafil_id = o_fil;
  CALL media_server.add_mediagruppe_til_eobjekt(i_so_tabell, i_so_id, v_mg, i_rel_so);
  IF media_server.har_kolonne(so.navn, 'mediagruppe_enhets_id') THEN
    EXECUTE pg_catalog.format('SELECT mediagruppe_enhets_id FROM %s WHERE %I = $1', lower(so.navn)::regclass,
                              lower(so.primaer_nokkel_felt)) INTO v_def USING i_so_id::integer;
    IF v_def IS NULL THEN
      CALL media_server.set_def_mediagruppe_eobjekt(v_mg, i_so_tabell, i_so_id);
    END IF;
  END IF;
END $$;

CREATE OR REPLACE PROCEDURE media_server.load_image_til_samlingsobjekt(v_tmp_location varchar, v_mediakort_tabell_id numeric,
    v_samlingsobjekt_tabell_id numeric, v_samlingsobjekt_id numeric, v_init_mediakort varchar,
    v_relasjon_mediakort_id numeric, v_relasjon_samlingsobjekt_id numeric, v_prosess_string varchar, v_orig_filename varchar,
    INOUT v_mediakort_id numeric, INOUT v_mediafil_id numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  SELECT o_kort, o_fil INTO v_mediakort_id, v_mediafil_id
    FROM media_server.last_til_samlingsobjekt(v_tmp_location, v_mediakort_tabell_id, v_samlingsobjekt_tabell_id,
           v_samlingsobjekt_id, v_init_mediakort, v_relasjon_mediakort_id, v_relasjon_samlingsobjekt_id, v_prosess_string,
           v_orig_filename, false);
  function_result := v_mediafil_id;
END $$;

CREATE OR REPLACE PROCEDURE media_server.load_dok_til_samlingsobjekt(v_tmp_location varchar, v_mediakort_tabell_id numeric,
    v_samlingsobjekt_tabell_id numeric, v_samlingsobjekt_id numeric, v_init_mediakort varchar,
    v_relasjon_mediakort_id numeric, v_relasjon_samlingsobjekt_id numeric, v_prosess_string varchar, v_orig_filename varchar,
    INOUT v_mediakort_id numeric, INOUT v_mediafil_id numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  SELECT o_kort, o_fil INTO v_mediakort_id, v_mediafil_id
    FROM media_server.last_til_samlingsobjekt(v_tmp_location, v_mediakort_tabell_id, v_samlingsobjekt_tabell_id,
           v_samlingsobjekt_id, v_init_mediakort, v_relasjon_mediakort_id, v_relasjon_samlingsobjekt_id, v_prosess_string,
           v_orig_filename, true);
  function_result := v_mediafil_id;
END $$;

CREATE OR REPLACE PROCEDURE media_server.sett_opprinnelig_filnavn(i_mediafil_id numeric, i_opprinnelig_filnavn varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  -- A file registered without a name (a raw file beside its developed file) takes this one as
  -- its file name too.
  UPDATE qiv_felles.media_fil SET opprinnelig_filnavn = media_server.bart_filnavn(i_opprinnelig_filnavn),
         filnavn = coalesce(filnavn, media_server.bart_filnavn(i_opprinnelig_filnavn))
   WHERE mediafil_id = i_mediafil_id::integer;
  IF NOT FOUND THEN
    PERFORM qiv_support.raise_application_error(-20616, 'Fant ikke mediafil ' || coalesce(i_mediafil_id::text, 'null'));
  END IF;
END $$;

-- A raw (source) file already written at FULLPATH, registered beside the developed media file
-- MEDIAOBJEKT_ID (in its media group, as the file it was developed from).
CREATE OR REPLACE FUNCTION media_server.set_file_as_mediasrc(fullpath varchar, mediaobjekt_id numeric, v_format_id numeric,
                                                             v_tabell_id numeric)
RETURNS numeric LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  m qiv_felles.media_fil;
  v_fil integer;
BEGIN
  SELECT * INTO m FROM qiv_felles.media_fil WHERE mediafil_id = mediaobjekt_id::integer;
  IF m.mediafil_id IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20616, 'Fant ikke mediafil ' || coalesce(mediaobjekt_id::text, 'null'));
  END IF;
  v_fil := media_server.ny_mediafil(fullpath, m.mediagruppe_enhets_id, m.media_objekt_id, 1, NULL, NULL);
  UPDATE qiv_felles.media_fil SET kilde_mediafil_id = v_fil WHERE mediafil_id = m.mediafil_id;
  RETURN v_fil;
END $$;

-- The same for a media group: the raw file joins the group as a media object of its own.
CREATE OR REPLACE FUNCTION media_server.set_file_as_mediasrc_mg(fullpath varchar, v_mediagruppe_id numeric,
                                                                v_format_id numeric, v_tabell_id numeric)
RETURNS numeric LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_objekt integer;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id = v_mediagruppe_id::integer) THEN
    PERFORM qiv_support.raise_application_error(-20609, 'Fant ikke mediagruppe ' || coalesce(v_mediagruppe_id::text, 'null'));
  END IF;
  v_objekt := pg_catalog.nextval('qiv_felles.media_objekt_seq');
  INSERT INTO qiv_felles.media_objekt (media_objekt_id, mediagruppe_enhets_id, mediatype, er_digital_master)
  VALUES (v_objekt, v_mediagruppe_id, 'Raw', '1');
  RETURN media_server.ny_mediafil(fullpath, v_mediagruppe_id::integer, v_objekt, 1, NULL, NULL);
END $$;

CREATE OR REPLACE FUNCTION media_server.mediakort_er_dokumentkort(i_mediakort_tabell_id numeric) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT er_dokumentkort = '1' FROM qiv_metadata.mb__objekt WHERE tabell_id = i_mediakort_tabell_id), false)
$$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA media_server FROM PUBLIC;
REVOKE ALL ON ALL PROCEDURES IN SCHEMA media_server FROM PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA media_server TO "QIV_BRUKER";
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA media_server TO "QIV_BRUKER";
REVOKE ALL ON FUNCTION media_server.reservert_fil(text) FROM "QIV_BRUKER";

-- media_server_les: the read-only twin. It reads with the caller's rights, and only reads: its
-- functions are stable (a write inside one fails), and its procedures only select from them.
CREATE SCHEMA IF NOT EXISTS media_server_les;
GRANT USAGE ON SCHEMA media_server_les TO PUBLIC;
GRANT EXECUTE ON FUNCTION media_server.bart_filnavn(text), media_server.uten_ekstensjon(text),
  media_server.tabell(numeric), media_server.har_kolonne(text, text) TO PUBLIC;

CREATE OR REPLACE FUNCTION media_server_les.bildeopplast_format_fremkalte() RETURNS varchar
LANGUAGE sql STABLE AS $$ SELECT 'tif,tiff,jpg,jpeg,png'::varchar $$;
CREATE OR REPLACE FUNCTION media_server_les.bildeopplast_format_raw() RETURNS varchar
LANGUAGE sql STABLE AS $$ SELECT 'cr2,nef,dng,arw,orf,raw'::varchar $$;

-- The cards of the table that hold a file of this name (the name without folder and extension,
-- letter case ignored): in the card's FILNAVN, or as the original name of a file of its media
-- groups. The first card's id, and how many match.
CREATE OR REPLACE FUNCTION media_server_les.eobjekter_med_filnavn(i_tabell_id numeric, i_filnavn text) RETURNS SETOF integer
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(i_tabell_id);
  v_navn text := lower(media_server.uten_ekstensjon(i_filnavn));
BEGIN
  IF coalesce(v_navn, '') = '' THEN
    RETURN;
  END IF;
  IF media_server.har_kolonne(t.navn, 'filnavn') THEN
    RETURN QUERY EXECUTE pg_catalog.format(
      'SELECT %I::integer FROM %s WHERE lower(media_server.uten_ekstensjon(filnavn)) = $1',
      lower(t.primaer_nokkel_felt), lower(t.navn)::regclass) USING v_navn;
  END IF;
  RETURN QUERY SELECT e.rad_id_beskrivelse FROM qiv_felles.mediagruppe_eksterntobjekt e
                 JOIN qiv_felles.media_fil f ON f.mediagruppe_enhets_id = e.mediagruppe_enhets_id
                WHERE e.tabell_id_beskrivelse = i_tabell_id::integer
                  AND lower(media_server.uten_ekstensjon(f.opprinnelig_filnavn)) = v_navn;
END $$;
-- The names it compares, indexed: a registration that looks a file up by its name reads the
-- cards of that name, not every card of a large collection.
CREATE INDEX IF NOT EXISTS fotoark_filnavn_bart_i
  ON foto_solgran.fotoark (lower(media_server.uten_ekstensjon(filnavn)));
CREATE INDEX IF NOT EXISTS dokumentkort_filnavn_bart_i
  ON foto_solgran.dokumentkort (lower(media_server.uten_ekstensjon(filnavn)));
CREATE INDEX IF NOT EXISTS media_fil_opprinnelig_bart_i
  ON qiv_felles.media_fil (lower(media_server.uten_ekstensjon(opprinnelig_filnavn)));

CREATE OR REPLACE PROCEDURE media_server_les.finn_eobjekt_med_filnavn(v_tabell_id numeric, v_filnavn varchar,
    INOUT v_antall numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  SELECT count(DISTINCT k), min(k) INTO v_antall, function_result
    FROM media_server_les.eobjekter_med_filnavn(v_tabell_id, v_filnavn) k;
END $$;

CREATE OR REPLACE FUNCTION media_server_les.mediagrupper_for_eobjekt(i_tabell_id numeric, i_rad_id numeric)
RETURNS SETOF integer LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT mediagruppe_enhets_id FROM qiv_felles.mediagruppe_eksterntobjekt
   WHERE tabell_id_beskrivelse = i_tabell_id::integer AND rad_id_beskrivelse = i_rad_id::integer
$$;

CREATE OR REPLACE PROCEDURE media_server_les.mediagruppe_for_eobjekt(i_tabell_id numeric, i_rad_id numeric,
    INOUT o_antall numeric, INOUT function_result numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  SELECT count(*), min(g) INTO o_antall, function_result FROM media_server_les.mediagrupper_for_eobjekt(i_tabell_id, i_rad_id) g;
END $$;

-- The media file's file name (as it was on the client); recursively, a raw file without a name
-- of its own takes the name of the developed file it stands beside.
CREATE OR REPLACE FUNCTION media_server_les.get_mediafil_filnavn(i_mediafil_id numeric, i_rekursivt boolean) RETURNS varchar
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_navn text;
  v_id integer := i_mediafil_id;
  v_steg integer := 0;
BEGIN
  LOOP
    SELECT coalesce(f.opprinnelig_filnavn, media_server.bart_filnavn(f.filnavn)) INTO v_navn
      FROM qiv_felles.media_fil f WHERE f.mediafil_id = v_id;
    EXIT WHEN v_navn IS NOT NULL OR NOT coalesce(i_rekursivt, false) OR v_steg > 20;
    SELECT f.mediafil_id INTO v_id FROM qiv_felles.media_fil f WHERE f.kilde_mediafil_id = v_id LIMIT 1;
    EXIT WHEN v_id IS NULL;
    v_steg := v_steg + 1;
  END LOOP;
  RETURN v_navn;
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA media_server_les TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA media_server_les TO PUBLIC;

-- media_base: media metadata per table and the auto-upload settings --------------------------
-- (the schema and get_personuniversformediakort are in db/10_metadata.sql)
CREATE OR REPLACE FUNCTION media_base.get_mediakort_relasjons_id(v_table_id numeric) RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT relasjon_id FROM qiv_metadata.mb__objekt WHERE tabell_id = v_table_id
$$;

-- The person universe (museum) of a media group: its own, else that of the first table it is
-- linked to; -1 when none.
CREATE OR REPLACE FUNCTION media_base.get_personuniversformgruppe(v_mediagruppe_enhets_id numeric) RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce(
    (SELECT museums_id FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id = v_mediagruppe_enhets_id),
    (SELECT t.person_univers FROM qiv_felles.mediagruppe_eksterntobjekt e
       JOIN qiv_metadata.skjema__tabell t ON t.tabell_id = e.tabell_id_beskrivelse
      WHERE e.mediagruppe_enhets_id = v_mediagruppe_enhets_id AND t.person_univers IS NOT NULL
      ORDER BY e.rowid LIMIT 1),
    -1)
$$;

CREATE OR REPLACE FUNCTION media_base.get_relasjontekst(v_rel_id numeric) RETURNS varchar
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT navn FROM qiv_felles.mediagruppe_relasjon WHERE id = v_rel_id
$$;

CREATE OR REPLACE FUNCTION media_base.get_tabelltekst(v_tabell_id numeric) RETURNS varchar
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce(display_navn, navn) FROM qiv_metadata.skjema__tabell WHERE tabell_id = v_tabell_id
$$;

DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'media_base' AND t.typname = 'autoopplasting_oppsett_t') THEN
    CREATE TYPE media_base.autoopplasting_oppsett_t AS (
      fremkallingsprogram varchar(1000), raw_ekstensjon varchar(30), raw_mappe varchar(1000),
      fremkalte_mappe varchar(1000), overfoerte_mappe varchar(1000), mediakort_tabell_id integer,
      relasjon_id numeric, process_string text);
  END IF;
END $$;
GRANT USAGE ON TYPE media_base.autoopplasting_oppsett_t TO PUBLIC;

-- A user reaches his own settings only.
CREATE OR REPLACE FUNCTION media_base.sjekk_bruker(v_usr text) RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF v_usr IS NULL OR upper(v_usr) <> upper(session_user) THEN
    PERFORM qiv_support.raise_application_error(-20617,
      'Du kan bare lese og endre dine egne innstillinger for automatisk opplasting.');
  END IF;
  RETURN upper(v_usr);
END $$;

-- The user's settings for the table and viewer; empty fields when none are stored.
CREATE OR REPLACE FUNCTION media_base.get_autoopplasting_oppsett(v_usr varchar, v_tabell_id numeric, v_viewer_id varchar)
RETURNS media_base.autoopplasting_oppsett_t
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r media_base.autoopplasting_oppsett_t;
BEGIN
  SELECT o.fremkallingsprogram, o.raw_ekstensjon, o.raw_mappe, o.fremkalte_mappe, o.overfoerte_mappe,
         o.mediakort_tabell_id, o.relasjon_id, o.process_string INTO r
    FROM qiv_metadata.mb__autoopplasting_oppsett o
   WHERE o.usr = media_base.sjekk_bruker(v_usr) AND o.tabell_id = v_tabell_id AND o.viewer_id = coalesce(v_viewer_id, '');
  RETURN r;
END $$;

CREATE OR REPLACE PROCEDURE media_base.set_autoopplasting_oppsett(v_usr varchar, v_tabell_id numeric, v_viewer_id varchar,
                                                                  v_oppsett media_base.autoopplasting_oppsett_t)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF v_tabell_id IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20618, 'Innstillingene for automatisk opplasting mangler tabell.');
  END IF;
  INSERT INTO qiv_metadata.mb__autoopplasting_oppsett (usr, tabell_id, viewer_id, fremkallingsprogram, raw_ekstensjon,
      raw_mappe, fremkalte_mappe, overfoerte_mappe, mediakort_tabell_id, relasjon_id, process_string)
  VALUES (media_base.sjekk_bruker(v_usr), v_tabell_id, coalesce(v_viewer_id, ''), v_oppsett.fremkallingsprogram,
          v_oppsett.raw_ekstensjon, v_oppsett.raw_mappe, v_oppsett.fremkalte_mappe, v_oppsett.overfoerte_mappe,
          v_oppsett.mediakort_tabell_id, v_oppsett.relasjon_id, v_oppsett.process_string)
  ON CONFLICT (usr, tabell_id, viewer_id) DO UPDATE SET
    fremkallingsprogram = excluded.fremkallingsprogram, raw_ekstensjon = excluded.raw_ekstensjon,
    raw_mappe = excluded.raw_mappe, fremkalte_mappe = excluded.fremkalte_mappe,
    overfoerte_mappe = excluded.overfoerte_mappe, mediakort_tabell_id = excluded.mediakort_tabell_id,
    relasjon_id = excluded.relasjon_id, process_string = excluded.process_string;
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA media_base TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA media_base TO PUBLIC;
