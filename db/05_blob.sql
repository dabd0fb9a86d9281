-- BLOBs that the client reads and writes in pieces through locators.
--
-- A column of type qiv_support.blob holds a reference to a large object, as an Oracle BLOB
-- column holds a LOB locator: empty_blob() makes a new, empty one; "insert ... returning col
-- into :b" hands the client the reference, and the client writes and reads the bytes through it
-- on a descriptor (libpq's lo_open, lo_write, lo_read), a piece of a MiB or more a call; the
-- server checks the right to the large object as the descriptor is opened. Large objects are transactional: a
-- rolled-back insert leaves no large object behind. The type is its own (not a domain over oid),
-- so that the client can tell it from a number by the type id the server reports.
--
-- Every table with such a column carries the trigger qiv_support.blob_unlink(column), AFTER
-- INSERT OR UPDATE OF column OR DELETE, so that a row names only a large object of its writer's
-- and a deleted row (or a replaced reference) takes its large object with it.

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

-- True when the logged-on user may act on the large object as its owner: he owns it, or has the
-- rights of the role that does. The routines below that run as their owner act on a large object
-- a row names only when this holds: a row can name any number.
CREATE OR REPLACE FUNCTION qiv_support.blob_owned_by_caller(b oid) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_largeobject_metadata m
                  WHERE m.oid = b AND pg_catalog.pg_has_role(session_user, m.lomowner, 'USAGE'))
$$;
GRANT EXECUTE ON FUNCTION qiv_support.blob_owned_by_caller(oid) TO PUBLIC;

CREATE OR REPLACE FUNCTION qiv_support.blob_refuse(b oid) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM qiv_support.raise_application_error(-20501,
    'Du har ikke rett til den lagrede filen som raden viser til (BLOB ' || b::text || ').');
END $$;

-- Who may read a BLOB besides its owner: SELECT on the large object for one role, and for no
-- one else that had it before (the owner keeps his rights). Runs as the owner of the function,
-- who may grant on any large object, for a caller who owns this one.
CREATE OR REPLACE FUNCTION qiv_support.blob_grant_read(b qiv_support.blob, new_reader text, old_reader text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_owner oid;
BEGIN
  SELECT m.lomowner INTO v_owner FROM pg_catalog.pg_largeobject_metadata m WHERE m.oid = b::oid;
  IF v_owner IS NULL THEN
    RETURN;
  END IF;
  IF NOT qiv_support.blob_owned_by_caller(b::oid) THEN
    PERFORM qiv_support.blob_refuse(b::oid);
  END IF;
  IF old_reader IS NOT NULL AND old_reader IS DISTINCT FROM new_reader
     AND EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = old_reader AND r.oid <> v_owner) THEN
    EXECUTE pg_catalog.format('REVOKE SELECT ON LARGE OBJECT %s FROM %I', b::oid, old_reader);
  END IF;
  IF new_reader IS NOT NULL AND EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = new_reader) THEN
    EXECUTE pg_catalog.format('GRANT SELECT ON LARGE OBJECT %s TO %I', b::oid, new_reader);
  END IF;
END $$;
REVOKE ALL ON FUNCTION qiv_support.blob_grant_read(qiv_support.blob, text, text) FROM PUBLIC;

-- Gives a large object of the caller's to a role, which alone may then write and unlink it, and
-- lets one role read it: every right that anybody else had on it goes.
CREATE OR REPLACE FUNCTION qiv_support.blob_hand_over(b oid, new_owner text, reader text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  IF NOT qiv_support.blob_owned_by_caller(b) THEN
    PERFORM qiv_support.blob_refuse(b);
  END IF;
  EXECUTE pg_catalog.format('ALTER LARGE OBJECT %s OWNER TO %I', b, new_owner);
  FOR r IN SELECT DISTINCT a.grantee
             FROM pg_catalog.pg_largeobject_metadata m, pg_catalog.aclexplode(m.lomacl) a
            WHERE m.oid = b AND a.grantee <> m.lomowner LOOP
    IF r.grantee = 0 THEN
      EXECUTE pg_catalog.format('REVOKE ALL ON LARGE OBJECT %s FROM PUBLIC', b);
    ELSE
      EXECUTE pg_catalog.format('REVOKE ALL ON LARGE OBJECT %s FROM %I', b, pg_catalog.pg_get_userbyid(r.grantee));
    END IF;
  END LOOP;
  PERFORM qiv_support.blob_grant_read(b::qiv_support.blob, reader, NULL);
END $$;
REVOKE ALL ON FUNCTION qiv_support.blob_hand_over(oid, text, text) FROM PUBLIC;

-- Trigger: a row names only a large object its writer owns, and the large object of the column
-- named by the argument goes with the row that held it (a deleted row, or a replaced reference).
-- Runs as its owner, so that a deleted row takes along a large object that its writer may
-- unlink as a member of the owning role; one he may not unlink is refused, with the statement.
CREATE OR REPLACE FUNCTION qiv_support.blob_unlink() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_old oid;
  v_new oid;
BEGIN
  IF TG_OP <> 'INSERT' THEN
    v_old := (pg_catalog.to_jsonb(OLD) ->> TG_ARGV[0])::oid;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    v_new := (pg_catalog.to_jsonb(NEW) ->> TG_ARGV[0])::oid;
  END IF;
  IF v_new IS NOT NULL AND v_new IS DISTINCT FROM v_old AND NOT qiv_support.blob_owned_by_caller(v_new) THEN
    PERFORM qiv_support.blob_refuse(v_new);
  END IF;
  IF v_old IS NOT NULL AND v_old IS DISTINCT FROM v_new
     AND EXISTS (SELECT 1 FROM pg_catalog.pg_largeobject_metadata m WHERE m.oid = v_old) THEN
    IF NOT qiv_support.blob_owned_by_caller(v_old) THEN
      PERFORM qiv_support.blob_refuse(v_old);
    END IF;
    PERFORM pg_catalog.lo_unlink(v_old);
  END IF;
  RETURN NULL;
END $$;

-- Temporary BLOBs, kept for a session: a large object of the owner of these
-- routines, made for the caller in his transaction, which he reaches only through the descriptor
-- made with it (it reads and writes it until his transaction ends). Nobody else has a right to
-- it, so that media_server.write_to_file can take it as a stored file as it is, closing that
-- descriptor, instead of copying it. blob_free_temporary removes it, a rollback does too, and the
-- next one a session makes removes those it left behind in a committed transaction. fd is null
-- once the descriptor is known to be closed: the BLOB is then reached by nobody, and stays as it
-- was written until its transaction ends.
CREATE TABLE IF NOT EXISTS qiv_support.blob_midlertidig (
  blob oid PRIMARY KEY,
  fd integer,
  eier name NOT NULL DEFAULT session_user,
  pid integer NOT NULL DEFAULT pg_catalog.pg_backend_pid(),
  xid xid8 NOT NULL DEFAULT pg_catalog.pg_current_xact_id()
);
ALTER TABLE qiv_support.blob_midlertidig ALTER COLUMN fd DROP NOT NULL;
REVOKE ALL ON qiv_support.blob_midlertidig FROM PUBLIC;

-- The registry's hand-over step, for every descriptor the server hands out to these routines (a
-- temporary BLOB's, bfile_open's): a number it hands out again was closed (by the client, or by a
-- hand-over rolled back to a savepoint), so the temporary BLOB recorded with it is reached by no
-- descriptor any more, and the number no longer names it (write_to_file closes the descriptor it
-- finds recorded). The BLOB stays the caller's as it was written. Only rows of the caller's own transaction can share a live number (every
-- descriptor closes with its transaction), and no other session sees them before it commits, so
-- the step never waits for anybody.
-- A transaction without a transaction id has written nothing, so it holds no temporary BLOB: the
-- step is skipped there, and a read-only transaction (bfile_open of a stored file) writes nothing.
-- Nor is it taken where the transaction became read-only after it wrote: nothing is handed over
-- there, and a hand-over checks that a descriptor still reaches its BLOB.
CREATE OR REPLACE FUNCTION qiv_support.blob_descriptor_handed_out(fd integer) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_xid xid8 := pg_catalog.pg_current_xact_id_if_assigned();
BEGIN
  IF v_xid IS NULL OR pg_catalog.current_setting('transaction_read_only')::boolean THEN
    RETURN;
  END IF;
  UPDATE qiv_support.blob_midlertidig m SET fd = NULL
   WHERE m.pid = pg_catalog.pg_backend_pid() AND m.xid = v_xid AND m.fd = blob_descriptor_handed_out.fd;
END $$;
REVOKE ALL ON FUNCTION qiv_support.blob_descriptor_handed_out(integer) FROM PUBLIC;

-- True when the session's descriptor fd reaches the large object b, one of the owner's: a byte
-- written to b's end in a subtransaction shows at the descriptor, and goes with the
-- subtransaction. The client may close a temporary BLOB's descriptor and open one of its own
-- (lo_open) under the same number without any routine here seeing it.
CREATE OR REPLACE FUNCTION qiv_support.blob_descriptor_reaches(fd integer, b oid) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_at bigint;
  v_end bigint;
  v_seen bigint;
  v_probe integer;
BEGIN
  IF fd IS NULL OR b IS NULL THEN
    RETURN false;
  END IF;
  BEGIN
    v_at := pg_catalog.lo_tell64(fd);
    v_end := pg_catalog.lo_lseek64(fd, 0, 2);
  EXCEPTION WHEN undefined_object THEN
    RETURN false; -- closed
  END;
  BEGIN
    v_probe := pg_catalog.lo_open(b, 393216); -- INV_READ | INV_WRITE
    PERFORM pg_catalog.lo_lseek64(v_probe, v_end, 0);
    PERFORM pg_catalog.lowrite(v_probe, '\x00'::bytea);
    v_seen := pg_catalog.lo_lseek64(fd, 0, 2);
    RAISE EXCEPTION USING ERRCODE = 'QIV01'; -- takes the byte and the probe's descriptor back
  EXCEPTION WHEN SQLSTATE 'QIV01' OR undefined_object THEN
    NULL;
  END;
  PERFORM pg_catalog.lo_lseek64(fd, v_at, 0);
  RETURN v_seen IS NOT DISTINCT FROM v_end + 1;
END $$;
REVOKE ALL ON FUNCTION qiv_support.blob_descriptor_reaches(integer, oid) FROM PUBLIC;

-- The clean-up never waits for another session: a row that another transaction is removing (or
-- holds) is left to a later clean-up, so that no user's open transaction stops anybody's upload.
CREATE OR REPLACE FUNCTION qiv_support.blob_temporary(OUT blob qiv_support.blob, OUT fd integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  o oid;
BEGIN
  FOR o IN DELETE FROM qiv_support.blob_midlertidig m
            WHERE m.blob IN (SELECT k.blob FROM qiv_support.blob_midlertidig k
                              WHERE (k.pid = pg_catalog.pg_backend_pid() AND k.xid <> pg_catalog.pg_current_xact_id())
                                 OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = k.pid)
                                FOR UPDATE SKIP LOCKED)
           RETURNING m.blob LOOP
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_largeobject_metadata l WHERE l.oid = o) THEN
      PERFORM pg_catalog.lo_unlink(o);
    END IF;
  END LOOP;
  o := pg_catalog.lo_create(0);
  fd := pg_catalog.lo_open(o, 393216); -- INV_READ | INV_WRITE
  PERFORM qiv_support.blob_descriptor_handed_out(fd);
  INSERT INTO qiv_support.blob_midlertidig (blob, fd) VALUES (o, fd);
  blob := o::qiv_support.blob;
END $$;

-- The descriptor of the caller's temporary BLOB b in his open transaction; null for any other.
CREATE OR REPLACE FUNCTION qiv_support.blob_temporary_fd(b oid) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT m.fd FROM qiv_support.blob_midlertidig m
   WHERE m.blob = b AND m.eier = session_user AND m.pid = pg_catalog.pg_backend_pid()
     AND m.xid = pg_catalog.pg_current_xact_id_if_assigned()
$$;

CREATE OR REPLACE FUNCTION qiv_support.blob_free_temporary(b oid) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM qiv_support.blob_midlertidig m
   WHERE m.blob = b AND m.eier = session_user AND m.pid = pg_catalog.pg_backend_pid();
  IF FOUND AND EXISTS (SELECT 1 FROM pg_catalog.pg_largeobject_metadata l WHERE l.oid = b) THEN
    PERFORM pg_catalog.lo_unlink(b);
  END IF;
END $$;
GRANT EXECUTE ON FUNCTION qiv_support.blob_temporary(), qiv_support.blob_temporary_fd(oid),
  qiv_support.blob_free_temporary(oid) TO PUBLIC;

-- The length of a BLOB, and cutting it to a length (the client's Size and Trim).
CREATE OR REPLACE FUNCTION qiv_support.blob_length(b oid) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  fd integer := qiv_support.blob_temporary_fd(b);
  n bigint;
BEGIN
  IF fd IS NOT NULL THEN
    RETURN lo_lseek64(fd, 0, 2);
  END IF;
  fd := lo_open(b, 262144); -- INV_READ
  n := lo_lseek64(fd, 0, 2);
  PERFORM lo_close(fd);
  RETURN n;
END $$;
CREATE OR REPLACE FUNCTION qiv_support.blob_trim(b oid, len bigint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  fd integer := qiv_support.blob_temporary_fd(b);
BEGIN
  IF fd IS NOT NULL THEN
    PERFORM lo_truncate64(fd, len);
    RETURN;
  END IF;
  fd := lo_open(b, 131072); -- INV_WRITE
  PERFORM lo_truncate64(fd, len);
  PERFORM lo_close(fd);
END $$;
GRANT EXECUTE ON FUNCTION qiv_support.blob_length(oid), qiv_support.blob_trim(oid, bigint) TO PUBLIC;
