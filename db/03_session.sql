-- Session information for the session monitor: the alert names, who blocks a session, and the
-- signals themselves. Alerts are pg_notify: transactional, as Oracle's alerts are.
CREATE SCHEMA IF NOT EXISTS qiv_session_info;
GRANT USAGE ON SCHEMA qiv_session_info TO PUBLIC;

CREATE OR REPLACE FUNCTION qiv_session_info.get_blocking_signal_name() RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$ SELECT 'QIV_BLOKKERT'::varchar $$;

CREATE OR REPLACE FUNCTION qiv_session_info.get_broadcast_msg_signal_name() RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$ SELECT 'QIV_DRIFTSMELDING'::varchar $$;

-- The user of the first session that blocks the session with this session id (empty when none).
CREATE OR REPLACE FUNCTION qiv_session_info.username_of_blocking_session(p_audsid numeric) RETURNS varchar
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT a.usename::varchar
    FROM unnest(pg_blocking_pids(p_audsid::integer)) AS b(pid)
    JOIN pg_catalog.pg_stat_activity a ON a.pid = b.pid
   LIMIT 1
$$;

-- Tells every blocked session of the database that it is blocked: one alert whose message names
-- the blocked sessions as "#id#". Run by the server's scheduler or by hand.
CREATE OR REPLACE FUNCTION qiv_session_info.signal_blocked_sessions() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  msg text := '';
  n integer := 0;
  r record;
BEGIN
  FOR r IN SELECT pid FROM pg_catalog.pg_stat_activity
            WHERE datname = current_database() AND cardinality(pg_blocking_pids(pid)) > 0 LOOP
    msg := msg || '#' || r.pid || '#';
    n := n + 1;
  END LOOP;
  IF n > 0 THEN
    PERFORM pg_notify(qiv_session_info.get_blocking_signal_name(), msg);
  END IF;
  RETURN n;
END $$;

-- Broadcast messages from the operators to everybody. PostgreSQL has no rights on notification
-- channels, so anyone could raise the signal: the signal only wakes the clients, which show the
-- messages of this table that they have not shown yet. Only send_broadcast_message writes here.
CREATE TABLE IF NOT EXISTS qiv_session_info.driftsmelding (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  melding text NOT NULL,
  sendt_av varchar(128) NOT NULL DEFAULT session_user,
  sendt timestamp(0) NOT NULL DEFAULT localtimestamp,
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE
);
REVOKE ALL ON qiv_session_info.driftsmelding FROM PUBLIC;
GRANT SELECT ON qiv_session_info.driftsmelding TO PUBLIC;

-- Sends a broadcast message: only for users with the role DEVELOPER or QIVR_LOKALADM, the roles
-- that give the program's administration menu.
CREATE OR REPLACE PROCEDURE qiv_session_info.send_broadcast_message(p_message text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  new_id bigint;
BEGIN
  IF NOT (pg_has_role(session_user, 'DEVELOPER', 'MEMBER') OR pg_has_role(session_user, 'QIVR_LOKALADM', 'MEMBER')) THEN
    PERFORM qiv_support.raise_application_error(-20101, 'Du har ikke rett til å sende driftsmeldinger.');
  END IF;
  IF coalesce(btrim(p_message), '') = '' THEN
    RETURN;
  END IF;
  INSERT INTO qiv_session_info.driftsmelding (melding) VALUES (p_message) RETURNING id INTO new_id;
  -- The signal leaves at commit, with the row.
  PERFORM pg_notify(qiv_session_info.get_broadcast_msg_signal_name(), new_id::text);
END $$;
REVOKE ALL ON PROCEDURE qiv_session_info.send_broadcast_message(text) FROM PUBLIC;
GRANT EXECUTE ON PROCEDURE qiv_session_info.send_broadcast_message(text) TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA qiv_session_info TO PUBLIC;
