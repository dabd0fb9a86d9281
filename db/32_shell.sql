-- The application shell's share of the database.
--  * The change alert: every demo table the metadata knows (with a primary-key field) tells the
--    clients about each inserted, updated and deleted row with the alert "qiv_postoffice_alert",
--    text "session#INSERT|UPDATE|DELETE#table id#object id". The session is the server process
--    of the connection that made the change (pg_backend_pid(), the audit session id of
--    qiv_session_info); the table id is the metadata's. NOTIFY is transactional: the clients hear
--    of a change when it is committed, and never of one that is rolled back.
--  * The table-to-viewer registrations are app__tabell_viewer (10_metadata.sql, demo rows in
--    22_demo_metadata.sql): tabell_id, viewer_id (frame class), pakke_id (the package's module
--    id, upper case: QIVFELLESVIEWER.BPL ...), prioritet (the lowest number wins).

CREATE OR REPLACE FUNCTION qiv_support.postoffice_alert() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_row jsonb;
BEGIN
  IF TG_OP = 'DELETE' THEN
    v_row := to_jsonb(OLD);
  ELSE
    v_row := to_jsonb(NEW);
  END IF;
  PERFORM pg_notify('qiv_postoffice_alert',
                    pg_backend_pid()::text || '#' || TG_OP || '#' || TG_ARGV[0] || '#' ||
                    coalesce(v_row ->> TG_ARGV[1], ''));
  RETURN NULL;
END $$;
GRANT EXECUTE ON FUNCTION qiv_support.postoffice_alert() TO PUBLIC;

-- One trigger per table of the metadata that is a real table with its primary-key column.
DO $$
DECLARE
  r record;
  v_schema text;
  v_table text;
  v_pk text;
BEGIN
  FOR r IN SELECT tabell_id, navn, primaer_nokkel_felt FROM qiv_metadata.skjema__tabell
            WHERE primaer_nokkel_felt IS NOT NULL AND position('.' IN navn) > 0 ORDER BY tabell_id LOOP
    v_schema := lower(split_part(r.navn, '.', 1));
    v_table := lower(split_part(r.navn, '.', 2));
    v_pk := lower(r.primaer_nokkel_felt);
    IF NOT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                    WHERE n.nspname = v_schema AND c.relname = v_table AND c.relkind IN ('r', 'p')) THEN
      CONTINUE;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM information_schema.columns
                    WHERE table_schema = v_schema AND table_name = v_table AND column_name = v_pk) THEN
      CONTINUE;
    END IF;
    EXECUTE format('DROP TRIGGER IF EXISTS qiv_postoffice_alert ON %I.%I', v_schema, v_table);
    EXECUTE format('CREATE TRIGGER qiv_postoffice_alert AFTER INSERT OR UPDATE OR DELETE ON %I.%I '
                   'FOR EACH ROW EXECUTE FUNCTION qiv_support.postoffice_alert(%L, %L)',
                   v_schema, v_table, r.tabell_id::text, v_pk);
  END LOOP;
END $$;

-- Who may run statements other than queries in the SQL window: a row with kan_oppdatere = 1 for
-- the user (the role DEVELOPER gives it too). The window asks the view; the rights on the tables
-- themselves stay the server's.
CREATE TABLE IF NOT EXISTS qiv_metadata.sql_vindu_tilgang (
  usr varchar(128) PRIMARY KEY,
  kan_oppdatere numeric(1) NOT NULL DEFAULT 0,
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE
);
REVOKE ALL ON qiv_metadata.sql_vindu_tilgang FROM PUBLIC;
CREATE OR REPLACE VIEW qiv_metadata.v_sql_vindu_tilgang AS
  SELECT usr, kan_oppdatere, rowid FROM qiv_metadata.sql_vindu_tilgang;
GRANT SELECT ON qiv_metadata.v_sql_vindu_tilgang TO PUBLIC;
INSERT INTO qiv_metadata.sql_vindu_tilgang (usr, kan_oppdatere) VALUES ('KOLVANE_ADMIN', 1)
  ON CONFLICT (usr) DO NOTHING;
