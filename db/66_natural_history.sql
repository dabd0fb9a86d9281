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

-- Documents registered on the objects (relation 2) have their document cards in the
-- natural-history application as well, where the mini document card shows them.
INSERT INTO qiv_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
SELECT 2, 112 WHERE EXISTS (SELECT 1 FROM qiv_metadata.skjema__tabell WHERE tabell_id = 112)
ON CONFLICT DO NOTHING;
