-- The Topark archive: the link tables of cases in documents, the pages of the scanned documents,
-- the package TOPARK through which the program writes the archive (the schema topark holds both
-- the tables and the package's routines, as TOPARK.X is topark.x), the archive's two operations
-- in the metadata and demo rows of a working archive.

-- Tables -----------------------------------------------------------------------------------------
ALTER TABLE topark.sak_i_dokument ADD COLUMN IF NOT EXISTS hendelse_id integer REFERENCES topark.hendelse;

CREATE TABLE IF NOT EXISTS topark.avsender (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  juridisk_person_id integer NOT NULL REFERENCES topark.juridisk_person,
  logisk_dokument integer NOT NULL REFERENCES topark.logisk_dokument ON DELETE CASCADE,
  PRIMARY KEY (juridisk_person_id, logisk_dokument)
);
CREATE TABLE IF NOT EXISTS topark.mottaker (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  juridisk_person_id integer NOT NULL REFERENCES topark.juridisk_person,
  logisk_dokument integer NOT NULL REFERENCES topark.logisk_dokument ON DELETE CASCADE,
  PRIMARY KEY (juridisk_person_id, logisk_dokument)
);
CREATE TABLE IF NOT EXISTS topark.journalnr_for_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  logisk_dokument_id integer NOT NULL REFERENCES topark.logisk_dokument ON DELETE CASCADE,
  journalnr varchar(100) NOT NULL,
  PRIMARY KEY (logisk_dokument_id, journalnr)
);
CREATE TABLE IF NOT EXISTS topark.sted_for_sak_i_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id_sted integer NOT NULL REFERENCES topark.admsted1,
  sak_i_dokument_id integer NOT NULL REFERENCES topark.sak_i_dokument ON DELETE CASCADE,
  PRIMARY KEY (id_sted, sak_i_dokument_id)
);
CREATE TABLE IF NOT EXISTS topark.mappe_for_sak_i_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id_mappe integer NOT NULL REFERENCES topark.mappe,
  sak_i_dokument_id integer NOT NULL REFERENCES topark.sak_i_dokument ON DELETE CASCADE,
  PRIMARY KEY (id_mappe, sak_i_dokument_id)
);
CREATE TABLE IF NOT EXISTS topark.arkivtype_i_sak_i_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  arkivtype_id integer NOT NULL REFERENCES topark.arkivtype,
  sak_i_dokument_id integer NOT NULL REFERENCES topark.sak_i_dokument ON DELETE CASCADE,
  antall integer,
  PRIMARY KEY (arkivtype_id, sak_i_dokument_id)
);
-- The scanned pages of a physical document, in order; a page may name its media group and file.
CREATE TABLE IF NOT EXISTS topark.dokumentside (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  doknr integer NOT NULL REFERENCES topark.fysisk_dokument ON DELETE CASCADE,
  sidenummer integer NOT NULL,
  mediagruppe_enhets_id integer,
  mediafil_id integer,
  PRIMARY KEY (doknr, sidenummer)
);
CREATE SEQUENCE IF NOT EXISTS topark.sak_seq START 1000;
CREATE SEQUENCE IF NOT EXISTS topark.juridisk_person_seq START 1000;

GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA topark TO "QIV_BRUKER";
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA topark TO "QIV_BRUKER";

-- The archive's tables that the program names without a schema, as the archive's public synonyms
-- give them in the collection database: views in qiv_support (they write through to the table).
CREATE OR REPLACE VIEW qiv_support.mappe AS SELECT * FROM topark.mappe;
CREATE OR REPLACE VIEW qiv_support.admsted1 AS SELECT * FROM topark.admsted1;
CREATE OR REPLACE VIEW qiv_support.kommune AS SELECT * FROM topark.kommune;
CREATE OR REPLACE VIEW qiv_support.hendelse AS SELECT * FROM topark.hendelse;
CREATE OR REPLACE VIEW qiv_support.sak AS SELECT * FROM topark.sak;
GRANT SELECT ON qiv_support.mappe, qiv_support.admsted1, qiv_support.kommune, qiv_support.hendelse TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_support.sak TO "QIV_BRUKER";

-- The package TOPARK ---------------------------------------------------------------------------
-- Every routine runs with the caller's rights and in his transaction. A row that an update or a
-- removal names and that does not exist is refused with ORA-20701; a new row whose key is given
-- null takes the next value of the table's sequence, and the key goes back to the caller.

CREATE OR REPLACE FUNCTION topark.finnes_ikke(i_hva text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qiv_support.raise_application_error(-20701, i_hva || ' finnes ikke i arkivet');
END $$;

CREATE OR REPLACE FUNCTION topark.beregn_antall_sider(v_doknr integer) RETURNS numeric
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  -- the scanned pages when the document has any, else the count registered by hand (maybe none)
  SELECT coalesce((SELECT count(*) FROM topark.dokumentside s WHERE s.doknr = v_doknr HAVING count(*) > 0),
                  (SELECT d.antallsider FROM topark.fysisk_dokument d WHERE d.doknr = v_doknr))
$$;

CREATE OR REPLACE FUNCTION topark.get_har_skrivetilgang() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_has_role(session_user, 'TOPARK_BRUKER', 'MEMBER')
$$;

-- A document is screened when one of its logical documents screens its senders and recipients.
CREATE OR REPLACE PROCEDURE topark.kanskjeavskjermdokument(v_doknr numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.fysisk_dokument d SET dokumentet_er_avskjermet = '1'
   WHERE d.doknr = v_doknr
     AND EXISTS (SELECT 1 FROM topark.logisk_dokument l
                  WHERE l.fysisk_dokument_nr = d.doknr AND l.avsendermottaker_er_avskjermet = '1');
END $$;

CREATE OR REPLACE PROCEDURE topark.move_fysisk_dokument(v_doknr integer, v_id_mappe integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.fysisk_dokument SET id_mappe = v_id_mappe WHERE doknr = v_doknr;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Dokument ' || v_doknr); END IF;
END $$;

-- Physical documents.
CREATE OR REPLACE PROCEDURE topark.new_fysisk_dokument(v_doknr integer, v_antallsider integer, v_id_mappe integer,
    v_id_scanningsperson integer, v_registrert varchar, v_scanningsdato timestamp, v_tilgangssatus integer,
    v_id_oppbevaringssted integer, v_dokumentet_er_avskjermet varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.fysisk_dokument (doknr, antallsider, id_mappe, id_scanningsperson, registrert, scanningsdato,
      tilgangssatus, id_oppbevaringssted, dokumentet_er_avskjermet)
  VALUES (coalesce(v_doknr, nextval('topark.fysisk_dokument_seq')::integer), v_antallsider, v_id_mappe,
      v_id_scanningsperson, coalesce(v_registrert, '0'), v_scanningsdato, v_tilgangssatus, v_id_oppbevaringssted,
      coalesce(v_dokumentet_er_avskjermet, '0'));
END $$;

CREATE OR REPLACE PROCEDURE topark.update_fysisk_dokument(v_doknr integer, v_antallsider integer, v_id_mappe integer,
    v_id_scanningsperson integer, v_registrert varchar, v_scanningsdato timestamp, v_tilgangssatus integer,
    v_id_oppbevaringssted integer, v_dokumentet_er_avskjermet varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.fysisk_dokument
     SET antallsider = v_antallsider, id_mappe = v_id_mappe, id_scanningsperson = v_id_scanningsperson,
         registrert = v_registrert, scanningsdato = v_scanningsdato, tilgangssatus = v_tilgangssatus,
         id_oppbevaringssted = v_id_oppbevaringssted, dokumentet_er_avskjermet = v_dokumentet_er_avskjermet
   WHERE doknr = v_doknr;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Dokument ' || v_doknr); END IF;
END $$;

-- The document with its logical documents (and what hangs on them) and its pages.
CREATE OR REPLACE PROCEDURE topark.remove_fysisk_dokument_c(v_doknr integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.logisk_dokument WHERE fysisk_dokument_nr = v_doknr;
  DELETE FROM topark.fysisk_dokument WHERE doknr = v_doknr;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Dokument ' || v_doknr); END IF;
END $$;

-- Logical documents.
CREATE OR REPLACE PROCEDURE topark.new_empty_logisk_dokument(v_fysisk_dokument_nr integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.logisk_dokument (id, fysisk_dokument_nr)
  VALUES (nextval('topark.logisk_dokument_seq'), v_fysisk_dokument_nr);
END $$;

CREATE OR REPLACE PROCEDURE topark.new_logisk_dokument(INOUT v_id numeric, v_dato timestamp, v_er_vedlegg varchar,
    v_faglig_korrekturdato timestamp, v_fradato timestamp, v_fysisk_dokument_nr integer, v_id_dokumenttype integer,
    v_id_faglig_korrekturperson integer, v_id_korrekturperson integer, v_id_registreringssignatur integer,
    v_korrekturdato timestamp, v_merknad varchar, v_registreringsdato timestamp, v_tildato timestamp,
    v_usikker varchar, v_vedlegg varchar, v_side_henvisning integer, v_kartnr varchar,
    v_avsendermottak_er_avskjermet varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_id := coalesce(v_id, nextval('topark.logisk_dokument_seq'));
  INSERT INTO topark.logisk_dokument (id, dato, er_vedlegg, faglig_korrekturdato, fradato, fysisk_dokument_nr,
      id_dokumenttype, id_faglig_korrekturperson, id_korrekturperson, id_registreringssignatur, korrekturdato,
      merknad, registreringsdato, tildato, usikker, vedlegg, side_henvisning, kartnr, avsendermottaker_er_avskjermet)
  VALUES (v_id, v_dato, coalesce(v_er_vedlegg, '0'), v_faglig_korrekturdato, v_fradato, v_fysisk_dokument_nr,
      v_id_dokumenttype, v_id_faglig_korrekturperson, v_id_korrekturperson, v_id_registreringssignatur,
      v_korrekturdato, v_merknad, coalesce(v_registreringsdato, localtimestamp(0)), v_tildato,
      coalesce(v_usikker, '0'), v_vedlegg, v_side_henvisning, v_kartnr, coalesce(v_avsendermottak_er_avskjermet, '0'));
END $$;

CREATE OR REPLACE PROCEDURE topark.update_logisk_dokument(v_id numeric, v_dato timestamp, v_er_vedlegg varchar,
    v_faglig_korrekturdato timestamp, v_fradato timestamp, v_fysisk_dokument_nr integer, v_id_dokumenttype integer,
    v_id_faglig_korrekturperson integer, v_id_korrekturperson integer, v_id_registreringssignatur integer,
    v_korrekturdato timestamp, v_merknad varchar, v_registreringsdato timestamp, v_tildato timestamp,
    v_usikker varchar, v_vedlegg varchar, v_side_henvisning integer, v_kartnr varchar,
    v_avsendermottak_er_avskjermet varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.logisk_dokument
     SET dato = v_dato, er_vedlegg = v_er_vedlegg, faglig_korrekturdato = v_faglig_korrekturdato, fradato = v_fradato,
         fysisk_dokument_nr = v_fysisk_dokument_nr, id_dokumenttype = v_id_dokumenttype,
         id_faglig_korrekturperson = v_id_faglig_korrekturperson, id_korrekturperson = v_id_korrekturperson,
         id_registreringssignatur = v_id_registreringssignatur, korrekturdato = v_korrekturdato, merknad = v_merknad,
         registreringsdato = v_registreringsdato, tildato = v_tildato, usikker = v_usikker, vedlegg = v_vedlegg,
         side_henvisning = v_side_henvisning, kartnr = v_kartnr,
         avsendermottaker_er_avskjermet = v_avsendermottak_er_avskjermet
   WHERE id = v_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Logisk dokument ' || v_id); END IF;
END $$;

CREATE OR REPLACE PROCEDURE topark.remove_logisk_dokument_c(v_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.logisk_dokument WHERE id = v_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Logisk dokument ' || v_id); END IF;
END $$;

-- Senders and recipients: a legal person on a logical document.
CREATE OR REPLACE FUNCTION topark.sjekk_part(i_tabell text, i_person numeric, i_dokument numeric, i_funnet boolean)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF NOT i_funnet THEN
    PERFORM topark.finnes_ikke(initcap(i_tabell) || ' ' || i_person || ' på dokument ' || i_dokument);
  END IF;
END $$;

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['avsender', 'mottaker'] LOOP
    EXECUTE format($f$
      CREATE OR REPLACE PROCEDURE topark.new_%1$s(INOUT v_juridisk_person_id numeric, INOUT v_logisk_dokument numeric)
      LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $b$
      BEGIN
        INSERT INTO topark.%1$s (juridisk_person_id, logisk_dokument) VALUES (v_juridisk_person_id, v_logisk_dokument);
      END $b$;
      CREATE OR REPLACE PROCEDURE topark.update_%1$s(v_juridisk_person_id numeric, v_logisk_dokument numeric,
          v_new_juridisk_person_id numeric)
      LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $b$
      BEGIN
        UPDATE topark.%1$s SET juridisk_person_id = v_new_juridisk_person_id
         WHERE juridisk_person_id = v_juridisk_person_id AND logisk_dokument = v_logisk_dokument;
        PERFORM topark.sjekk_part(%1$L, v_juridisk_person_id, v_logisk_dokument, FOUND);
      END $b$;
      CREATE OR REPLACE PROCEDURE topark.remove_%1$s(v_juridisk_person_id numeric, v_logisk_dokument numeric)
      LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $b$
      BEGIN
        DELETE FROM topark.%1$s WHERE juridisk_person_id = v_juridisk_person_id AND logisk_dokument = v_logisk_dokument;
        PERFORM topark.sjekk_part(%1$L, v_juridisk_person_id, v_logisk_dokument, FOUND);
      END $b$;
    $f$, t);
  END LOOP;
END $$;

-- Journal numbers of a logical document.
CREATE OR REPLACE PROCEDURE topark.new_journalnr_for_dokument(v_logisk_dokument_id numeric, v_journalnr varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.journalnr_for_dokument (logisk_dokument_id, journalnr) VALUES (v_logisk_dokument_id, v_journalnr);
END $$;
CREATE OR REPLACE PROCEDURE topark.update_journalnr_for_dokument(v_logisk_dokument_id numeric, v_old_journalnr varchar,
    v_new_journalnr varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.journalnr_for_dokument SET journalnr = v_new_journalnr
   WHERE logisk_dokument_id = v_logisk_dokument_id AND journalnr = v_old_journalnr;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Journalnummer ' || v_old_journalnr); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_journalnr_for_dok(v_logisk_dokument_id numeric, v_journalnr varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.journalnr_for_dokument WHERE logisk_dokument_id = v_logisk_dokument_id AND journalnr = v_journalnr;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Journalnummer ' || v_journalnr); END IF;
END $$;

-- Legal persons (senders and recipients).
CREATE OR REPLACE PROCEDURE topark.new_juridisk_person(INOUT v_id numeric, v_adresse varchar, v_er_institutt varchar,
    v_navn varchar, v_stilling varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_id := coalesce(v_id, nextval('topark.juridisk_person_seq'));
  INSERT INTO topark.juridisk_person (id, adresse, er_institutt, navn, stilling)
  VALUES (v_id, v_adresse, v_er_institutt, coalesce(v_navn, ''), v_stilling);
END $$;

-- Cases, and cases in documents with their themes, places, special folders and archive types.
CREATE OR REPLACE PROCEDURE topark.new_sak(INOUT v_id integer, v_id_hendelse integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_id := coalesce(v_id, nextval('topark.sak_seq')::integer);
  INSERT INTO topark.sak (id, id_hendelse) VALUES (v_id, v_id_hendelse);
END $$;

CREATE OR REPLACE PROCEDURE topark.new_sak_i_dokument(INOUT v_sak_i_dokument_id numeric, v_hendelse_id integer,
    v_logisk_dokument_id numeric, v_sak_id integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  v_sak_i_dokument_id := coalesce(v_sak_i_dokument_id, nextval('topark.sak_i_dokument_seq'));
  INSERT INTO topark.sak_i_dokument (sak_i_dokument_id, hendelse_id, logisk_dokument_id, sak_id)
  VALUES (v_sak_i_dokument_id, v_hendelse_id, v_logisk_dokument_id, v_sak_id);
END $$;
CREATE OR REPLACE PROCEDURE topark.update_sak_i_dokument(v_sak_i_dokument_id numeric, v_hendelse_id integer,
    v_logisk_dokument_id numeric, v_sak_id integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.sak_i_dokument
     SET hendelse_id = v_hendelse_id, logisk_dokument_id = v_logisk_dokument_id, sak_id = v_sak_id
   WHERE sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Sak i dokument ' || v_sak_i_dokument_id); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_sak_i_dokument(v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.sak_i_dokument WHERE sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Sak i dokument ' || v_sak_i_dokument_id); END IF;
END $$;

CREATE OR REPLACE PROCEDURE topark.new_tema_for_sak_i_dokument(v_beskrivelse varchar, INOUT v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.tema_for_sak_i_dokument (beskrivelse, sak_i_dokument_id) VALUES (v_beskrivelse, v_sak_i_dokument_id);
END $$;
CREATE OR REPLACE PROCEDURE topark.update_tema_for_sak_i_dokument(v_beskrivelse varchar, v_sak_i_dokument_id numeric,
    v_new_beskrivelse varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.tema_for_sak_i_dokument SET beskrivelse = v_new_beskrivelse
   WHERE beskrivelse = v_beskrivelse AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Tema ' || v_beskrivelse); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_tema_for_sak_i_dokument(v_sak_i_dokument_id numeric, v_beskrivelse varchar)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.tema_for_sak_i_dokument WHERE beskrivelse = v_beskrivelse AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Tema ' || v_beskrivelse); END IF;
END $$;

CREATE OR REPLACE PROCEDURE topark.new_sted_for_sak_i_dokument(INOUT v_id_sted integer, INOUT v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.sted_for_sak_i_dokument (id_sted, sak_i_dokument_id) VALUES (v_id_sted, v_sak_i_dokument_id);
END $$;
CREATE OR REPLACE PROCEDURE topark.update_sted_for_sak_i_dokument(v_id_sted integer, v_sak_i_dokument_id numeric,
    v_new_id_sted integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.sted_for_sak_i_dokument SET id_sted = v_new_id_sted
   WHERE id_sted = v_id_sted AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Sted ' || v_id_sted); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_sted_for_sak_i_dokument(v_id_sted integer, v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.sted_for_sak_i_dokument WHERE id_sted = v_id_sted AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Sted ' || v_id_sted); END IF;
END $$;

CREATE OR REPLACE PROCEDURE topark.new_mappe_for_sak_i_dokument(v_id_mappe integer, v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.mappe_for_sak_i_dokument (id_mappe, sak_i_dokument_id) VALUES (v_id_mappe, v_sak_i_dokument_id);
END $$;
CREATE OR REPLACE PROCEDURE topark.update_mappe_for_sak_i_dok(v_id_mappe numeric, v_sak_i_dokument_id numeric,
    v_new_id_mappe numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.mappe_for_sak_i_dokument SET id_mappe = v_new_id_mappe
   WHERE id_mappe = v_id_mappe AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Mappe ' || v_id_mappe); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_mappe_for_sak_i_dok(v_id_mappe numeric, v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.mappe_for_sak_i_dokument WHERE id_mappe = v_id_mappe AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Mappe ' || v_id_mappe); END IF;
END $$;

CREATE OR REPLACE PROCEDURE topark.new_arkivtype_i_sak_i_dokument(v_arkivtype_id integer, v_sak_i_dokument_id numeric,
    v_antall integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO topark.arkivtype_i_sak_i_dokument (arkivtype_id, sak_i_dokument_id, antall)
  VALUES (v_arkivtype_id, v_sak_i_dokument_id, v_antall);
END $$;
CREATE OR REPLACE PROCEDURE topark.update_arkivtype_sak_dokument(v_arkivtype_id integer, v_sak_i_dokument_id numeric,
    v_antall integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.arkivtype_i_sak_i_dokument SET antall = v_antall
   WHERE arkivtype_id = v_arkivtype_id AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Arkivtype ' || v_arkivtype_id); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_arkivtype_sak_dokument(v_arkivtype_id integer, v_sak_i_dokument_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.arkivtype_i_sak_i_dokument WHERE arkivtype_id = v_arkivtype_id AND sak_i_dokument_id = v_sak_i_dokument_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Arkivtype ' || v_arkivtype_id); END IF;
END $$;

-- Pages.
CREATE OR REPLACE PROCEDURE topark.remove_dokumentkopier_for_dok(v_doknr integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.dokumentside WHERE doknr = v_doknr;
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_dokument_side(v_doknr numeric, v_mediagruppe_enhets_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.dokumentside WHERE doknr = v_doknr AND mediagruppe_enhets_id = v_mediagruppe_enhets_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Side ' || v_mediagruppe_enhets_id || ' av dokument ' || v_doknr); END IF;
END $$;
CREATE OR REPLACE PROCEDURE topark.set_sidenummer(v_mediafil_id numeric, v_sidenummer numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  UPDATE topark.dokumentside SET sidenummer = v_sidenummer WHERE mediafil_id = v_mediafil_id;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Sidefil ' || v_mediafil_id); END IF;
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA topark TO "QIV_BRUKER";
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA topark TO "QIV_BRUKER";

-- The archive's operations on documents, run by the program itself ----------------------------
INSERT INTO qiv_metadata.skjema__operasjon (operasjon_id, tabell_id, navn, tittel, rad_mot_rad, rad_mot_tabell,
    operasjon_paa_rad, alle_rader_i_resultatsett, er_drastisk, kilde_tabell_id, bruker_dokumentasjon) VALUES
  (301, 301, 'Topark_VisDokumenterForSammeSak', 'Vis dokumenter i samme sak', '0', '0', '1', '0', '0', NULL,
   'Viser alle dokumenter som hører til saken til det markerte dokumentet'),
  (302, 301, 'Topark_TellFysiskeDokumenterOgSider', 'Tell dokumenter og sider', '0', '0', '1', '1', '0', NULL,
   'Teller de ulike fysiske dokumentene i utvalget og sidene deres')
ON CONFLICT (operasjon_id) DO NOTHING;

-- Demo rows --------------------------------------------------------------------------------------
-- More cases over the decades, each tied to an event; documents of two cases at once.
INSERT INTO topark.sak (id, id_hendelse, tittel) VALUES
  (5, 1, 'Registrering av kvernhus i Lom 1934'), (6, 2, 'Reparasjon av stabbur på Bjerke 1948'),
  (7, 4, 'Fredning av Romundgard 1956'), (8, 3, 'Utgraving på Tromsnes 1962'),
  (9, 1, 'Bygdebokregistrering i Sel 1971'), (10, 2, 'Omlegging av tak på Sygard 1979'),
  (11, 4, 'Fredning av setergrender i Vågå 1984'), (12, 3, 'Arkeologisk registrering ved vegutbygging 1991'),
  (13, 2, 'Restaurering av Finnesloftet 1998'), (14, 1, 'Kulturminneregistrering i Oppdal 2004'),
  (15, NULL, 'Henvendelse om gammel kirkesti'), (16, 4, 'Fredning av Lønset 2012')
ON CONFLICT (id) DO NOTHING;
INSERT INTO topark.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id, hendelse_id)
SELECT 300 + g, g, 5 + g % 12, (SELECT s.id_hendelse FROM topark.sak s WHERE s.id = 5 + g % 12)
  FROM generate_series(1, 300) g WHERE g % 3 <> 0
ON CONFLICT DO NOTHING;
-- A few documents belong to two cases.
INSERT INTO topark.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id, hendelse_id)
SELECT 700 + g, g, 1 + (g + 1) % 4, NULL FROM generate_series(1, 300) g WHERE g % 25 = 0
ON CONFLICT DO NOTHING;
UPDATE topark.sak_i_dokument d SET hendelse_id = s.id_hendelse FROM topark.sak s
 WHERE s.id = d.sak_id AND d.hendelse_id IS NULL AND d.sak_i_dokument_id < 700;
INSERT INTO topark.tema_for_sak_i_dokument (sak_i_dokument_id, beskrivelse)
SELECT sak_i_dokument_id, (ARRAY['Tømmerarbeid', 'Kulturlandskap', 'Eierforhold', 'Kart og oppmåling', 'Tilskudd'])[1 + sak_i_dokument_id % 5]
  FROM topark.sak_i_dokument WHERE sak_i_dokument_id > 300
ON CONFLICT DO NOTHING;
INSERT INTO topark.sted_for_sak_i_dokument (id_sted, sak_i_dokument_id)
SELECT 1 + l.id % 40, d.sak_i_dokument_id
  FROM topark.sak_i_dokument d JOIN topark.logisk_dokument l ON l.id = d.logisk_dokument_id
ON CONFLICT DO NOTHING;
INSERT INTO topark.mappe_for_sak_i_dokument (id_mappe, sak_i_dokument_id)
SELECT 101 + d.sak_id % 4, d.sak_i_dokument_id FROM topark.sak_i_dokument d WHERE d.sak_i_dokument_id % 4 = 0
ON CONFLICT DO NOTHING;
INSERT INTO topark.arkivtype_i_sak_i_dokument (arkivtype_id, sak_i_dokument_id, antall)
SELECT 1 + d.sak_i_dokument_id % 3, d.sak_i_dokument_id, 1 + d.sak_i_dokument_id % 4
  FROM topark.sak_i_dokument d WHERE d.sak_i_dokument_id % 2 = 0
ON CONFLICT DO NOTHING;
INSERT INTO topark.avsender (juridisk_person_id, logisk_dokument)
SELECT 1 + g % 6, g FROM generate_series(1, 300) g ON CONFLICT DO NOTHING;
INSERT INTO topark.mottaker (juridisk_person_id, logisk_dokument)
SELECT 1 + (g + 2) % 6, g FROM generate_series(1, 300) g WHERE (g + 2) % 6 <> g % 6 ON CONFLICT DO NOTHING;
INSERT INTO topark.journalnr_for_dokument (logisk_dokument_id, journalnr)
SELECT g, (1920 + g % 90) || '/' || lpad((g * 7 % 400 + 1)::text, 4, '0') FROM generate_series(1, 300) g
ON CONFLICT DO NOTHING;
-- Scanned pages of the first documents; a few older documents have no page count at all.
INSERT INTO topark.dokumentside (doknr, sidenummer)
SELECT d.doknr, s FROM topark.fysisk_dokument d CROSS JOIN LATERAL generate_series(1, d.antallsider) s
 WHERE d.doknr <= 10120
ON CONFLICT DO NOTHING;
UPDATE topark.fysisk_dokument SET antallsider = NULL WHERE doknr > 10120 AND doknr % 37 = 0;
