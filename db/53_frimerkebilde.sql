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
CREATE OR REPLACE FUNCTION media_server.frimerkebilde_til_eobjekter(i_mediagruppe_enhets_id integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  -- the objects are found by their keys in the group's links, never by reading their tables
  FOR r IN SELECT t.navn, t.primaer_nokkel_felt, array_agg(e.rad_id_beskrivelse) AS rader
             FROM qiv_felles.mediagruppe_eksterntobjekt e
             JOIN qiv_metadata.skjema__tabell t ON t.tabell_id = e.tabell_id_beskrivelse
            WHERE e.mediagruppe_enhets_id = i_mediagruppe_enhets_id AND t.primaer_nokkel_felt IS NOT NULL
            GROUP BY t.navn, t.primaer_nokkel_felt LOOP
    IF to_regclass(lower(r.navn)) IS NOT NULL AND media_server.har_kolonne(r.navn, 'mediagruppe_enhets_id')
       AND media_server.har_kolonne(r.navn, 'frimerkebilde_bfile') THEN
      EXECUTE format('UPDATE %s o SET frimerkebilde_bfile = g.frimerkebilde_bfile FROM qiv_felles.mediagruppe_enhet g '
                     'WHERE o.%I = ANY ($2) AND g.mediagruppe_enhets_id = $1 AND o.mediagruppe_enhets_id = $1 '
                     'AND o.frimerkebilde_bfile IS DISTINCT FROM g.frimerkebilde_bfile',
                     lower(r.navn)::regclass, lower(r.primaer_nokkel_felt))
        USING i_mediagruppe_enhets_id, r.rader;
    END IF;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION media_server.frimerkebilde_til_eobjekter(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION media_server.frimerkebilde_til_eobjekter(integer) TO "QIV_BRUKER";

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
