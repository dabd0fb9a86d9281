-- Support for the Oracle dialect the client writes: userenv context, session roles,
-- raise_application_error, BFILE values and PL/SQL boolean conversion.
CREATE EXTENSION IF NOT EXISTS orafce;

CREATE SCHEMA IF NOT EXISTS qiv_support;
GRANT USAGE ON SCHEMA qiv_support TO PUBLIC;
GRANT USAGE ON SCHEMA oracle, dbms_pipe, dbms_alert, dbms_output, dbms_utility TO PUBLIC;
-- orafce's dbms_alert.signal runs as its owner, the superuser, and writes into a table it finds
-- by the caller's search path, where the caller can put a table of his own with his own
-- triggers: they would run as the superuser. Nobody may call it (the program's alerts are
-- notifications, pg_notify).
REVOKE ALL ON FUNCTION dbms_alert.signal(text, text), dbms_alert.defered_signal() FROM PUBLIC;

-- sys_context('userenv', ...): the attributes the program asks for.
CREATE OR REPLACE FUNCTION qiv_support.sys_context(namespace text, attribute text)
RETURNS varchar LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF upper(namespace) <> 'USERENV' THEN
    RETURN NULL;
  END IF;
  RETURN CASE upper(attribute)
    WHEN 'CURRENT_SCHEMA' THEN upper(current_schema())
    WHEN 'SESSIONID' THEN pg_backend_pid()::text
    WHEN 'SID' THEN pg_backend_pid()::text
    WHEN 'SESSION_USER' THEN session_user::text
    WHEN 'CURRENT_USER' THEN current_user::text
    WHEN 'DB_NAME' THEN current_database()::text
    WHEN 'MODULE' THEN current_setting('application_name')
    WHEN 'LANGUAGE' THEN 'NORWEGIAN_NORWAY.AL32UTF8'
    ELSE NULL END;
END $$;

-- The enabled roles of the session, upper case, as Oracle's SESSION_ROLES.
CREATE OR REPLACE VIEW qiv_support.session_roles AS
  SELECT upper(r.rolname)::varchar AS role
    FROM pg_roles r
   WHERE r.rolname <> current_user
     AND r.rolname NOT LIKE 'pg\_%'
     AND pg_has_role(current_user, r.oid, 'MEMBER');
GRANT SELECT ON qiv_support.session_roles TO PUBLIC;

CREATE OR REPLACE FUNCTION qiv_support.uid() RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT oid::integer FROM pg_catalog.pg_roles WHERE rolname = current_user $$;

-- Concatenation as Oracle does it: a null part counts as an empty text, so 'Nord' || null is
-- 'Nord' (only null || null is null). These operators stand before pg_catalog's in the search
-- path of every session and therefore take the place of its text concatenations there.
CREATE OR REPLACE FUNCTION qiv_support.concat_text(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN a IS NULL THEN b WHEN b IS NULL THEN a ELSE a OPERATOR(pg_catalog.||) b END $$;
CREATE OR REPLACE FUNCTION qiv_support.concat_any_text(a anynonarray, b text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN a IS NULL THEN b WHEN b IS NULL THEN a::text ELSE a::text OPERATOR(pg_catalog.||) b END $$;
CREATE OR REPLACE FUNCTION qiv_support.concat_text_any(a text, b anynonarray) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN a IS NULL THEN b::text WHEN b IS NULL THEN a ELSE a OPERATOR(pg_catalog.||) b::text END $$;
DO $$
DECLARE
  s record;
BEGIN
  FOR s IN SELECT * FROM (VALUES ('text', 'text', 'concat_text'), ('anynonarray', 'text', 'concat_any_text'),
                                 ('text', 'anynonarray', 'concat_text_any')) AS t(l, r, f)
  LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_operator
                    WHERE oprname = '||' AND oprnamespace = 'qiv_support'::regnamespace
                      AND oprleft = s.l::regtype AND oprright = s.r::regtype) THEN
      EXECUTE format('CREATE OPERATOR qiv_support.|| (LEFTARG = %s, RIGHTARG = %s, FUNCTION = qiv_support.%I)',
                     s.l, s.r, s.f);
    END IF;
  END LOOP;
END $$;

-- raise_application_error(-20001, 'tekst') gives "ORA-20001: tekst", which the client maps back.
CREATE OR REPLACE FUNCTION qiv_support.raise_application_error(code integer, message text, keep boolean DEFAULT false)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = 'P0001',
    MESSAGE = 'ORA-' || lpad(abs(code)::text, 5, '0') || ': ' || coalesce(message, '');
END $$;

-- Server directories, as Oracle's DIRECTORY objects, and BFILE values pointing into them. A
-- directory with a path is a folder of the server's disk; one without holds its files in the
-- database itself (qiv_support.lagret_fil): no client can name a disk path that reaches them.
-- lese_rolle, when given, is the role whose members may read the directory's files.
CREATE TABLE IF NOT EXISTS qiv_support.directories (
  directory_name varchar(128) PRIMARY KEY,
  path text
);
ALTER TABLE qiv_support.directories ALTER COLUMN path DROP NOT NULL;
ALTER TABLE qiv_support.directories ADD COLUMN IF NOT EXISTS lese_rolle varchar(128);
GRANT SELECT ON qiv_support.directories TO PUBLIC;

DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_support' AND t.typname = 'bfile') THEN
    CREATE TYPE qiv_support.bfile AS (directory_name varchar(128), filename text);
  END IF;
END $$;

-- The files of the directories held in the database: one large object each, written inside the
-- writer's transaction, so that a rollback takes the file with it. A row without content is a
-- name handed out for a file still to be written (by the user in eier). Nobody reaches the table
-- or the large objects but the routines below and the media server package, which run as their
-- owner; the large objects belong to him, so no user writes or unlinks them himself.
CREATE TABLE IF NOT EXISTS qiv_support.lagret_fil (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  directory_name varchar(128) NOT NULL REFERENCES qiv_support.directories,
  filename text NOT NULL,
  innhold oid,
  bytes bigint,
  eier name NOT NULL DEFAULT session_user,
  opprettet timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  PRIMARY KEY (directory_name, filename)
);
REVOKE ALL ON qiv_support.lagret_fil FROM PUBLIC;
-- The names a user was given and never wrote: the media server clears his old ones each time it
-- hands out a name, which must not read the whole table.
CREATE INDEX IF NOT EXISTS lagret_fil_uskrevet_i ON qiv_support.lagret_fil (eier, opprettet) WHERE innhold IS NULL;

CREATE OR REPLACE FUNCTION qiv_support.bfilename(directory_name text, filename text)
RETURNS qiv_support.bfile LANGUAGE sql IMMUTABLE AS
$$ SELECT ROW(directory_name, filename)::qiv_support.bfile $$;

-- Where a BFILE's bytes are: the disk path of a file in a folder, or the large object of a file
-- held in the database. Refuses a name that climbs out of its directory, a directory that does
-- not exist and a reader outside the directory's read role; null for a null BFILE and, with
-- must_exist false, for a file that is not there.
CREATE OR REPLACE FUNCTION qiv_support.bfile_locate(f qiv_support.bfile, must_exist boolean,
                                                    OUT disk_path text, OUT innhold oid, OUT bytes bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  d qiv_support.directories;
BEGIN
  IF f IS NULL OR f.filename IS NULL THEN
    RETURN;
  END IF;
  IF f.filename ~ '(^|/)\.\.(/|$)' OR f.filename LIKE '/%' THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-22285: ugyldig filnavn: ' || f.filename;
  END IF;
  SELECT * INTO d FROM qiv_support.directories WHERE directory_name = upper(f.directory_name);
  IF d.directory_name IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-22285: katalogen finnes ikke: ' || f.directory_name;
  END IF;
  IF d.lese_rolle IS NOT NULL AND NOT pg_catalog.pg_has_role(session_user, d.lese_rolle, 'MEMBER') THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = 'ORA-22286: du har ikke lesetilgang til katalogen ' || d.directory_name;
  END IF;
  IF d.path IS NOT NULL THEN
    disk_path := d.path || '/' || f.filename;
    bytes := (pg_catalog.pg_stat_file(disk_path, true)).size;
  ELSE
    SELECT l.innhold, l.bytes INTO innhold, bytes
      FROM qiv_support.lagret_fil l
     WHERE l.directory_name = d.directory_name AND l.filename = f.filename AND l.innhold IS NOT NULL;
  END IF;
  IF bytes IS NULL AND must_exist THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-22288: filen finnes ikke: ' || f.filename;
  END IF;
END $$;
REVOKE ALL ON FUNCTION qiv_support.bfile_locate(qiv_support.bfile, boolean) FROM PUBLIC;

-- Reads the file a BFILE names, whole. Runs as its owner (allowed to read server files and the
-- stored files); only files directly inside a registered directory can be read.
CREATE OR REPLACE FUNCTION qiv_support.bfile_read(f qiv_support.bfile)
RETURNS bytea LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  w record;
BEGIN
  w := qiv_support.bfile_locate(f, true);
  IF w.innhold IS NOT NULL THEN
    RETURN pg_catalog.lo_get(w.innhold);
  ELSIF w.disk_path IS NOT NULL THEN
    RETURN pg_catalog.pg_read_binary_file(w.disk_path);
  END IF;
  RETURN NULL;
END $$;

-- A piece of the file: at most amount bytes from offset (0 is the first byte); empty at the end.
CREATE OR REPLACE FUNCTION qiv_support.bfile_read(f qiv_support.bfile, "offset" bigint, amount integer)
RETURNS bytea LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  w record;
BEGIN
  IF "offset" < 0 OR amount < 0 THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-21560: ugyldig posisjon eller lengde';
  END IF;
  w := qiv_support.bfile_locate(f, true);
  IF "offset" >= w.bytes THEN
    RETURN ''::bytea;
  ELSIF w.innhold IS NOT NULL THEN
    RETURN pg_catalog.lo_get(w.innhold, "offset", amount);
  ELSIF w.disk_path IS NOT NULL THEN
    RETURN pg_catalog.pg_read_binary_file(w.disk_path, "offset", least(amount::bigint, w.bytes - "offset"));
  END IF;
  RETURN NULL;
END $$;

-- Opens a file held in the database for reading through the large-object calls of the client
-- (lo_read on the descriptor, in pieces of any size): the caller's right is checked here, once
-- for the whole file, and the descriptor, opened by the owner, reads and does nothing else. It
-- lives until the caller closes it or his transaction ends. fd is null for a file of a server
-- folder (read with bfile_read); bytes is the file's length.
CREATE OR REPLACE FUNCTION qiv_support.bfile_open(f qiv_support.bfile, OUT fd integer, OUT bytes bigint)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  w record;
BEGIN
  w := qiv_support.bfile_locate(f, true);
  bytes := w.bytes;
  IF w.innhold IS NOT NULL THEN
    fd := pg_catalog.lo_open(w.innhold, 262144); -- INV_READ
    PERFORM qiv_support.blob_descriptor_handed_out(fd); -- the number names no temporary BLOB now
  END IF;
END $$;

-- The length of a file, and its bytes too when it is at most up_to bytes long: a small file comes
-- whole in one answer, a larger one is read through bfile_open.
CREATE OR REPLACE FUNCTION qiv_support.bfile_read_up_to(f qiv_support.bfile, up_to bigint, OUT bytes bigint,
                                                        OUT content bytea)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  w record;
BEGIN
  w := qiv_support.bfile_locate(f, true);
  bytes := w.bytes;
  IF w.bytes > up_to THEN
    RETURN;
  ELSIF w.innhold IS NOT NULL THEN
    content := pg_catalog.lo_get(w.innhold);
  ELSIF w.disk_path IS NOT NULL THEN
    content := pg_catalog.pg_read_binary_file(w.disk_path);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION qiv_support.bfile_length(f qiv_support.bfile)
RETURNS bigint LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$$ SELECT (qiv_support.bfile_locate(f, true)).bytes $$;

CREATE OR REPLACE FUNCTION qiv_support.bfile_exists(f qiv_support.bfile)
RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN (qiv_support.bfile_locate(f, false)).bytes IS NOT NULL;
EXCEPTION WHEN raise_exception THEN
  RETURN false;
END $$;

-- The logged-on user's new password, as the hash the client made of it: the password itself
-- never reaches the server (nor its log). A text that is not a hash is refused.
CREATE OR REPLACE FUNCTION qiv_support.change_password(p_hash text)
RETURNS void LANGUAGE plpgsql SECURITY INVOKER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_hash IS NULL OR NOT (p_hash ~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$'
                            OR p_hash ~ '^md5[0-9a-f]{32}$') THEN
    RAISE EXCEPTION 'Passordet kom ikke kryptert fra klienten' USING ERRCODE = '22023';
  END IF;
  EXECUTE format('ALTER ROLE CURRENT_USER PASSWORD %L', p_hash);
END $$;
GRANT EXECUTE ON FUNCTION qiv_support.change_password(text) TO PUBLIC;

-- sys.diutil: PL/SQL booleans to and from integers.
CREATE SCHEMA IF NOT EXISTS diutil;
GRANT USAGE ON SCHEMA diutil TO PUBLIC;
CREATE OR REPLACE FUNCTION diutil.bool_to_int(b boolean) RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN b THEN 1 WHEN NOT b THEN 0 END $$;
CREATE OR REPLACE FUNCTION diutil.int_to_bool(i integer) RETURNS boolean LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN i IS NULL THEN NULL ELSE i <> 0 END $$;
