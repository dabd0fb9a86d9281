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

-- Server directories, as Oracle's DIRECTORY objects, and BFILE values pointing into them.
CREATE TABLE IF NOT EXISTS qiv_support.directories (
  directory_name varchar(128) PRIMARY KEY,
  path text NOT NULL
);
GRANT SELECT ON qiv_support.directories TO PUBLIC;

DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_support' AND t.typname = 'bfile') THEN
    CREATE TYPE qiv_support.bfile AS (directory_name varchar(128), filename text);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION qiv_support.bfilename(directory_name text, filename text)
RETURNS qiv_support.bfile LANGUAGE sql IMMUTABLE AS
$$ SELECT ROW(directory_name, filename)::qiv_support.bfile $$;

-- Reads the file a BFILE names. Runs as its owner (allowed to read server files); only files
-- directly inside a registered directory can be read.
CREATE OR REPLACE FUNCTION qiv_support.bfile_read(f qiv_support.bfile)
RETURNS bytea LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  dir text;
BEGIN
  IF f IS NULL OR f.filename IS NULL THEN
    RETURN NULL;
  END IF;
  IF f.filename ~ '(^|/)\.\.(/|$)' OR f.filename LIKE '/%' THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-22285: ugyldig filnavn: ' || f.filename;
  END IF;
  SELECT path INTO dir FROM qiv_support.directories WHERE directory_name = upper(f.directory_name);
  IF dir IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-22285: katalogen finnes ikke: ' || f.directory_name;
  END IF;
  BEGIN
    RETURN pg_read_binary_file(dir || '/' || f.filename);
  EXCEPTION WHEN undefined_file THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-22288: filen finnes ikke: ' || f.filename;
  END;
END $$;

CREATE OR REPLACE FUNCTION qiv_support.bfile_exists(f qiv_support.bfile)
RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  dir text;
BEGIN
  SELECT path INTO dir FROM qiv_support.directories WHERE directory_name = upper(f.directory_name);
  IF dir IS NULL OR f.filename ~ '(^|/)\.\.(/|$)' THEN
    RETURN false;
  END IF;
  RETURN (pg_stat_file(dir || '/' || f.filename, true)).size IS NOT NULL;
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
