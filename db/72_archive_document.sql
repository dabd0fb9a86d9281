-- The archive's document viewer: localities, map cabinets and museum numbers of documents and
-- cases, the views the viewer reads its senders, recipients and ranges through, the page list's
-- helpers in qiv_felles, and the archive's write guard: only members of TOPARK_BRUKER change the
-- archive, whatever client or statement tries.

-- Tables -----------------------------------------------------------------------------------------
-- A range of Askeladden locality ids (or one id, with an empty end) named in a logical document.
CREATE TABLE IF NOT EXISTS topark.lokalitet_for_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  logisk_dokument_id integer NOT NULL REFERENCES topark.logisk_dokument ON DELETE CASCADE,
  lokalitet_id_fra integer NOT NULL,
  lokalitet_id_til integer,
  UNIQUE (logisk_dokument_id, lokalitet_id_fra, lokalitet_id_til)
);
-- A range of map cabinets, with its sub-number.
CREATE TABLE IF NOT EXISTS topark.kartskap_for_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  logisk_dokument_id integer NOT NULL REFERENCES topark.logisk_dokument ON DELETE CASCADE,
  kartskapnr_fra integer NOT NULL,
  kartskapnr_til integer,
  unr varchar(20),
  UNIQUE (logisk_dokument_id, kartskapnr_fra, kartskapnr_til)
);
-- A range of museum numbers of one signature named for a case in a document.
CREATE TABLE IF NOT EXISTS topark.gjenstand_i_sak_i_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  sak_i_dokument_id integer NOT NULL REFERENCES topark.sak_i_dokument ON DELETE CASCADE,
  signatur varchar(20),
  museumsnr_fra integer NOT NULL,
  museumsnr_til integer,
  UNIQUE (sak_i_dokument_id, signatur, museumsnr_fra, museumsnr_til)
);

-- A range of one keeps only its start, whoever writes it.
CREATE OR REPLACE FUNCTION topark.en_verdi_uten_slutt() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_TABLE_NAME = 'lokalitet_for_dokument' THEN
    IF NEW.lokalitet_id_til = NEW.lokalitet_id_fra THEN NEW.lokalitet_id_til := NULL; END IF;
  ELSIF TG_TABLE_NAME = 'kartskap_for_dokument' THEN
    IF NEW.kartskapnr_til = NEW.kartskapnr_fra THEN NEW.kartskapnr_til := NULL; END IF;
  ELSIF TG_TABLE_NAME = 'gjenstand_i_sak_i_dokument' THEN
    IF NEW.museumsnr_til = NEW.museumsnr_fra THEN NEW.museumsnr_til := NULL; END IF;
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS en_verdi_uten_slutt ON topark.lokalitet_for_dokument;
CREATE TRIGGER en_verdi_uten_slutt BEFORE INSERT OR UPDATE ON topark.lokalitet_for_dokument
  FOR EACH ROW EXECUTE FUNCTION topark.en_verdi_uten_slutt();
DROP TRIGGER IF EXISTS en_verdi_uten_slutt ON topark.kartskap_for_dokument;
CREATE TRIGGER en_verdi_uten_slutt BEFORE INSERT OR UPDATE ON topark.kartskap_for_dokument
  FOR EACH ROW EXECUTE FUNCTION topark.en_verdi_uten_slutt();
DROP TRIGGER IF EXISTS en_verdi_uten_slutt ON topark.gjenstand_i_sak_i_dokument;
CREATE TRIGGER en_verdi_uten_slutt BEFORE INSERT OR UPDATE ON topark.gjenstand_i_sak_i_dokument
  FOR EACH ROW EXECUTE FUNCTION topark.en_verdi_uten_slutt();

-- Views --------------------------------------------------------------------------------------------
-- Senders and recipients with the person's name; the ranges with their end as the program names it.
-- Each passes its table's rowid and writes through to it.
CREATE OR REPLACE VIEW topark.v_avsender AS
  SELECT a.rowid, a.juridisk_person_id, a.logisk_dokument, p.navn
    FROM topark.avsender a LEFT JOIN topark.juridisk_person p ON p.id = a.juridisk_person_id;
CREATE OR REPLACE VIEW topark.v_mottaker AS
  SELECT m.rowid, m.juridisk_person_id, m.logisk_dokument, p.navn
    FROM topark.mottaker m LEFT JOIN topark.juridisk_person p ON p.id = m.juridisk_person_id;
CREATE OR REPLACE VIEW topark.v_lokalitet_for_dokument AS
  SELECT rowid, logisk_dokument_id, lokalitet_id_fra, lokalitet_id_til AS v_lokalitet_id_til
    FROM topark.lokalitet_for_dokument;
CREATE OR REPLACE VIEW topark.v_kartskap_for_dokument AS
  SELECT rowid, logisk_dokument_id, kartskapnr_fra, kartskapnr_til AS v_kartskapnr_til, unr
    FROM topark.kartskap_for_dokument;
CREATE OR REPLACE VIEW topark.v_gjenstand_i_sak_i_dokument AS
  SELECT rowid, sak_i_dokument_id, signatur, museumsnr_fra, museumsnr_til AS v_museumsnr_til
    FROM topark.gjenstand_i_sak_i_dokument;

GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA topark TO "QIV_BRUKER";
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA topark TO "QIV_BRUKER";

-- The page list's helpers -------------------------------------------------------------------------
-- The stamp picture's file under the name the page list reads, the page number of a media group
-- unit and the stored file's name.
ALTER TABLE qiv_felles.media_fil ADD COLUMN IF NOT EXISTS icon_representation qiv_support.bfile
  GENERATED ALWAYS AS (icon_representation_bfile) STORED;
CREATE OR REPLACE FUNCTION qiv_felles.mediagruppe_sidenr(i_mediagruppe_enhets_id numeric) RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT min(f.sidenr) FROM qiv_felles.media_fil f WHERE f.mediagruppe_enhets_id = i_mediagruppe_enhets_id
$$;
CREATE OR REPLACE FUNCTION qiv_felles.getordimagebfilename(i_fil qiv_support.bfile) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT (i_fil).filename
$$;
GRANT EXECUTE ON FUNCTION qiv_felles.mediagruppe_sidenr(numeric), qiv_felles.getordimagebfilename(qiv_support.bfile)
  TO PUBLIC;

-- The write guard ----------------------------------------------------------------------------------
-- Reading the archive is for every user of the collection; changing it only for TOPARK_BRUKER,
-- through the package or straight into the tables and views alike: every table of the archive,
-- its registers (persons, places, events, document and archive types) and its folder tree too.
CREATE OR REPLACE FUNCTION topark.krev_skrivetilgang() RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT topark.get_har_skrivetilgang() THEN
    PERFORM qiv_support.raise_application_error(-20702, 'Du har ikke skrivetilgang til Topark-arkivet');
  END IF;
END $$;
CREATE OR REPLACE FUNCTION topark.kontroller_skrivetilgang() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM topark.krev_skrivetilgang();
  RETURN NULL;
END $$;
DO $$
DECLARE
  t text;
BEGIN
  FOR t IN SELECT c.relname FROM pg_catalog.pg_class c
            WHERE c.relnamespace = 'topark'::regnamespace AND c.relkind IN ('r', 'p') LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS skrivetilgang ON topark.%I', t);
    EXECUTE format('CREATE TRIGGER skrivetilgang BEFORE INSERT OR UPDATE OR DELETE ON topark.%I '
                   'FOR EACH STATEMENT EXECUTE FUNCTION topark.kontroller_skrivetilgang()', t);
  END LOOP;
END $$;
GRANT EXECUTE ON FUNCTION topark.kontroller_skrivetilgang(), topark.krev_skrivetilgang() TO "QIV_BRUKER";

-- Demo rows ----------------------------------------------------------------------------------------
INSERT INTO topark.lokalitet_for_dokument (logisk_dokument_id, lokalitet_id_fra, lokalitet_id_til)
SELECT g, 80000 + g * 13, CASE WHEN g % 2 = 0 THEN 80000 + g * 13 + 4 END FROM generate_series(1, 300, 5) g
ON CONFLICT DO NOTHING;
INSERT INTO topark.kartskap_for_dokument (logisk_dokument_id, kartskapnr_fra, kartskapnr_til, unr)
SELECT g, 10 + g % 40, NULL, chr(65 + g % 5) FROM generate_series(2, 300, 7) g
ON CONFLICT DO NOTHING;
INSERT INTO topark.gjenstand_i_sak_i_dokument (sak_i_dokument_id, signatur, museumsnr_fra, museumsnr_til)
SELECT sak_i_dokument_id, 'C', 20000 + sak_i_dokument_id * 3, 20000 + sak_i_dokument_id * 3 + 2
  FROM topark.sak_i_dokument WHERE sak_i_dokument_id % 3 = 1
ON CONFLICT DO NOTHING;
