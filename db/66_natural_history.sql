-- Natural history: the first objects of the demo carry photographs of the media server (media
-- group units with a stamp picture, in relation 1), so that their viewer shows the stamp picture
-- and lists the photographs on the tab "Foto". Re-runnable: objects that have a unit keep it.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    WITH enheter AS (
      SELECT mediagruppe_enhets_id, row_number() OVER (ORDER BY mediagruppe_enhets_id) AS n
        FROM qiv_felles.mediagruppe_enhet
       WHERE frimerkebilde_bfile IS NOT NULL
       ORDER BY mediagruppe_enhets_id LIMIT 6),
    objekter AS (
      SELECT objektid, row_number() OVER (ORDER BY objektid) AS n
        FROM nh.objekt
       WHERE mediagruppe_enhets_id IS NULL
         AND NOT EXISTS (SELECT 1 FROM nh.objekt o WHERE o.mediagruppe_enhets_id IS NOT NULL)
       ORDER BY objektid LIMIT 6)
    SELECT e.mediagruppe_enhets_id, o.objektid FROM enheter e JOIN objekter o USING (n)
  LOOP
    INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse, relasjon_id)
    VALUES (r.mediagruppe_enhets_id, 201, r.objektid, 1)
    ON CONFLICT DO NOTHING;
    UPDATE nh.objekt SET mediagruppe_enhets_id = r.mediagruppe_enhets_id WHERE objektid = r.objektid;
  END LOOP;
END $$;

-- Photographs go on natural-history objects only for the users with the role
-- QIVR_NH_OBJEKT_O_LES (the viewer's tab "Foto"), whatever client or statement tries: the links
-- of media groups to the objects, and an object's own picture.
CREATE OR REPLACE FUNCTION nh.kontroller_fotorett() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_objekt_tabell integer;
  v_endrer boolean;
BEGIN
  IF pg_catalog.pg_has_role(session_user, 'QIVR_NH_OBJEKT_O_LES', 'MEMBER') THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  IF TG_TABLE_NAME = 'objekt' THEN
    v_endrer := CASE TG_OP WHEN 'INSERT' THEN NEW.mediagruppe_enhets_id IS NOT NULL
                           ELSE NEW.mediagruppe_enhets_id IS DISTINCT FROM OLD.mediagruppe_enhets_id END;
  ELSE
    SELECT t.tabell_id INTO v_objekt_tabell FROM qiv_metadata.skjema__tabell t WHERE upper(t.navn) = 'NH.OBJEKT';
    v_endrer := (TG_OP <> 'INSERT' AND OLD.tabell_id_beskrivelse = v_objekt_tabell)
                OR (TG_OP <> 'DELETE' AND NEW.tabell_id_beskrivelse = v_objekt_tabell);
  END IF;
  IF v_endrer THEN
    PERFORM qiv_support.raise_application_error(-20621,
      'Du har ikke rett til å endre bildene til naturhistoriske objekter (rollen QIVR_NH_OBJEKT_O_LES mangler).');
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;
DROP TRIGGER IF EXISTS nh_fotorett ON qiv_felles.mediagruppe_eksterntobjekt;
CREATE TRIGGER nh_fotorett BEFORE INSERT OR UPDATE OR DELETE ON qiv_felles.mediagruppe_eksterntobjekt
  FOR EACH ROW EXECUTE FUNCTION nh.kontroller_fotorett();
DROP TRIGGER IF EXISTS nh_fotorett ON nh.objekt;
CREATE TRIGGER nh_fotorett BEFORE INSERT OR UPDATE OF mediagruppe_enhets_id ON nh.objekt
  FOR EACH ROW EXECUTE FUNCTION nh.kontroller_fotorett();
GRANT EXECUTE ON FUNCTION nh.kontroller_fotorett() TO "QIV_BRUKER";

-- Documents registered on the objects (relation 2) have their document cards in the
-- natural-history application as well, where the mini document card shows them.
INSERT INTO qiv_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
SELECT 2, 112 WHERE EXISTS (SELECT 1 FROM qiv_metadata.skjema__tabell WHERE tabell_id = 112)
ON CONFLICT DO NOTHING;
