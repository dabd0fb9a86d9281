-- The photo card viewer of the photo card package ("QIVFOTOARK1.BPL") shows the photo cards; it
-- takes over from the plain media card viewer (priority 2).
INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet)
SELECT 101, 'TQIVVFotoark1', 'QIVFOTOARK1.BPL', 1
 WHERE NOT EXISTS (SELECT 1 FROM qiv_metadata.app__tabell_viewer t
                    WHERE t.tabell_id = 101 AND t.viewer_id = 'TQIVVFotoark1');

-- The original source of a card without a default picture: the first media group unit linked
-- to it, one row per card.
CREATE OR REPLACE VIEW qiv_support.felles__original_kilde AS
  SELECT min(mediagruppe_enhets_id) AS mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse
    FROM qiv_felles.mediagruppe_eksterntobjekt
   GROUP BY tabell_id_beskrivelse, rad_id_beskrivelse;
GRANT SELECT ON qiv_support.felles__original_kilde TO PUBLIC;
