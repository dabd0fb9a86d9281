-- Module version control: the program file and its package files, each stored version
-- compressed (one zlib stream) in a BLOB, with its uncompressed size in bytes and the SHA-256
-- of the stored (compressed) stream in sjekksum, as 64 lower-case hexadecimal digits.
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
--  * A stored file (the large object) belongs to the role QIV_ADMIN, whichever administrator
--    registered it: only administrators may write or unlink it, the version's read role may read
--    it, and nobody else has any right to it.
--  * The server computes sjekksum when a row is inserted or given another file, and again when
--    the registering transaction commits; what a client writes into it does not stay. A client checks the size and the
--    checksum of every file it downloads before it puts the file in place.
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
  sjekksum varchar(64),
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
  sjekksum varchar(64),
  "ktrl#les_rolle" varchar(30),
  registrert timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  registrert_av varchar(100) NOT NULL DEFAULT session_user,
  PRIMARY KEY (pakke_id, versjon)
);
ALTER TABLE qiv_metadata.app__app_versjonar ADD COLUMN IF NOT EXISTS sjekksum varchar(64);
ALTER TABLE qiv_metadata.app__pakke_versjonar ADD COLUMN IF NOT EXISTS sjekksum varchar(64);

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
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$ SELECT coalesce(nullif(upper(trim(rolle)), ''), 'QIV_BRUKER') $$;

-- True when the current user may read a version with this read role. The views below ask both
-- for every user, whose own schema comes first in his search path: they set their own.
CREATE OR REPLACE FUNCTION qiv_metadata.app__kan_lese(rolle text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                  WHERE r.rolname = qiv_metadata.app__lese_rolle(rolle)
                    AND pg_has_role(current_user, r.oid, 'MEMBER'))
$$;
GRANT EXECUTE ON FUNCTION qiv_metadata.app__kan_lese(text), qiv_metadata.app__lese_rolle(text) TO PUBLIC;

-- The stored file of a new version, or the new file of a version, goes to the administrators
-- (qiv_support.blob_hand_over refuses a file that is not the caller's); afterwards it follows
-- the version's read role. A deleted version takes its file with it (qiv_support.blob_unlink).
CREATE OR REPLACE FUNCTION qiv_metadata.app__versjon_fil() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_new jsonb := pg_catalog.to_jsonb(NEW);
  v_old jsonb;
  v_col text := TG_ARGV[0];
BEGIN
  IF TG_OP = 'UPDATE' THEN
    v_old := pg_catalog.to_jsonb(OLD);
    IF (v_old ->> v_col) IS NOT DISTINCT FROM (v_new ->> v_col) THEN
      PERFORM qiv_support.blob_grant_read((v_new ->> v_col)::oid::qiv_support.blob,
                                          qiv_metadata.app__lese_rolle(v_new ->> 'ktrl#les_rolle'),
                                          qiv_metadata.app__lese_rolle(v_old ->> 'ktrl#les_rolle'));
      RETURN NULL;
    END IF;
  END IF;
  IF (v_new ->> v_col) IS NOT NULL THEN
    PERFORM qiv_support.blob_hand_over((v_new ->> v_col)::oid, 'QIV_ADMIN',
                                       qiv_metadata.app__lese_rolle(v_new ->> 'ktrl#les_rolle'));
  END IF;
  RETURN NULL;
END $$;

-- The checksum of a stored file: SHA-256 of the stream as stored, in hexadecimal (null without
-- a file).
CREATE OR REPLACE FUNCTION qiv_metadata.app__sjekksum(b qiv_support.blob) RETURNS varchar
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_catalog.encode(pg_catalog.sha256(pg_catalog.lo_get(b::oid)), 'hex')::varchar
$$;

-- The checksum of a version row is the server's: a new row, or a row given another file, gets
-- the checksum of its file; any other change keeps the checksum as it was (a file changed
-- behind its row's back stays found out), unless the registering transaction's commit asks
-- for it (below).
CREATE OR REPLACE FUNCTION qiv_metadata.app__sett_sjekksum() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_fil text := pg_catalog.to_jsonb(NEW) ->> TG_ARGV[0];
BEGIN
  IF TG_OP = 'UPDATE' AND v_fil IS NOT DISTINCT FROM (pg_catalog.to_jsonb(OLD) ->> TG_ARGV[0])
     AND pg_catalog.current_setting('qiv_metadata.ny_sjekksum', true) IS DISTINCT FROM 'ja' THEN
    NEW.sjekksum := OLD.sjekksum;
  ELSE
    NEW.sjekksum := qiv_metadata.app__sjekksum(v_fil::oid::qiv_support.blob);
  END IF;
  RETURN NEW;
END $$;

-- The file is written after its row is inserted, in the same transaction: when that commits,
-- the row takes the checksum of the file as it was left.
CREATE OR REPLACE FUNCTION qiv_metadata.app__sjekksum_ved_commit() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_catalog.set_config('qiv_metadata.ny_sjekksum', 'ja', true);
  EXECUTE pg_catalog.format('UPDATE %I.%I SET sjekksum = NULL WHERE rowid = $1', TG_TABLE_SCHEMA, TG_TABLE_NAME)
    USING NEW.rowid;
  PERFORM pg_catalog.set_config('qiv_metadata.ny_sjekksum', '', true);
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
    EXECUTE format('CREATE TRIGGER app__versjon_unlink AFTER INSERT OR UPDATE OF %I OR DELETE ON qiv_metadata.%I '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_support.blob_unlink(%L)', t.col, t.tab, t.col);
    EXECUTE format('DROP TRIGGER IF EXISTS app__sett_sjekksum ON qiv_metadata.%I', t.tab);
    EXECUTE format('CREATE TRIGGER app__sett_sjekksum BEFORE INSERT OR UPDATE ON qiv_metadata.%I '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_metadata.app__sett_sjekksum(%L)', t.tab, t.col);
    EXECUTE format('DROP TRIGGER IF EXISTS app__sjekksum_ved_commit ON qiv_metadata.%I', t.tab);
    EXECUTE format('CREATE CONSTRAINT TRIGGER app__sjekksum_ved_commit AFTER INSERT OR UPDATE OF %I '
                   'ON qiv_metadata.%I DEFERRABLE INITIALLY DEFERRED '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_metadata.app__sjekksum_ved_commit()', t.col, t.tab);
    -- Versions stored before their files had these owners and checksums get them.
    EXECUTE format('SELECT qiv_support.blob_hand_over(v.%1$I::oid, %2$L, qiv_metadata.app__lese_rolle(v."ktrl#les_rolle")) '
                   'FROM qiv_metadata.%3$I v JOIN pg_catalog.pg_largeobject_metadata m ON m.oid = v.%1$I::oid '
                   'WHERE pg_catalog.pg_get_userbyid(m.lomowner) <> %2$L', t.col, 'QIV_ADMIN', t.tab);
    PERFORM set_config('qiv_metadata.ny_sjekksum', 'ja', true);
    EXECUTE format('UPDATE qiv_metadata.%I SET sjekksum = NULL WHERE %I IS NOT NULL AND sjekksum IS NULL', t.tab, t.col);
    PERFORM set_config('qiv_metadata.ny_sjekksum', '', true);
  END LOOP;
END $$;

-- The views the client reads. They show each user the versions of the read roles he has, and
-- keep the others from any condition of his own (security barriers).
CREATE OR REPLACE VIEW qiv_metadata.app__app_versjon_alle WITH (security_barrier) AS
  SELECT v.rowid, v.binkode, v.app_id, v.versjon, v.bytes, v.sjekksum
    FROM qiv_metadata.app__app_versjonar v
   WHERE qiv_metadata.app__kan_lese(v."ktrl#les_rolle");

CREATE OR REPLACE VIEW qiv_metadata.app__app_versjon AS
  SELECT v.rowid, a.app_namn, v.versjon, v.bytes, a.katalog, a.app_id, v.sjekksum
    FROM qiv_metadata.app__applikasjon a
    JOIN qiv_metadata.app__app_versjon_alle v ON v.app_id = a.app_id
   WHERE v.versjon = (SELECT max(w.versjon) FROM qiv_metadata.app__app_versjon_alle w WHERE w.app_id = a.app_id);

CREATE OR REPLACE VIEW qiv_metadata.app__pakke_versjon_alle WITH (security_barrier) AS
  SELECT v.rowid, v.bpl, v.pakke_id, v.versjon, v.bytes, v.sjekksum
    FROM qiv_metadata.app__pakke_versjonar v
   WHERE qiv_metadata.app__kan_lese(v."ktrl#les_rolle");

CREATE OR REPLACE VIEW qiv_metadata.app__pakke_versjon AS
  SELECT v.rowid, p.pakke_namn, v.versjon, v.bytes, p.katalog, p.pakke_id, v.sjekksum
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
