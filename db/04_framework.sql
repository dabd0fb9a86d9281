-- Framework packages: background operations reporting on a pipe, and the per-user settings
-- register.

-- Background operations ------------------------------------------------------------------------
-- An operation reports on a pipe whose name it gets from get_pipename (unique per call). Each
-- message is a row of (kind, value) pairs: 0 = status text, 1 = percent, 2 = log line.
CREATE SCHEMA IF NOT EXISTS qiv_background;
GRANT USAGE ON SCHEMA qiv_background TO PUBLIC;
CREATE SEQUENCE IF NOT EXISTS qiv_background.pipe_seq;
GRANT USAGE, SELECT ON SEQUENCE qiv_background.pipe_seq TO PUBLIC;

CREATE OR REPLACE FUNCTION qiv_background.get_pipename() RETURNS varchar
LANGUAGE sql VOLATILE AS $$
  SELECT ('QIV_BG_' || current_database() || '_' || nextval('qiv_background.pipe_seq') || '_' || pg_backend_pid())::varchar
$$;

-- Sends one message of (kind, value) pairs on the pipe (no message without a pipe name). The
-- server holds few pipes and little pipe memory: when the message cannot be placed within a
-- second, it is dropped rather than holding up the job (progress is only information).
CREATE OR REPLACE PROCEDURE qiv_background.send(p_pipename text, p_kind integer, p_value text)
LANGUAGE plpgsql AS $$
DECLARE
  rc integer;
BEGIN
  IF coalesce(p_pipename, '') = '' THEN
    RETURN;
  END IF;
  PERFORM dbms_pipe.pack_message(p_kind::numeric);
  IF p_kind = 1 THEN
    PERFORM dbms_pipe.pack_message(p_value::numeric);
  ELSE
    PERFORM dbms_pipe.pack_message(p_value::text);
  END IF;
  rc := dbms_pipe.send_message(p_pipename, 1);
  IF rc <> 0 THEN
    PERFORM dbms_pipe.reset_buffer();
  END IF;
END $$;

-- Removes the pipe of a finished operation with whatever it still holds.
CREATE OR REPLACE FUNCTION qiv_background.remove_pipe(p_pipename text) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM dbms_pipe.purge(p_pipename);
  PERFORM dbms_pipe.remove_pipe(p_pipename);
  RETURN 0;
END $$;

-- A demo long job: writes a row per step, reports status, percent and a log line on the pipe
-- and sleeps between the steps, so that progress and stopping can be tried. p_fail_at > 0 makes
-- the job fail with an error at that step.
CREATE TABLE IF NOT EXISTS qiv_background.demo_logg (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  pipename varchar(200),
  steg integer,
  tid timestamp(0) DEFAULT localtimestamp(0)
);
GRANT SELECT, INSERT, DELETE ON qiv_background.demo_logg TO PUBLIC;

CREATE OR REPLACE PROCEDURE qiv_background.demo_long_job(p_pipename text, p_steps integer, p_sleep numeric,
                                                         p_fail_at integer DEFAULT 0)
LANGUAGE plpgsql AS $$
BEGIN
  CALL qiv_background.send(p_pipename, 0, 'Starter jobben');
  FOR i IN 1 .. p_steps LOOP
    INSERT INTO qiv_background.demo_logg (pipename, steg) VALUES (p_pipename, i);
    IF i = p_fail_at THEN
      RAISE EXCEPTION 'Demojobben feilet i steg %', i;
    END IF;
    PERFORM pg_sleep(p_sleep);
    CALL qiv_background.send(p_pipename, 0, 'Steg ' || i || ' av ' || p_steps);
    CALL qiv_background.send(p_pipename, 1, round(100.0 * i / p_steps, 1)::text);
    CALL qiv_background.send(p_pipename, 2, 'Steg ' || i || ' ferdig');
  END LOOP;
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA qiv_background TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA qiv_background TO PUBLIC;

-- Settings register ------------------------------------------------------------------------------
-- Keys are scoped to the logged-on user; the table is reached only through the package.
CREATE SCHEMA IF NOT EXISTS pk_register;
GRANT USAGE ON SCHEMA pk_register TO PUBLIC;
CREATE TABLE IF NOT EXISTS pk_register.register (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  brukernavn varchar(128) NOT NULL,
  egenskap varchar(400) NOT NULL,
  verdi varchar(4000),
  PRIMARY KEY (brukernavn, egenskap)
);
REVOKE ALL ON pk_register.register FROM PUBLIC;

CREATE OR REPLACE FUNCTION pk_register.egenskapexist(v_egenskap text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM pk_register.register WHERE brukernavn = session_user AND egenskap = v_egenskap)
$$;

-- A missing key reads as null.
CREATE OR REPLACE FUNCTION pk_register.readasstring(v_egenskap text) RETURNS varchar
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT verdi FROM pk_register.register WHERE brukernavn = session_user AND egenskap = v_egenskap
$$;

CREATE OR REPLACE FUNCTION pk_register.readasinteger(v_egenskap text) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT verdi::integer FROM pk_register.register WHERE brukernavn = session_user AND egenskap = v_egenskap
$$;

CREATE OR REPLACE FUNCTION pk_register.readasboolean(v_egenskap text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT verdi = '1' FROM pk_register.register WHERE brukernavn = session_user AND egenskap = v_egenskap
$$;

CREATE OR REPLACE PROCEDURE pk_register.writeasstring(v_egenskap text, v_verdi text)
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  INSERT INTO pk_register.register (brukernavn, egenskap, verdi) VALUES (session_user, v_egenskap, v_verdi)
  ON CONFLICT (brukernavn, egenskap) DO UPDATE SET verdi = EXCLUDED.verdi
$$;

CREATE OR REPLACE PROCEDURE pk_register.writeasinteger(v_egenskap text, v_verdi integer)
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  CALL pk_register.writeasstring(v_egenskap, v_verdi::text)
$$;

CREATE OR REPLACE PROCEDURE pk_register.writeasboolean(v_egenskap text, v_verdi boolean)
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  CALL pk_register.writeasstring(v_egenskap, CASE WHEN v_verdi THEN '1' WHEN NOT v_verdi THEN '0' END)
$$;

-- Deleting a missing key does nothing.
CREATE OR REPLACE PROCEDURE pk_register.deletefromregister(v_egenskap text)
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  DELETE FROM pk_register.register WHERE brukernavn = session_user AND egenskap = v_egenskap
$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA pk_register TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA pk_register TO PUBLIC;
