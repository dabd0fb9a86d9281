-- What the photo card viewer (TQIVVFotoark1 of "QIVFOTOARK1.BPL", named for the photo cards in
-- 22_demo_metadata.sql) reads besides the card.

-- The original source of a card without a default picture: the first media group unit linked
-- to it, one row per card.
CREATE OR REPLACE VIEW qiv_support.felles__original_kilde AS
  SELECT min(mediagruppe_enhets_id) AS mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse
    FROM qiv_felles.mediagruppe_eksterntobjekt
   GROUP BY tabell_id_beskrivelse, rad_id_beskrivelse;
GRANT SELECT ON qiv_support.felles__original_kilde TO PUBLIC;
