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
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.usename::varchar
    FROM unnest(pg_blocking_pids(p_audsid::integer)) AS b(pid)
    JOIN pg_stat_activity a ON a.pid = b.pid
   LIMIT 1
$$;

-- Tells every blocked session of the database that it is blocked: one alert whose message names
-- the blocked sessions as "#id#". Run by the server's scheduler or by hand.
CREATE OR REPLACE FUNCTION qiv_session_info.signal_blocked_sessions() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  msg text := '';
  n integer := 0;
  r record;
BEGIN
  FOR r IN SELECT pid FROM pg_stat_activity
            WHERE datname = current_database() AND cardinality(pg_blocking_pids(pid)) > 0 LOOP
    msg := msg || '#' || r.pid || '#';
    n := n + 1;
  END LOOP;
  IF n > 0 THEN
    PERFORM pg_notify(qiv_session_info.get_blocking_signal_name(), msg);
  END IF;
  RETURN n;
END $$;

-- A message from the operators to everybody.
CREATE OR REPLACE PROCEDURE qiv_session_info.broadcast(p_message text)
LANGUAGE plpgsql AS $$
BEGIN
  -- The message leaves at commit; the caller's transaction counts as open until then.
  PERFORM pg_current_xact_id();
  PERFORM pg_notify(qiv_session_info.get_broadcast_msg_signal_name(), p_message);
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA qiv_session_info TO PUBLIC;
