-- The stamp picture of a registered photograph. The database cannot make the small picture the
-- media server used to make, so the client makes it when it registers a picture: it asks
-- get_dest_path for a name, writes the JPEG there with write_to_file and hands it over here, in
-- the same transaction as the picture itself. The file becomes the media file's icon and, when
-- its media group has no stamp picture yet, the group's stamp picture (which the mini picture and
-- the media group lists show). The stored file goes with the media file (media_fil_slett_lagret).

CREATE OR REPLACE PROCEDURE media_server.sett_frimerkebilde(i_mediafil_id numeric, i_fullpath varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  w record;
  m qiv_felles.media_fil;
BEGIN
  -- written by the caller and not yet registered anywhere
  SELECT * INTO w FROM media_server.skrevet_fil(i_fullpath);
  IF EXISTS (SELECT 1 FROM qiv_felles.media_fil f WHERE f.icon_representation_bfile = w.fil)
     OR EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_enhet g WHERE g.frimerkebilde_bfile = w.fil) THEN
    PERFORM qiv_support.raise_application_error(-20605, 'Filen ' || i_fullpath || ' er registrert allerede.');
  END IF;
  IF substring(w.hode FROM 1 FOR 3) IS DISTINCT FROM '\xffd8ff'::bytea THEN
    PERFORM qiv_support.raise_application_error(-20617, 'Frimerkebildet må være et JPEG-bilde.');
  END IF;
  SELECT * INTO m FROM qiv_felles.media_fil WHERE mediafil_id = i_mediafil_id::integer FOR UPDATE;
  IF m.mediafil_id IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20616, 'Fant ikke mediafil ' || coalesce(i_mediafil_id::text, 'null'));
  END IF;
  -- a stamp picture goes only on a picture the caller registered himself
  IF m.registrert_av IS DISTINCT FROM session_user::text OR m.bilde_bfile IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20618,
      'Du kan bare gi frimerkebilde til et bilde du har registrert selv (mediafil ' || i_mediafil_id || ').');
  END IF;
  UPDATE qiv_felles.media_fil SET icon_representation_bfile = w.fil WHERE mediafil_id = m.mediafil_id;
  UPDATE qiv_felles.mediagruppe_enhet SET frimerkebilde_bfile = w.fil
   WHERE mediagruppe_enhets_id = m.mediagruppe_enhets_id AND frimerkebilde_bfile IS NULL;
END $$;
REVOKE ALL ON PROCEDURE media_server.sett_frimerkebilde(numeric, varchar) FROM PUBLIC;
-- The check above, and the deletion of a media file's stored files, find a stamp picture by an index.
CREATE INDEX IF NOT EXISTS media_fil_ikon_i ON qiv_felles.media_fil (icon_representation_bfile);
CREATE INDEX IF NOT EXISTS mediagruppe_enhet_frimerke_i ON qiv_felles.mediagruppe_enhet (frimerkebilde_bfile);
GRANT EXECUTE ON PROCEDURE media_server.sett_frimerkebilde(numeric, varchar) TO "QIV_BRUKER";

-- The same in one call, with the JPEG's bytes: a name of the table's from get_dest_path, written
-- with write_to_file and handed over as above. It runs with the caller's rights, so each of the
-- three checks him as it does when he calls it himself.
CREATE OR REPLACE PROCEDURE media_server.lagre_frimerkebilde(i_mediafil_id numeric, i_tabell_id numeric, i_jpeg bytea)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_navn varchar := media_server.get_dest_path(1, i_tabell_id);
BEGIN
  CALL media_server.write_to_file(i_jpeg, v_navn);
  CALL media_server.sett_frimerkebilde(i_mediafil_id, v_navn);
END $$;
REVOKE ALL ON PROCEDURE media_server.lagre_frimerkebilde(numeric, numeric, bytea) FROM PUBLIC;
GRANT EXECUTE ON PROCEDURE media_server.lagre_frimerkebilde(numeric, numeric, bytea) TO "QIV_BRUKER";

-- The objects whose own media group (their MEDIAGRUPPE_ENHETS_ID) a unit is show its stamp picture
-- in their FRIMERKEBILDE_BFILE, where they have one: the image field of the result lists reads it.
-- It follows the unit's stamp picture, and the object's own group as it is set or taken away.
--
-- A registration never waits for somebody who holds an object's row (an unsaved edit of the card,
-- a "select ... for update"): it writes the rows nobody else holds, and notes the others here. A
-- noted row is brought in line when its holder commits what he wrote on it (frimerkebilde_kort_t),
-- and otherwise by the next round of any registration (frimerkebilde_ettersyn). ny_egen: the group
-- becomes the row's own where it has none (a card's first group, made by its first registration).
-- No unique key: two registrations noting the same row never wait for each other.
CREATE TABLE IF NOT EXISTS media_server.frimerkebilde_utsatt (
  tabell_id integer NOT NULL,
  rad_id integer NOT NULL,
  mediagruppe_enhets_id integer NOT NULL,
  ny_egen boolean NOT NULL DEFAULT false
);
CREATE INDEX IF NOT EXISTS frimerkebilde_utsatt_i ON media_server.frimerkebilde_utsatt (tabell_id, rad_id);
REVOKE ALL ON media_server.frimerkebilde_utsatt FROM PUBLIC;

-- The rows i_rader of the table brought in line with the group: it becomes their own where they
-- have none and i_ny_egen says so, and the rows whose own group it is show its stamp picture. The
-- rows are found by their keys, never by reading the table whole. Rows somebody else holds are
-- left as they are, and returned; the caller's own are his to write.
CREATE OR REPLACE FUNCTION media_server.frimerkebilde_til_rader(i_tabell_id integer, i_rader integer[],
                                                                i_mediagruppe_enhets_id integer, i_ny_egen boolean)
RETURNS integer[] LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell;
  v_egen text;
  v_frimerke boolean;
  v_maal integer[];
  v_tatt integer[];
BEGIN
  SELECT * INTO t FROM qiv_metadata.skjema__tabell WHERE tabell_id = i_tabell_id;
  IF t.primaer_nokkel_felt IS NULL OR to_regclass(lower(t.navn)) IS NULL
     OR lower(t.primaer_nokkel_felt) = 'mediagruppe_enhets_id' OR NOT media_server.har_kolonne(t.navn, 'mediagruppe_enhets_id') THEN
    RETURN '{}';
  END IF;
  v_frimerke := media_server.har_kolonne(t.navn, 'frimerkebilde_bfile');
  -- the row's own group once written
  v_egen := 'coalesce(o.mediagruppe_enhets_id, CASE WHEN $3 THEN $2 END)';
  EXECUTE format('SELECT array_agg(o.%1$I) FROM %2$s o, qiv_felles.mediagruppe_enhet g '
                 'WHERE o.%1$I = ANY ($1) AND g.mediagruppe_enhets_id = $2 '
                 'AND (o.mediagruppe_enhets_id IS DISTINCT FROM %3$s%4$s)',
                 lower(t.primaer_nokkel_felt), lower(t.navn)::regclass, v_egen,
                 CASE WHEN v_frimerke
                      THEN format(' OR (%s = $2 AND o.frimerkebilde_bfile IS DISTINCT FROM g.frimerkebilde_bfile)', v_egen)
                      ELSE '' END)
    INTO v_maal USING i_rader, i_mediagruppe_enhets_id, coalesce(i_ny_egen, false);
  IF v_maal IS NULL THEN
    RETURN '{}';
  END IF;
  EXECUTE format('SELECT array_agg(x.id) FROM (SELECT o.%1$I AS id FROM %2$s o WHERE o.%1$I = ANY ($1) '
                 'FOR UPDATE OF o SKIP LOCKED) x', lower(t.primaer_nokkel_felt), lower(t.navn)::regclass)
    INTO v_tatt USING v_maal;
  IF v_tatt IS NOT NULL THEN
    EXECUTE format('UPDATE %2$s o SET mediagruppe_enhets_id = %3$s%4$s FROM qiv_felles.mediagruppe_enhet g '
                   'WHERE o.%1$I = ANY ($1) AND g.mediagruppe_enhets_id = $2',
                   lower(t.primaer_nokkel_felt), lower(t.navn)::regclass, v_egen,
                   CASE WHEN v_frimerke
                        THEN format(', frimerkebilde_bfile = CASE WHEN %s = $2 THEN g.frimerkebilde_bfile '
                                    'ELSE o.frimerkebilde_bfile END', v_egen)
                        ELSE '' END)
      USING v_tatt, i_mediagruppe_enhets_id, coalesce(i_ny_egen, false);
  END IF;
  RETURN ARRAY(SELECT unnest(v_maal) EXCEPT SELECT unnest(v_tatt));
END $$;
REVOKE ALL ON FUNCTION media_server.frimerkebilde_til_rader(integer, integer[], integer, boolean) FROM PUBLIC;

-- The same, noting the rows somebody holds.
CREATE OR REPLACE FUNCTION media_server.frimerkebilde_til_rader_eller_utsett(i_tabell_id integer, i_rader integer[],
                                                                             i_mediagruppe_enhets_id integer, i_ny_egen boolean)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO media_server.frimerkebilde_utsatt (tabell_id, rad_id, mediagruppe_enhets_id, ny_egen)
  SELECT i_tabell_id, h.id, i_mediagruppe_enhets_id, coalesce(i_ny_egen, false)
    FROM unnest(media_server.frimerkebilde_til_rader(i_tabell_id, i_rader, i_mediagruppe_enhets_id, i_ny_egen)) AS h(id);
END $$;
REVOKE ALL ON FUNCTION media_server.frimerkebilde_til_rader_eller_utsett(integer, integer[], integer, boolean) FROM PUBLIC;

-- The noted rows (of one row, given its table and key) brought in line where nobody holds them
-- now. Only notes no other session is working through are taken, so that this never waits either;
-- a row that cannot be written now (a rule of its table, a serialization failure) stays noted and
-- never stops the transaction that came round to it (a registration, a commit of another card).
CREATE OR REPLACE FUNCTION media_server.frimerkebilde_ettersyn(i_tabell_id integer DEFAULT NULL, i_rad_id integer DEFAULT NULL)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT x.tabell_id, x.mediagruppe_enhets_id, x.ny_egen, array_agg(DISTINCT x.rad_id) AS rader,
                  array_agg(x.c) AS notater
             FROM (SELECT u.ctid AS c, u.* FROM media_server.frimerkebilde_utsatt u
                    WHERE i_tabell_id IS NULL OR (u.tabell_id = i_tabell_id AND u.rad_id = i_rad_id)
                    FOR UPDATE SKIP LOCKED) x
            GROUP BY x.tabell_id, x.mediagruppe_enhets_id, x.ny_egen
            ORDER BY x.ny_egen DESC LOOP
    BEGIN
      DELETE FROM media_server.frimerkebilde_utsatt u WHERE u.ctid = ANY (r.notater);
      PERFORM media_server.frimerkebilde_til_rader_eller_utsett(r.tabell_id, r.rader, r.mediagruppe_enhets_id, r.ny_egen);
    EXCEPTION WHEN OTHERS THEN
      NULL; -- left noted
    END;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION media_server.frimerkebilde_ettersyn(integer, integer) FROM PUBLIC;

CREATE OR REPLACE FUNCTION media_server.frimerkebilde_til_eobjekter(i_mediagruppe_enhets_id integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  PERFORM media_server.frimerkebilde_ettersyn();
  -- the objects are found by their keys in the group's links, never by reading their tables
  FOR r IN SELECT e.tabell_id_beskrivelse AS tabell_id, array_agg(e.rad_id_beskrivelse) AS rader
             FROM qiv_felles.mediagruppe_eksterntobjekt e
            WHERE e.mediagruppe_enhets_id = i_mediagruppe_enhets_id
            GROUP BY e.tabell_id_beskrivelse LOOP
    PERFORM media_server.frimerkebilde_til_rader_eller_utsett(r.tabell_id, r.rader, i_mediagruppe_enhets_id, false);
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION media_server.frimerkebilde_til_eobjekter(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION media_server.frimerkebilde_til_eobjekter(integer) TO "QIV_BRUKER";

-- A card's first media group, linked to it, becomes its own where nobody holds the card, and is
-- noted otherwise; only for a user who may write the card's table.
CREATE OR REPLACE FUNCTION media_server.forste_mediagruppe_til_kort(i_tabell_id integer, i_kort_id integer,
                                                                    i_mediagruppe_enhets_id integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(i_tabell_id);
BEGIN
  IF NOT pg_catalog.has_table_privilege(session_user, lower(t.navn)::regclass, 'UPDATE') THEN
    PERFORM qiv_support.raise_application_error(-20600, 'Du har ikke rett til å endre ' || t.navn || '.');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_eksterntobjekt
                  WHERE mediagruppe_enhets_id = i_mediagruppe_enhets_id AND tabell_id_beskrivelse = i_tabell_id
                    AND rad_id_beskrivelse = i_kort_id) THEN
    PERFORM qiv_support.raise_application_error(-20610, 'Mediagruppen ' || coalesce(i_mediagruppe_enhets_id::text, 'null')
                                                || ' er ikke knyttet til dette objektet.');
  END IF;
  PERFORM media_server.frimerkebilde_til_rader_eller_utsett(i_tabell_id, ARRAY[i_kort_id], i_mediagruppe_enhets_id, true);
END $$;
REVOKE ALL ON FUNCTION media_server.forste_mediagruppe_til_kort(integer, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION media_server.forste_mediagruppe_til_kort(integer, integer, integer) TO "QIV_BRUKER";

CREATE OR REPLACE FUNCTION media_server.mediagruppe_enhet_frimerke_t() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM media_server.frimerkebilde_til_eobjekter(NEW.mediagruppe_enhets_id);
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS mediagruppe_enhet_frimerke_t ON qiv_felles.mediagruppe_enhet;
CREATE TRIGGER mediagruppe_enhet_frimerke_t AFTER UPDATE OF frimerkebilde_bfile ON qiv_felles.mediagruppe_enhet
  FOR EACH ROW WHEN (OLD.frimerkebilde_bfile IS DISTINCT FROM NEW.frimerkebilde_bfile)
  EXECUTE FUNCTION media_server.mediagruppe_enhet_frimerke_t();

-- A noted row is brought in line when its holder commits what he wrote on it: by then the
-- registration that noted it has committed, and the row is his. Arguments: the table's id and key.
CREATE OR REPLACE FUNCTION media_server.frimerkebilde_kort_t() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_id integer;
BEGIN
  IF EXISTS (SELECT 1 FROM media_server.frimerkebilde_utsatt u WHERE u.tabell_id = TG_ARGV[0]::integer) THEN
    v_id := (pg_catalog.to_jsonb(NEW) ->> TG_ARGV[1])::integer;
    PERFORM media_server.frimerkebilde_ettersyn(TG_ARGV[0]::integer, v_id);
  END IF;
  RETURN NULL;
END $$;

-- The tables whose rows have an own media group get the trigger above (a table made later calls it).
CREATE OR REPLACE PROCEDURE media_server.frimerkebilde_foelg_holdte_rader(i_tabell_id integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t qiv_metadata.skjema__tabell := media_server.tabell(i_tabell_id);
BEGIN
  IF t.primaer_nokkel_felt IS NOT NULL AND to_regclass(lower(t.navn)) IS NOT NULL
     AND (SELECT c.relkind FROM pg_catalog.pg_class c WHERE c.oid = to_regclass(lower(t.navn))) IN ('r', 'p')
     AND lower(t.primaer_nokkel_felt) <> 'mediagruppe_enhets_id' AND media_server.har_kolonne(t.navn, 'mediagruppe_enhets_id') THEN
    EXECUTE format('DROP TRIGGER IF EXISTS frimerkebilde_kort_t ON %s', lower(t.navn)::regclass);
    EXECUTE format('CREATE CONSTRAINT TRIGGER frimerkebilde_kort_t AFTER UPDATE ON %s DEFERRABLE INITIALLY DEFERRED '
                   'FOR EACH ROW EXECUTE FUNCTION media_server.frimerkebilde_kort_t(%L, %L)',
                   lower(t.navn)::regclass, t.tabell_id, lower(t.primaer_nokkel_felt));
  END IF;
END $$;
REVOKE ALL ON PROCEDURE media_server.frimerkebilde_foelg_holdte_rader(integer) FROM PUBLIC;
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT t.tabell_id FROM qiv_metadata.skjema__tabell t WHERE t.primaer_nokkel_felt IS NOT NULL
            ORDER BY t.tabell_id DESC LOOP
    CALL media_server.frimerkebilde_foelg_holdte_rader(r.tabell_id);
  END LOOP;
END $$;

-- The objects' own groups' stamp pictures as they are now (also after the demo's media are loaded).
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT t.navn FROM qiv_metadata.skjema__tabell t
            WHERE to_regclass(lower(t.navn)) IS NOT NULL AND media_server.har_kolonne(t.navn, 'mediagruppe_enhets_id')
              AND media_server.har_kolonne(t.navn, 'frimerkebilde_bfile') LOOP
    EXECUTE format('UPDATE %s o SET frimerkebilde_bfile = g.frimerkebilde_bfile FROM qiv_felles.mediagruppe_enhet g '
                   'WHERE g.mediagruppe_enhets_id = o.mediagruppe_enhets_id AND g.frimerkebilde_bfile IS NOT NULL '
                   'AND o.frimerkebilde_bfile IS DISTINCT FROM g.frimerkebilde_bfile', lower(r.navn)::regclass);
  END LOOP;
END $$;
