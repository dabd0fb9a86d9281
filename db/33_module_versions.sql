-- Module version control: the program file and its package files, each stored version
-- compressed (one zlib stream) in a BLOB, with its uncompressed size in bytes.
--  * A version is the file's four version numbers a.b.c.d packed as (a << 48) + (b << 32) +
--    (c << 16) + d.
--  * "ktrl#les_rolle" names the role that may read a version; empty: every user (QIV_BRUKER).
--    The read role also decides who may read the stored file itself (the large object).
--  * app__app_versjon and app__pakke_versjon give, per program or package, the newest version
--    the user may read: the one a client should run. app__app_versjon_alle and
--    app__pakke_versjon_alle give the file of every version the user may read.
--  * An insert of a program or package that is known already is taken without complaint (a
--    new version of a known file inserts its name again); a second row of one version is a
--    unique violation.
--  * Everybody reads the views, the packages and which package versions each program version
--    uses (a client upgrades a program with the libraries it uses); only QIV_ADMIN registers,
--    changes and deletes versions.
-- The tables live in qiv_metadata; the client names them without schema (public synonyms in
-- Oracle), so each has a view of the same name in qiv_support.

CREATE TABLE IF NOT EXISTS qiv_metadata.app__applikasjon (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  app_id varchar(100) PRIMARY KEY,           -- the file name upper-cased
  app_namn varchar(100) NOT NULL,             -- the file name
  katalog varchar(260) NOT NULL DEFAULT '{app}'
);

CREATE TABLE IF NOT EXISTS qiv_metadata.app__app_versjonar (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  app_id varchar(100) NOT NULL REFERENCES qiv_metadata.app__applikasjon,
  versjon numeric(20) NOT NULL,
  binkode qiv_support.blob,
  bytes bigint,
  "ktrl#les_rolle" varchar(30),
  registrert timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  registrert_av varchar(100) NOT NULL DEFAULT session_user,
  PRIMARY KEY (app_id, versjon)
);

CREATE TABLE IF NOT EXISTS qiv_metadata.app__pakke (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  pakke_id varchar(100) GENERATED ALWAYS AS (upper(pakke_namn)) STORED PRIMARY KEY,
  pakke_namn varchar(100) NOT NULL,
  reg_prosedyre varchar(100),
  katalog varchar(260) NOT NULL DEFAULT '{app}'
);

CREATE TABLE IF NOT EXISTS qiv_metadata.app__pakke_versjonar (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  pakke_id varchar(100) NOT NULL REFERENCES qiv_metadata.app__pakke,
  versjon numeric(20) NOT NULL,
  bpl qiv_support.blob,
  bytes bigint,
  "ktrl#les_rolle" varchar(30),
  registrert timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  registrert_av varchar(100) NOT NULL DEFAULT session_user,
  PRIMARY KEY (pakke_id, versjon)
);

-- A package version requires a base package version.
CREATE TABLE IF NOT EXISTS qiv_metadata.app__pakke_versjonar_kopling (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  pakke_id varchar(100) NOT NULL,
  versjon numeric(20) NOT NULL,
  basis_pakke_id varchar(100) NOT NULL,
  basis_versjon numeric(20) NOT NULL,
  PRIMARY KEY (pakke_id, versjon, basis_pakke_id, basis_versjon),
  FOREIGN KEY (pakke_id, versjon) REFERENCES qiv_metadata.app__pakke_versjonar,
  FOREIGN KEY (basis_pakke_id, basis_versjon) REFERENCES qiv_metadata.app__pakke_versjonar
);

-- A program version uses a package version.
CREATE TABLE IF NOT EXISTS qiv_metadata.app__app_pakke_ver_kpl (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  app_id varchar(100) NOT NULL,
  app_versjon numeric(20) NOT NULL,
  pakke_id varchar(100) NOT NULL,
  pakke_versjon numeric(20) NOT NULL,
  PRIMARY KEY (app_id, app_versjon, pakke_id, pakke_versjon),
  FOREIGN KEY (app_id, app_versjon) REFERENCES qiv_metadata.app__app_versjonar,
  FOREIGN KEY (pakke_id, pakke_versjon) REFERENCES qiv_metadata.app__pakke_versjonar
);

-- A known program or package inserted again is skipped.
CREATE OR REPLACE FUNCTION qiv_metadata.app__skip_known() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_TABLE_NAME = 'app__applikasjon' THEN
    IF EXISTS (SELECT 1 FROM qiv_metadata.app__applikasjon WHERE app_id = NEW.app_id) THEN
      RETURN NULL;
    END IF;
  ELSIF EXISTS (SELECT 1 FROM qiv_metadata.app__pakke WHERE pakke_id = upper(NEW.pakke_namn)) THEN
    RETURN NULL;
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS app__skip_known ON qiv_metadata.app__applikasjon;
CREATE TRIGGER app__skip_known BEFORE INSERT ON qiv_metadata.app__applikasjon
  FOR EACH ROW EXECUTE FUNCTION qiv_metadata.app__skip_known();
DROP TRIGGER IF EXISTS app__skip_known ON qiv_metadata.app__pakke;
CREATE TRIGGER app__skip_known BEFORE INSERT ON qiv_metadata.app__pakke
  FOR EACH ROW EXECUTE FUNCTION qiv_metadata.app__skip_known();

-- The role that reads a version: its own, or every user.
CREATE OR REPLACE FUNCTION qiv_metadata.app__lese_rolle(rolle text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(nullif(upper(trim(rolle)), ''), 'QIV_BRUKER') $$;

-- True when the current user may read a version with this read role.
CREATE OR REPLACE FUNCTION qiv_metadata.app__kan_lese(rolle text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM pg_roles r
                  WHERE r.rolname = qiv_metadata.app__lese_rolle(rolle)
                    AND pg_has_role(current_user, r.oid, 'MEMBER'))
$$;
GRANT EXECUTE ON FUNCTION qiv_metadata.app__kan_lese(text), qiv_metadata.app__lese_rolle(text) TO PUBLIC;

-- The stored file follows the version's read role; a deleted version takes its file with it.
CREATE OR REPLACE FUNCTION qiv_metadata.app__versjon_fil() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_new jsonb := to_jsonb(NEW);
  v_old jsonb;
  v_col text := TG_ARGV[0];
BEGIN
  IF TG_OP = 'UPDATE' THEN
    v_old := to_jsonb(OLD);
    IF (v_old ->> v_col) IS NOT DISTINCT FROM (v_new ->> v_col) THEN
      PERFORM qiv_support.blob_grant_read((v_new ->> v_col)::oid::qiv_support.blob,
                                          qiv_metadata.app__lese_rolle(v_new ->> 'ktrl#les_rolle'),
                                          qiv_metadata.app__lese_rolle(v_old ->> 'ktrl#les_rolle'));
      RETURN NULL;
    END IF;
  END IF;
  PERFORM qiv_support.blob_grant_read((v_new ->> v_col)::oid::qiv_support.blob,
                                      qiv_metadata.app__lese_rolle(v_new ->> 'ktrl#les_rolle'), NULL);
  RETURN NULL;
END $$;

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT * FROM (VALUES ('app__app_versjonar', 'binkode'), ('app__pakke_versjonar', 'bpl')) AS v(tab, col) LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS app__versjon_fil ON qiv_metadata.%I', t.tab);
    EXECUTE format('CREATE TRIGGER app__versjon_fil AFTER INSERT OR UPDATE ON qiv_metadata.%I '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_metadata.app__versjon_fil(%L)', t.tab, t.col);
    EXECUTE format('DROP TRIGGER IF EXISTS app__versjon_unlink ON qiv_metadata.%I', t.tab);
    EXECUTE format('CREATE TRIGGER app__versjon_unlink AFTER UPDATE OF %I OR DELETE ON qiv_metadata.%I '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_support.blob_unlink(%L)', t.col, t.tab, t.col);
  END LOOP;
END $$;

-- The views the client reads.
CREATE OR REPLACE VIEW qiv_metadata.app__app_versjon_alle AS
  SELECT v.rowid, v.binkode, v.app_id, v.versjon, v.bytes
    FROM qiv_metadata.app__app_versjonar v
   WHERE qiv_metadata.app__kan_lese(v."ktrl#les_rolle");

CREATE OR REPLACE VIEW qiv_metadata.app__app_versjon AS
  SELECT v.rowid, a.app_namn, v.versjon, v.bytes, a.katalog, a.app_id
    FROM qiv_metadata.app__applikasjon a
    JOIN qiv_metadata.app__app_versjon_alle v ON v.app_id = a.app_id
   WHERE v.versjon = (SELECT max(w.versjon) FROM qiv_metadata.app__app_versjon_alle w WHERE w.app_id = a.app_id);

CREATE OR REPLACE VIEW qiv_metadata.app__pakke_versjon_alle AS
  SELECT v.rowid, v.bpl, v.pakke_id, v.versjon, v.bytes
    FROM qiv_metadata.app__pakke_versjonar v
   WHERE qiv_metadata.app__kan_lese(v."ktrl#les_rolle");

CREATE OR REPLACE VIEW qiv_metadata.app__pakke_versjon AS
  SELECT v.rowid, p.pakke_namn, v.versjon, v.bytes, p.katalog, p.pakke_id
    FROM qiv_metadata.app__pakke p
    JOIN qiv_metadata.app__pakke_versjon_alle v ON v.pakke_id = p.pakke_id
   WHERE v.versjon = (SELECT max(w.versjon) FROM qiv_metadata.app__pakke_versjon_alle w WHERE w.pakke_id = p.pakke_id);

-- Public synonyms.
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['app__applikasjon', 'app__app_versjonar', 'app__pakke', 'app__pakke_versjonar',
      'app__pakke_versjonar_kopling', 'app__app_pakke_ver_kpl', 'app__app_versjon', 'app__app_versjon_alle',
      'app__pakke_versjon', 'app__pakke_versjon_alle'] LOOP
    EXECUTE format('CREATE OR REPLACE VIEW qiv_support.%I AS SELECT * FROM qiv_metadata.%I', n, n);
  END LOOP;
END $$;

-- The local administrator sees the administration menu of the program.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'QIVR_LOKALADM') THEN
    CREATE ROLE "QIVR_LOKALADM" NOLOGIN;
  END IF;
END $$;
GRANT "QIVR_LOKALADM" TO "KOLVANE_ADMIN";

-- Rights: everybody reads what he may run; the administrator keeps the versions.
REVOKE ALL ON qiv_metadata.app__applikasjon, qiv_metadata.app__app_versjonar, qiv_metadata.app__pakke,
  qiv_metadata.app__pakke_versjonar, qiv_metadata.app__pakke_versjonar_kopling, qiv_metadata.app__app_pakke_ver_kpl,
  qiv_support.app__applikasjon, qiv_support.app__app_versjonar, qiv_support.app__pakke,
  qiv_support.app__pakke_versjonar, qiv_support.app__pakke_versjonar_kopling, qiv_support.app__app_pakke_ver_kpl
  FROM PUBLIC;
GRANT SELECT ON qiv_metadata.app__app_versjon, qiv_metadata.app__app_versjon_alle, qiv_metadata.app__pakke_versjon,
  qiv_metadata.app__pakke_versjon_alle, qiv_support.app__app_versjon, qiv_support.app__app_versjon_alle,
  qiv_support.app__pakke_versjon, qiv_support.app__pakke_versjon_alle TO PUBLIC;
GRANT SELECT ON qiv_metadata.app__pakke, qiv_metadata.app__app_pakke_ver_kpl, qiv_support.app__pakke,
  qiv_support.app__app_pakke_ver_kpl TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_metadata.app__applikasjon, qiv_metadata.app__app_versjonar,
  qiv_metadata.app__pakke, qiv_metadata.app__pakke_versjonar, qiv_metadata.app__pakke_versjonar_kopling,
  qiv_metadata.app__app_pakke_ver_kpl, qiv_support.app__applikasjon, qiv_support.app__app_versjonar,
  qiv_support.app__pakke, qiv_support.app__pakke_versjonar, qiv_support.app__pakke_versjonar_kopling,
  qiv_support.app__app_pakke_ver_kpl TO "QIV_ADMIN";

-- The demo program, registered at the version it is built as (the project's version in
-- CMakeLists.txt, 1.0.0.0). No file is stored with it: a client that is older than it is told
-- that the stored file cannot be used, and the administrator registers the real file from the
-- dialog "Applikasjonsvedlikahald".
INSERT INTO qiv_metadata.app__applikasjon (app_id, app_namn) VALUES ('KOLVANE', 'kolvane');
INSERT INTO qiv_metadata.app__app_versjonar (app_id, versjon, binkode, bytes, registrert_av)
  SELECT 'KOLVANE', (1::numeric * 281474976710656), NULL, 0, 'KOLVANE_ADMIN'
   WHERE NOT EXISTS (SELECT 1 FROM qiv_metadata.app__app_versjonar WHERE app_id = 'KOLVANE');
