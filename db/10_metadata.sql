-- The metadata schema: tables, fields, keys, categories, layouts, operations, tree-view node
-- types, images and reports of the applications, and the small packages the client calls
-- around them (role handling, person universes, character utilities).
--
-- The client names most metadata tables without a schema. In Oracle public synonyms make them
-- visible from every schema; here the same names are views (and sequences) in qiv_support,
-- which is on every session's search path.

CREATE SCHEMA IF NOT EXISTS qiv_metadata;
GRANT USAGE ON SCHEMA qiv_metadata TO PUBLIC;

-- Object types with embedded media (Oracle's ORDIMAGE): the picture's bytes lie in
-- source.localdata; the rest describes the picture.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_support' AND t.typname = 'ordsource') THEN
    CREATE TYPE qiv_support.ordsource AS (
      localdata bytea, srctype varchar(4000), srclocation varchar(4000), srcname varchar(4000),
      updatetime timestamp(0), local numeric);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_support' AND t.typname = 'ordimage') THEN
    CREATE TYPE qiv_support.ordimage AS (
      source qiv_support.ordsource, height integer, width integer, contentlength integer,
      fileformat varchar(4000), contentformat varchar(4000), compressionformat varchar(4000),
      mimetype varchar(4000));
  END IF;
END $$;

-- Applications -------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__applikasjon (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  applikasjon_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  beskrivelse varchar(4000)
);

-- Table categories: a tree; super_kategori_id 0 or null hangs under the root.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__tabell_kategori (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  kategori_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  super_kategori_id integer NOT NULL DEFAULT 0,
  sorteringsnr integer
);

-- Tables and views of the applications.
-- tabell_type: 1 standard, 2 reference, 3 other. navn may carry the schema ("SKJEMA.TABELL").
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__tabell (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  tabell_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  display_navn varchar(100),
  tabell_type integer NOT NULL DEFAULT 1 CHECK (tabell_type IN (1, 2, 3)),
  primaer_nokkel_felt varchar(100),
  normalisering integer NOT NULL DEFAULT 0,
  default_felt_oppsett_id integer,
  default_soeke_oppsett_id integer,
  kategori_id integer,
  liste_query varchar(4000),
  skjema varchar(100),
  sekvens varchar(200),
  sorteringsnr varchar(20),
  objektviser_flapp_tittel varchar(100),
  beskrivelse_kort varchar(4000),
  beskrivelse_lang text,
  primaer_soeke_felt varchar(100),
  representerer_tabell_id integer,
  bruk_init_oppsett integer NOT NULL DEFAULT 0,
  person_univers integer,
  ikon_lite bytea,
  ikon_stort bytea
);

CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__tabell_for_appl (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  applikasjon_id integer NOT NULL REFERENCES qiv_metadata.skjema__applikasjon,
  tabell_id integer NOT NULL REFERENCES qiv_metadata.skjema__tabell ON DELETE CASCADE,
  PRIMARY KEY (applikasjon_id, tabell_id)
);

-- Fields. data_type keeps the Oracle type name (VARCHAR2, NUMBER, INTEGER, DATE, CLOB, BLOB,
-- BFILE, ORDIMAGE ...). Flags hold '1' or '0'.
-- bokstav_type: 0 normal, 1 upper, 2 lower. default_soeke_type: 0/1 normal, 2 popup list,
-- 3 popup list and text. popup_type: 0 normal, 1 drop-down list, 2 drop-down.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__felt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  felt_id integer PRIMARY KEY,
  tabell_id integer NOT NULL REFERENCES qiv_metadata.skjema__tabell ON DELETE CASCADE,
  navn varchar(100) NOT NULL,
  display_navn varchar(100),
  default_bredde integer,
  data_type varchar(30),
  data_lengde integer,
  ignorer varchar(1),
  er_kontekst_felt varchar(1),
  inkluder_i_kopiering varchar(1),
  er_obligatorisk varchar(1),
  bokstav_type integer,
  default_soeke_type integer,
  mime_type varchar(100),
  popup_query varchar(4000),
  popup_type integer,
  beskrivelse_kort varchar(4000),
  beskrivelse_lang text,
  sorteringsnr integer,
  UNIQUE (tabell_id, navn)
);
CREATE INDEX IF NOT EXISTS skjema__felt_tabell_i ON qiv_metadata.skjema__felt (tabell_id);

-- Foreign keys between tables. felt_par: from-field#to-field#from-field#to-field...
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__fremmed_nokkel (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  nokkel_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  display_navn varchar(100),
  fra_tabell_id integer NOT NULL,
  til_tabell_id integer NOT NULL,
  bruk_invers varchar(1),
  felt_par varchar(4000) NOT NULL,
  ignorer varchar(1)
);

-- Interval fields: a search field standing for the range between two other fields.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__intervall_felt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  intervall_felt_id integer PRIMARY KEY,
  fra_felt_id integer NOT NULL,
  til_felt_id integer NOT NULL
);

-- Image fields and the formats they hold.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__bilde_felt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  felt_id integer NOT NULL,
  format varchar(30) NOT NULL,
  maks_bredde integer,
  maks_hoyde integer
);

-- Layouts. Each has an owner (eier, the user who stored it); a public one (offentlig '1') is seen
-- by everybody, a private one only by its owner. Only the owner changes or deletes a layout, and an
-- administrator (a member of QIV_ADMIN) a public one; a new layout is the writer's own. Row-level
-- security hides the others' private layouts, the trigger qiv_metadata.oppsett_eier refuses what
-- may not be changed (ORA-20030) instead of letting it pass unnoticed. The client does not name
-- the two columns: result and search layouts it stores are public, initial-value layouts private.

-- Result-grid field layouts (XML).
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__felt_oppsett (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  felt_oppsett_id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  tabell_id integer NOT NULL,
  felt_oppsett_innhold text,
  vis_alle varchar(1) DEFAULT '1',
  sortering varchar(4000) DEFAULT '.PK.',
  eier varchar(128) NOT NULL DEFAULT current_user,
  offentlig varchar(1) NOT NULL DEFAULT '1' CHECK (offentlig IN ('0', '1'))
);

-- Search-tree layouts (XML); type_id is the table id.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__soeke_oppsett (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  soeke_oppsett_id integer PRIMARY KEY,
  navn varchar(200),
  type_id integer NOT NULL,
  soeke_oppsett_innhold text,
  beskrivelse varchar(4000),
  eier varchar(128) NOT NULL DEFAULT current_user,
  offentlig varchar(1) NOT NULL DEFAULT '1' CHECK (offentlig IN ('0', '1'))
);

-- Initial-value layouts of new objects: personal ones and public ones.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__init_oppsett (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  init_oppsett_id integer PRIMARY KEY,
  navn varchar(200),
  tabell_id integer NOT NULL,
  innhold text,
  beskrivelse varchar(4000),
  eier varchar(128) NOT NULL DEFAULT current_user,
  offentlig varchar(1) NOT NULL DEFAULT '0' CHECK (offentlig IN ('0', '1'))
);
CREATE SEQUENCE IF NOT EXISTS qiv_metadata.skjema__init_oppsett_seq START 1000;

CREATE OR REPLACE FUNCTION qiv_metadata.er_admin() RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'QIV_ADMIN')
     AND pg_catalog.pg_has_role(current_user, 'QIV_ADMIN', 'MEMBER')
$$;

CREATE OR REPLACE FUNCTION qiv_metadata.oppsett_eier() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  -- the database's own scripts
  IF (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = current_user) THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.eier IS DISTINCT FROM current_user
     AND NOT (OLD.offentlig = '1' AND qiv_metadata.er_admin()) THEN
    PERFORM qiv_support.raise_application_error(-20030,
      format('Oppsettet «%s» tilhører %s; bare eieren kan endre eller slette det', OLD.navn, OLD.eier));
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  IF (TG_OP = 'INSERT' AND NEW.eier IS DISTINCT FROM current_user)
     OR (TG_OP = 'UPDATE' AND NEW.eier IS DISTINCT FROM OLD.eier) THEN
    PERFORM qiv_support.raise_application_error(-20030,
      format('Oppsettet «%s» må eies av den som lagrer det', NEW.navn));
  END IF;
  RETURN NEW;
END $$;

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['skjema__felt_oppsett', 'skjema__soeke_oppsett', 'skjema__init_oppsett'] LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS oppsett_eier ON qiv_metadata.%I', t);
    EXECUTE format('CREATE TRIGGER oppsett_eier BEFORE INSERT OR UPDATE OR DELETE ON qiv_metadata.%I '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_metadata.oppsett_eier()', t);
    EXECUTE format('ALTER TABLE qiv_metadata.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('DROP POLICY IF EXISTS synleg ON qiv_metadata.%I', t);
    EXECUTE format('DROP POLICY IF EXISTS ny ON qiv_metadata.%I', t);
    EXECUTE format('DROP POLICY IF EXISTS endre ON qiv_metadata.%I', t);
    EXECUTE format('DROP POLICY IF EXISTS slette ON qiv_metadata.%I', t);
    EXECUTE format('CREATE POLICY synleg ON qiv_metadata.%I FOR SELECT USING (eier = current_user OR offentlig = ''1'')', t);
    EXECUTE format('CREATE POLICY ny ON qiv_metadata.%I FOR INSERT WITH CHECK (true)', t);
    EXECUTE format('CREATE POLICY endre ON qiv_metadata.%I FOR UPDATE USING (eier = current_user OR offentlig = ''1'') '
                   'WITH CHECK (true)', t);
    EXECUTE format('CREATE POLICY slette ON qiv_metadata.%I FOR DELETE USING (eier = current_user OR offentlig = ''1'')', t);
  END LOOP;
END $$;

-- The user's own and the public initial-value layouts, in the columns of the search layouts.
CREATE OR REPLACE VIEW qiv_metadata.v_skjema__init_oppsett__som_so WITH (security_invoker = true) AS
  SELECT rowid, init_oppsett_id AS soeke_oppsett_id, navn, tabell_id AS type_id,
         innhold AS soeke_oppsett_innhold, beskrivelse, eier, offentlig
    FROM qiv_metadata.skjema__init_oppsett
   WHERE eier = current_user OR offentlig = '1'
  WITH CASCADED CHECK OPTION;

-- Generic operations (handlers attached by name in the client). Flags '1'/'0'.
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__operasjon (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  operasjon_id integer PRIMARY KEY,
  tabell_id integer NOT NULL,
  navn varchar(100) NOT NULL,
  tittel varchar(200) NOT NULL,
  rad_mot_rad varchar(5) NOT NULL DEFAULT '0',
  rad_mot_tabell varchar(5) NOT NULL DEFAULT '0',
  operasjon_paa_rad varchar(5) NOT NULL DEFAULT '0',
  alle_rader_i_resultatsett varchar(5) NOT NULL DEFAULT '0',
  er_drastisk varchar(5) NOT NULL DEFAULT '0',
  kilde_tabell_id integer,
  bruker_dokumentasjon varchar(4000)
);

-- Single-object operations: one stored procedure called per object id (text argument).
CREATE TABLE IF NOT EXISTS qiv_metadata.skjema__operasjon_imp (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  operasjon_imp_id integer PRIMARY KEY,
  tabell_id integer NOT NULL,
  navn varchar(100) NOT NULL,
  tittel varchar(200) NOT NULL,
  prosedyrenavn varchar(200) NOT NULL,
  er_drastisk varchar(5) NOT NULL DEFAULT '0',
  bruker_dokumentasjon varchar(4000),
  aktiv varchar(1) NOT NULL DEFAULT '1'
);
CREATE OR REPLACE VIEW qiv_metadata.v_operasjon_imp_enkeltobjekt AS
  SELECT rowid, operasjon_imp_id, navn, tittel, bruker_dokumentasjon, er_drastisk, tabell_id, prosedyrenavn
    FROM qiv_metadata.skjema__operasjon_imp
   WHERE aktiv = '1';

-- Tree-view node types and which may stand below which.
CREATE TABLE IF NOT EXISTS qiv_metadata.tre__nodetype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  nodetype_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL UNIQUE,
  tabell_id integer,
  display_navn varchar(100),
  bilde_navn varchar(100)
);
CREATE TABLE IF NOT EXISTS qiv_metadata.tre__barn_for_nodetype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  forelder_nodetype_id integer NOT NULL REFERENCES qiv_metadata.tre__nodetype,
  barn_nodetype_id integer NOT NULL REFERENCES qiv_metadata.tre__nodetype,
  barn_query varchar(4000),
  har_barn_query varchar(4000),
  sorteringsnr integer,
  PRIMARY KEY (forelder_nodetype_id, barn_nodetype_id)
);

-- Named images (Windows bitmaps) in given formats.
CREATE TABLE IF NOT EXISTS qiv_metadata.qiv__image_format (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  name varchar(30) PRIMARY KEY,
  height integer NOT NULL,
  width integer NOT NULL
);
CREATE TABLE IF NOT EXISTS qiv_metadata.qiv__image (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  name varchar(200) NOT NULL,
  format varchar(30) NOT NULL REFERENCES qiv_metadata.qiv__image_format,
  image qiv_support.ordimage,
  PRIMARY KEY (name, format)
);

-- Reports: implementation (PL/SQL text), the object types offered for, formats and stylesheets.
CREATE TABLE IF NOT EXISTS qiv_metadata.rapport__rapport (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  rapportnavn varchar(100) PRIMARY KEY,
  tittel varchar(200) NOT NULL,
  implementasjon text
);
CREATE TABLE IF NOT EXISTS qiv_metadata.rapport__rapport_objekttype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  rapportnavn varchar(100) NOT NULL REFERENCES qiv_metadata.rapport__rapport ON DELETE CASCADE,
  tabell_id integer NOT NULL,
  PRIMARY KEY (rapportnavn, tabell_id)
);
CREATE TABLE IF NOT EXISTS qiv_metadata.rapport__format (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  formatnavn varchar(100) PRIMARY KEY,
  sorteringsnr integer
);
CREATE TABLE IF NOT EXISTS qiv_metadata.rapport__stylesheet (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  navn varchar(100) PRIMARY KEY,
  display_navn varchar(200),
  url varchar(1000),
  landskap varchar(1) DEFAULT '0',
  innhold text
);
CREATE TABLE IF NOT EXISTS qiv_metadata.rapport__rapport_med_format (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  rapportnavn varchar(100) NOT NULL REFERENCES qiv_metadata.rapport__rapport ON DELETE CASCADE,
  formatnavn varchar(100) NOT NULL REFERENCES qiv_metadata.rapport__format,
  stylesheetnavn varchar(100),
  PRIMARY KEY (rapportnavn, formatnavn)
);

-- Which viewer (frame class) of which package shows a table's objects.
CREATE TABLE IF NOT EXISTS qiv_metadata.app__tabell_viewer (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  tabell_id integer NOT NULL,
  viewer_id varchar(100) NOT NULL,
  pakke_id varchar(100) NOT NULL,
  prioritet integer NOT NULL DEFAULT 1,
  PRIMARY KEY (tabell_id, viewer_id, pakke_id)
);

-- The application's view of its tables (what the client reads and updates).
CREATE OR REPLACE VIEW qiv_metadata.ma_skjema__tabell AS
  SELECT rowid, tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering,
         default_felt_oppsett_id, default_soeke_oppsett_id, kategori_id, liste_query, skjema,
         sekvens, sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt,
         representerer_tabell_id, bruk_init_oppsett
    FROM qiv_metadata.skjema__tabell;
-- A table's default result and search layouts serve every user: only an administrator sets them,
-- and only to a public layout of the table (or to none: null, or 0 for the search's full tree).
CREATE OR REPLACE FUNCTION qiv_metadata.standardoppsett() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_tabell text := coalesce(OLD.display_navn, OLD.navn);
BEGIN
  IF NEW.default_felt_oppsett_id IS NOT DISTINCT FROM OLD.default_felt_oppsett_id
     AND NEW.default_soeke_oppsett_id IS NOT DISTINCT FROM OLD.default_soeke_oppsett_id THEN
    RETURN NEW;
  END IF;
  IF NOT qiv_metadata.er_admin() THEN
    PERFORM qiv_support.raise_application_error(-20030,
      format('Bare en administrator kan endre standardoppsettet for tabellen «%s»', v_tabell));
  END IF;
  IF (coalesce(NEW.default_felt_oppsett_id, 0) <> 0
      AND NEW.default_felt_oppsett_id IS DISTINCT FROM OLD.default_felt_oppsett_id
      AND NOT EXISTS (SELECT 1 FROM qiv_metadata.skjema__felt_oppsett o
                       WHERE o.felt_oppsett_id = NEW.default_felt_oppsett_id AND o.tabell_id = NEW.tabell_id
                         AND o.offentlig = '1'))
     OR (coalesce(NEW.default_soeke_oppsett_id, 0) <> 0
         AND NEW.default_soeke_oppsett_id IS DISTINCT FROM OLD.default_soeke_oppsett_id
         AND NOT EXISTS (SELECT 1 FROM qiv_metadata.skjema__soeke_oppsett o
                          WHERE o.soeke_oppsett_id = NEW.default_soeke_oppsett_id AND o.type_id = NEW.tabell_id
                            AND o.offentlig = '1')) THEN
    PERFORM qiv_support.raise_application_error(-20030,
      format('Standardoppsettet må være et offentlig oppsett for tabellen «%s»', v_tabell));
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS standardoppsett ON qiv_metadata.skjema__tabell;
CREATE TRIGGER standardoppsett BEFORE UPDATE OF default_felt_oppsett_id, default_soeke_oppsett_id
  ON qiv_metadata.skjema__tabell FOR EACH ROW EXECUTE FUNCTION qiv_metadata.standardoppsett();
CREATE OR REPLACE VIEW qiv_metadata.ma_skjema__tabell_for_appl AS
  SELECT rowid, applikasjon_id, tabell_id FROM qiv_metadata.skjema__tabell_for_appl;
CREATE OR REPLACE VIEW qiv_metadata.ma_skjema__tabell_kategori AS
  SELECT rowid, kategori_id, navn, super_kategori_id, sorteringsnr FROM qiv_metadata.skjema__tabell_kategori;

-- Sequences the client names without schema (public synonyms in Oracle) live in qiv_support.
CREATE SEQUENCE IF NOT EXISTS qiv_support.skjema__felt_oppsett_seq START 1000;
CREATE SEQUENCE IF NOT EXISTS qiv_support.skjema__soeke_oppsett_seq START 1000;

-- Public synonyms: views in qiv_support over the metadata tables named without schema.
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['ma_skjema__tabell', 'ma_skjema__tabell_for_appl', 'ma_skjema__tabell_kategori',
      'skjema__tabell', 'skjema__felt', 'skjema__fremmed_nokkel', 'skjema__intervall_felt',
      'skjema__bilde_felt', 'skjema__felt_oppsett', 'skjema__soeke_oppsett', 'skjema__operasjon',
      'v_skjema__init_oppsett__som_so', 'v_operasjon_imp_enkeltobjekt', 'tre__nodetype',
      'tre__barn_for_nodetype', 'app__tabell_viewer'] LOOP
    -- the layouts with the reader's rights, so that their rows stay hidden as in the tables
    EXECUTE format('CREATE OR REPLACE VIEW qiv_support.%I WITH (security_invoker = %s) AS SELECT * FROM qiv_metadata.%I',
                   n, n LIKE '%oppsett%', n);
    EXECUTE format('GRANT SELECT ON qiv_support.%I TO PUBLIC', n);
  END LOOP;
END $$;

-- Grants: everybody reads the metadata (the layouts as far as row-level security shows them); users
-- keep their layouts; the administrator edits, and sets a table's default layouts.
GRANT SELECT ON ALL TABLES IN SCHEMA qiv_metadata TO PUBLIC;
GRANT UPDATE (default_felt_oppsett_id, default_soeke_oppsett_id) ON qiv_metadata.ma_skjema__tabell TO "QIV_BRUKER";
GRANT UPDATE (default_felt_oppsett_id, default_soeke_oppsett_id) ON qiv_support.ma_skjema__tabell TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_metadata.skjema__felt_oppsett, qiv_support.skjema__felt_oppsett,
  qiv_metadata.skjema__soeke_oppsett, qiv_support.skjema__soeke_oppsett, qiv_metadata.skjema__init_oppsett,
  qiv_metadata.v_skjema__init_oppsett__som_so, qiv_support.v_skjema__init_oppsett__som_so TO "QIV_BRUKER";
GRANT USAGE, SELECT ON SEQUENCE qiv_support.skjema__felt_oppsett_seq, qiv_support.skjema__soeke_oppsett_seq,
  qiv_metadata.skjema__init_oppsett_seq TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA qiv_metadata TO "QIV_ADMIN";

-- qiv_role_admin: enabling the roles an application or a table needs. PostgreSQL members
-- inherit their granted roles, so they are always enabled; the package keeps the list of the
-- session's roles for tracing.
CREATE SCHEMA IF NOT EXISTS qiv_role_admin;
GRANT USAGE ON SCHEMA qiv_role_admin TO PUBLIC;

CREATE OR REPLACE FUNCTION qiv_role_admin.get_enabled_roles() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT coalesce(string_agg(role, ',' ORDER BY role), '') FROM qiv_support.session_roles
$$;

CREATE OR REPLACE PROCEDURE qiv_role_admin.enable_roles_for_meta_appl()
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('qiv.enabled_roles', qiv_role_admin.get_enabled_roles(), false);
END $$;

CREATE OR REPLACE PROCEDURE qiv_role_admin.enable_roles_for_meta_table(i_tabell_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qiv_metadata.skjema__tabell WHERE tabell_id = i_tabell_id) THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Ukjent tabell-id: ' || i_tabell_id);
  END IF;
  PERFORM set_config('qiv.enabled_roles', qiv_role_admin.get_enabled_roles(), false);
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA qiv_role_admin TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA qiv_role_admin TO PUBLIC;

-- Media metadata: the media card types (with their media object type, whether they hold
-- documents, and the relation their media groups have to them) and which media card types may
-- hang under which collection-object table, with which relations.
CREATE TABLE IF NOT EXISTS qiv_metadata.mb__objekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  tabell_id integer PRIMARY KEY REFERENCES qiv_metadata.skjema__tabell ON DELETE CASCADE,
  objekt_type varchar(100) NOT NULL,
  er_dokumentkort varchar(1) NOT NULL DEFAULT '0',
  relasjon_id integer
);
CREATE TABLE IF NOT EXISTS qiv_metadata.mb__samlingsobjekt_mediaobjekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  samlingsobjekt_tabell_id integer NOT NULL REFERENCES qiv_metadata.skjema__tabell ON DELETE CASCADE,
  mediakort_tabell_id integer NOT NULL REFERENCES qiv_metadata.mb__objekt ON DELETE CASCADE,
  relasjon_id integer NOT NULL,
  PRIMARY KEY (samlingsobjekt_tabell_id, mediakort_tabell_id, relasjon_id)
);
GRANT SELECT ON qiv_metadata.mb__objekt, qiv_metadata.mb__samlingsobjekt_mediaobjekt TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_metadata.mb__objekt, qiv_metadata.mb__samlingsobjekt_mediaobjekt TO "QIV_ADMIN";

-- The auto-upload settings of each user, per table and viewer (read and written only through
-- media_base, which runs as its owner and lets a user reach his own settings only).
CREATE TABLE IF NOT EXISTS qiv_metadata.mb__autoopplasting_oppsett (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  usr varchar(128) NOT NULL,
  tabell_id integer NOT NULL,
  viewer_id varchar(200) NOT NULL,
  fremkallingsprogram varchar(1000),
  raw_ekstensjon varchar(30),
  raw_mappe varchar(1000),
  fremkalte_mappe varchar(1000),
  overfoerte_mappe varchar(1000),
  mediakort_tabell_id integer,
  relasjon_id numeric,
  process_string text,
  er_aktivert varchar(1) NOT NULL DEFAULT '0',
  PRIMARY KEY (usr, tabell_id, viewer_id)
);
REVOKE ALL ON qiv_metadata.mb__autoopplasting_oppsett FROM PUBLIC;

-- media_base: the person universe (museum) of a media card table; -1 when none.
CREATE SCHEMA IF NOT EXISTS media_base;
GRANT USAGE ON SCHEMA media_base TO PUBLIC;
CREATE OR REPLACE FUNCTION media_base.get_personuniversformediakort(i_tabell_id numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT person_univers FROM qiv_metadata.skjema__tabell WHERE tabell_id = i_tabell_id), -1)
$$;
GRANT EXECUTE ON FUNCTION media_base.get_personuniversformediakort(numeric) TO PUBLIC;

-- qiv_charutil: sound codes, normalised spellings and reversal for the advanced string search.
CREATE SCHEMA IF NOT EXISTS qiv_charutil;
GRANT USAGE ON SCHEMA qiv_charutil TO PUBLIC;

-- Folds a text to a canonical Norwegian spelling: upper case, diacritics removed, the variants
-- of Æ, Ø and Å (AE, Ä; OE, Ö; AA) joined, doubled letters made single, and a few spellings
-- that sound alike (CH/K, PH/F, TH/T, W/V, Z/S, QU/KV) folded. Blanks are kept.
CREATE OR REPLACE FUNCTION qiv_charutil.fold(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  t text;
BEGIN
  IF s IS NULL THEN
    RETURN NULL;
  END IF;
  t := upper(s);
  t := translate(t, 'ÀÁÂÃÈÉÊËÌÍÎÏÒÓÔÕÙÚÛÜÝÇÑÐŠŽ', 'AAAAEEEEIIIIOOOOUUUUYCNDSZ');
  t := replace(t, 'Ä', 'Æ');
  t := replace(t, 'Ö', 'Ø');
  t := replace(t, 'AE', 'Æ');
  t := replace(t, 'OE', 'Ø');
  t := replace(t, 'AA', 'Å');
  t := replace(t, 'QU', 'KV');
  t := replace(t, 'CH', 'K');
  t := replace(t, 'PH', 'F');
  t := replace(t, 'TH', 'T');
  t := translate(t, 'WZQ', 'VSK');
  t := regexp_replace(t, '([A-ZÆØÅ])\1+', '\1', 'g');
  RETURN t;
END $$;

CREATE OR REPLACE FUNCTION qiv_charutil.normalize(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT qiv_charutil.fold(regexp_replace(s, '\s+', ' ', 'g'))
$$;

-- The same for a search argument: the wildcards % and _ are kept as typed.
CREATE OR REPLACE FUNCTION qiv_charutil.normalize_arg(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT qiv_charutil.fold(regexp_replace(s, '\s+', ' ', 'g'))
$$;

CREATE OR REPLACE FUNCTION qiv_charutil.reverse(s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.reverse(s) $$;

-- A Norwegian sound code: the first letter of the folded text followed by digits for the
-- following consonant groups (vowels, H, J and blanks separate), like Soundex but with the
-- Norwegian letters as vowels and KJ/SKJ/SJ/TJ taken as one sound. Always four places: padded
-- with 0, cut after the fourth, so that codes of long names compare as those of short ones.
CREATE OR REPLACE FUNCTION qiv_charutil.nor_soundex(s text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  t text;
  c text;
  code text;
  d text;
  last text := '';
  i integer;
BEGIN
  t := regexp_replace(qiv_charutil.fold(s), '[^A-ZÆØÅ]', '', 'g');
  IF t IS NULL OR t = '' THEN
    RETURN NULL;
  END IF;
  t := replace(t, 'SKJ', 'X');
  t := replace(t, 'KJ', 'X');
  t := replace(t, 'TJ', 'X');
  t := replace(t, 'SJ', 'X');
  t := replace(t, 'GJ', 'J');
  t := replace(t, 'HJ', 'J');
  t := replace(t, 'HV', 'V');
  t := replace(t, 'DT', 'T');
  code := substr(t, 1, 1);
  FOR i IN 1 .. length(t) LOOP
    c := substr(t, i, 1);
    d := CASE
      WHEN c IN ('B', 'F', 'P', 'V') THEN '1'
      WHEN c IN ('C', 'G', 'K', 'S', 'X') THEN '2'
      WHEN c IN ('D', 'T') THEN '3'
      WHEN c = 'L' THEN '4'
      WHEN c IN ('M', 'N') THEN '5'
      WHEN c = 'R' THEN '6'
      WHEN c IN ('H') THEN ''
      ELSE '0' END;
    IF i > 1 AND d NOT IN ('', '0') AND d <> last THEN
      code := code || d;
    END IF;
    IF d <> '' THEN
      last := d;
    END IF;
  END LOOP;
  RETURN rpad(code, 4, '0');
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA qiv_charutil TO PUBLIC;

-- Text search in context fields: contains(column, query) > 0 when the query matches.
-- The query holds words; "and"/"&" join words that must all occur, "or"/"|" alternatives;
-- % is a wildcard inside a word. Letter case and Norwegian spelling variants are ignored.
CREATE OR REPLACE FUNCTION qiv_support.contains(doc text, query text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  d text;
  alt text;
  term text;
  ok boolean;
  pattern text;
BEGIN
  IF doc IS NULL OR query IS NULL OR btrim(query) = '' THEN
    RETURN 0;
  END IF;
  d := ' ' || regexp_replace(qiv_charutil.fold(doc), '[^A-ZÆØÅ0-9%]+', ' ', 'g') || ' ';
  FOREACH alt IN ARRAY regexp_split_to_array(qiv_charutil.fold(query), '\s*(\|| OR )\s*') LOOP
    ok := true;
    FOR term IN SELECT x FROM regexp_split_to_table(alt, '\s*(&| AND |\s)\s*') AS x LOOP
      term := regexp_replace(term, '[^A-ZÆØÅ0-9%_]', '', 'g');
      CONTINUE WHEN term = '' OR term IN ('AND', 'OR');
      pattern := '% ' || term || ' %';
      IF d NOT LIKE pattern THEN
        ok := false;
        EXIT;
      END IF;
    END LOOP;
    IF ok THEN
      RETURN 100;
    END IF;
  END LOOP;
  RETURN 0;
END $$;
GRANT EXECUTE ON FUNCTION qiv_support.contains(text, text) TO PUBLIC;
