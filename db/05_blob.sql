-- BLOBs that the client reads and writes in pieces through locators.
--
-- A column of type qiv_support.blob holds a reference to a large object, as an Oracle BLOB
-- column holds a LOB locator: empty_blob() makes a new, empty one; "insert ... returning col
-- into :b" hands the client the reference, and the client writes the bytes through it with
-- lo_put and reads them with lo_get, a piece at a time. Large objects are transactional: a
-- rolled-back insert leaves no large object behind. The type is its own (not a domain over oid),
-- so that the client can tell it from a number by the type id the server reports.
--
-- Every table with such a column carries the trigger qiv_support.blob_unlink(column) so that a
-- deleted row (or a replaced reference) takes its large object with it.

DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_support' AND t.typname = 'blob') THEN
    CREATE TYPE qiv_support.blob;
    CREATE FUNCTION qiv_support.blob_in(cstring) RETURNS qiv_support.blob
      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'oidin';
    CREATE FUNCTION qiv_support.blob_out(qiv_support.blob) RETURNS cstring
      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'oidout';
    CREATE FUNCTION qiv_support.blob_recv(internal) RETURNS qiv_support.blob
      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'oidrecv';
    CREATE FUNCTION qiv_support.blob_send(qiv_support.blob) RETURNS bytea
      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'oidsend';
    CREATE TYPE qiv_support.blob (INPUT = qiv_support.blob_in, OUTPUT = qiv_support.blob_out,
      RECEIVE = qiv_support.blob_recv, SEND = qiv_support.blob_send,
      INTERNALLENGTH = 4, PASSEDBYVALUE, ALIGNMENT = int4);
    CREATE CAST (qiv_support.blob AS oid) WITHOUT FUNCTION AS IMPLICIT;
    CREATE CAST (oid AS qiv_support.blob) WITHOUT FUNCTION;
  END IF;
END $$;
GRANT USAGE ON TYPE qiv_support.blob TO PUBLIC;

-- A new, empty BLOB, owned by the user who makes it.
CREATE OR REPLACE FUNCTION qiv_support.empty_blob() RETURNS qiv_support.blob
LANGUAGE sql VOLATILE AS $$ SELECT lo_create(0)::qiv_support.blob $$;
GRANT EXECUTE ON FUNCTION qiv_support.empty_blob() TO PUBLIC;

-- Who may read a BLOB besides its owner: SELECT on the large object for one role, and for no
-- one else that had it before. Runs as the owner of the function, who may grant on any large
-- object.
CREATE OR REPLACE FUNCTION qiv_support.blob_grant_read(b qiv_support.blob, new_reader text, old_reader text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF b IS NULL OR NOT EXISTS (SELECT 1 FROM pg_largeobject_metadata WHERE oid = b::oid) THEN
    RETURN;
  END IF;
  IF old_reader IS NOT NULL AND old_reader IS DISTINCT FROM new_reader
     AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = old_reader) THEN
    EXECUTE format('REVOKE SELECT ON LARGE OBJECT %s FROM %I', b::oid, old_reader);
  END IF;
  IF new_reader IS NOT NULL AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_reader) THEN
    EXECUTE format('GRANT SELECT ON LARGE OBJECT %s TO %I', b::oid, new_reader);
  END IF;
END $$;
REVOKE ALL ON FUNCTION qiv_support.blob_grant_read(qiv_support.blob, text, text) FROM PUBLIC;

-- Trigger: the large object of the column named by the argument goes with the row that held it.
CREATE OR REPLACE FUNCTION qiv_support.blob_unlink() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_old oid;
  v_new oid;
BEGIN
  v_old := (to_jsonb(OLD) ->> TG_ARGV[0])::oid;
  IF TG_OP = 'UPDATE' THEN
    v_new := (to_jsonb(NEW) ->> TG_ARGV[0])::oid;
  END IF;
  IF v_old IS NOT NULL AND v_old IS DISTINCT FROM v_new
     AND EXISTS (SELECT 1 FROM pg_largeobject_metadata WHERE oid = v_old) THEN
    PERFORM lo_unlink(v_old);
  END IF;
  RETURN NULL;
END $$;

-- The layer's own test table for BLOB locators.
CREATE TABLE IF NOT EXISTS kolvane.lob_locator_test (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(100),
  data qiv_support.blob
);
GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.lob_locator_test TO "KOLVANE", "KOLVANE_ADMIN";
DROP TRIGGER IF EXISTS lob_locator_test_unlink ON kolvane.lob_locator_test;
CREATE TRIGGER lob_locator_test_unlink AFTER UPDATE OF data OR DELETE ON kolvane.lob_locator_test
  FOR EACH ROW EXECUTE FUNCTION qiv_support.blob_unlink('data');

-- The length of a BLOB, and cutting it to a length (the client's Size and Trim).
CREATE OR REPLACE FUNCTION qiv_support.blob_length(b oid) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  fd integer;
  n bigint;
BEGIN
  fd := lo_open(b, 262144); -- INV_READ
  n := lo_lseek64(fd, 0, 2);
  PERFORM lo_close(fd);
  RETURN n;
END $$;
CREATE OR REPLACE FUNCTION qiv_support.blob_trim(b oid, len bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  fd integer;
BEGIN
  fd := lo_open(b, 131072); -- INV_WRITE
  PERFORM lo_truncate64(fd, len);
  PERFORM lo_close(fd);
END $$;
GRANT EXECUTE ON FUNCTION qiv_support.blob_length(oid), qiv_support.blob_trim(oid, bigint) TO PUBLIC;
