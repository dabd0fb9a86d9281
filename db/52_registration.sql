-- Registration of photographs and documents on collection objects of the photo archive: a museum
-- object (GJENSTAND) takes photo cards that depict it ("Avbildet") or document it
-- ("Dokumentasjon"), and document cards that document it, so that the choice of media card type and relation ("Velg") has something to offer
-- in the photo archive as it has for the natural-history objects.
INSERT INTO qiv_metadata.mb__samlingsobjekt_mediaobjekt (samlingsobjekt_tabell_id, mediakort_tabell_id, relasjon_id) VALUES
  (102, 101, 1), (102, 101, 2), (102, 112, 2)
ON CONFLICT DO NOTHING;
