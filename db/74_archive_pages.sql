-- The scanned pages of the archive's documents as stored files. A physical document is a media
-- card of its own: each page is one of its media groups, whose media files are the page's
-- versions (black and white, grey or colour) with the page number, and the page list dokumentside
-- names, per page, the group and the first file stored for it. The upload removes the stored
-- copies of a document before it stores new ones, all in one transaction.

-- The physical documents as the upload names them, without a schema (a public synonym in the
-- collection database).
CREATE OR REPLACE VIEW qiv_support.fysisk_dokument AS SELECT * FROM topark.fysisk_dokument;
GRANT SELECT ON qiv_support.fysisk_dokument TO "QIV_BRUKER";

-- The table id of the physical documents in the metadata.
CREATE OR REPLACE FUNCTION topark.dokument_tabell_id() RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT t.tabell_id FROM qiv_metadata.skjema__tabell t WHERE upper(t.navn) = 'TOPARK.FYSISK_DOKUMENT'
$$;

-- The media groups of a document.
CREATE OR REPLACE FUNCTION topark.dokument_mediagrupper(i_doknr numeric) RETURNS SETOF integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT e.mediagruppe_enhets_id FROM qiv_felles.mediagruppe_eksterntobjekt e
   WHERE e.tabell_id_beskrivelse = topark.dokument_tabell_id() AND e.rad_id_beskrivelse = i_doknr
$$;

-- Gives a stored page file its page number. Each page is a media group of the document, whose
-- display file is the first version stored for it: the file moves (with its media object) into
-- the group of its page, a new group when the page has none yet, and the page enters the list.
CREATE OR REPLACE PROCEDURE topark.set_sidenummer(v_mediafil_id numeric, v_sidenummer numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  f qiv_felles.media_fil;
  v_doknr integer;
  v_side integer;
  v_relasjon integer;
BEGIN
  SELECT * INTO f FROM qiv_felles.media_fil WHERE mediafil_id = v_mediafil_id FOR UPDATE;
  -- a page that the list names by this file already is renumbered
  UPDATE topark.dokumentside SET sidenummer = v_sidenummer WHERE mediafil_id = v_mediafil_id;
  IF FOUND THEN
    UPDATE qiv_felles.media_fil SET sidenr = v_sidenummer WHERE mediafil_id = v_mediafil_id;
    RETURN;
  END IF;
  IF f.mediafil_id IS NULL THEN
    PERFORM topark.finnes_ikke('Sidefil ' || v_mediafil_id);
  END IF;
  SELECT min(e.rad_id_beskrivelse), min(e.relasjon_id) INTO v_doknr, v_relasjon
    FROM qiv_felles.mediagruppe_eksterntobjekt e
   WHERE e.mediagruppe_enhets_id = f.mediagruppe_enhets_id AND e.tabell_id_beskrivelse = topark.dokument_tabell_id();
  IF v_doknr IS NULL THEN
    PERFORM topark.finnes_ikke('Dokument for sidefil ' || v_mediafil_id);
  END IF;
  SELECT s.mediagruppe_enhets_id INTO v_side FROM topark.dokumentside s
   WHERE s.doknr = v_doknr AND s.sidenummer = v_sidenummer;
  IF v_side IS NULL THEN
    IF EXISTS (SELECT 1 FROM topark.dokumentside s
                WHERE s.doknr = v_doknr AND s.mediagruppe_enhets_id = f.mediagruppe_enhets_id) THEN
      -- the group holds another page: the page gets a group of its own
      v_side := pg_catalog.nextval('qiv_felles.mediagruppe_enhet_seq');
      INSERT INTO qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id, mediagruppe_uuid, tittel, museums_id)
      SELECT v_side, pg_catalog.gen_random_uuid()::text, g.tittel, g.museums_id
        FROM qiv_felles.mediagruppe_enhet g WHERE g.mediagruppe_enhets_id = f.mediagruppe_enhets_id;
      INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse,
                                                         relasjon_id)
      VALUES (v_side, topark.dokument_tabell_id(), v_doknr, v_relasjon);
    ELSE
      v_side := f.mediagruppe_enhets_id;
    END IF;
    INSERT INTO topark.dokumentside (doknr, sidenummer, mediagruppe_enhets_id, mediafil_id)
    VALUES (v_doknr, v_sidenummer, v_side, v_mediafil_id);
  END IF;
  IF v_side <> f.mediagruppe_enhets_id THEN
    UPDATE qiv_felles.mediagruppe_enhet SET fremvisnings_mediafil_id = NULL
     WHERE mediagruppe_enhets_id = f.mediagruppe_enhets_id AND fremvisnings_mediafil_id = v_mediafil_id;
    UPDATE qiv_felles.media_objekt SET mediagruppe_enhets_id = v_side WHERE media_objekt_id = f.media_objekt_id;
  END IF;
  UPDATE qiv_felles.media_fil SET sidenr = v_sidenummer, mediagruppe_enhets_id = v_side
   WHERE mediafil_id = v_mediafil_id;
  UPDATE qiv_felles.mediagruppe_enhet SET fremvisnings_mediafil_id = v_mediafil_id
   WHERE mediagruppe_enhets_id = v_side AND fremvisnings_mediafil_id IS NULL;
END $$;

-- Removes the stored copies of a document: its pages, with their media groups and files (the
-- stored files go with them); the document and its logical documents stay.
CREATE OR REPLACE PROCEDURE topark.remove_dokumentkopier_for_dok(v_doknr integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_grupper integer[] := ARRAY(SELECT topark.dokument_mediagrupper(v_doknr));
BEGIN
  DELETE FROM topark.dokumentside WHERE doknr = v_doknr;
  DELETE FROM qiv_felles.media_fil WHERE mediagruppe_enhets_id = ANY (v_grupper);
  DELETE FROM qiv_felles.mediagruppe_enhet WHERE mediagruppe_enhets_id = ANY (v_grupper);
END $$;

GRANT EXECUTE ON FUNCTION topark.dokument_tabell_id(), topark.dokument_mediagrupper(numeric) TO "QIV_BRUKER";
GRANT EXECUTE ON PROCEDURE topark.set_sidenummer(numeric, numeric), topark.remove_dokumentkopier_for_dok(integer)
  TO "QIV_BRUKER";

-- The media of the archive's documents are the archive's too: only TOPARK_BRUKER links media
-- groups to a document or removes their links, and changes the media groups linked to one (the
-- pages), their files, media objects and persons, whatever client or statement tries.
CREATE OR REPLACE FUNCTION topark.er_dokumentmedia(i_mediagruppe_enhets_id integer) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM qiv_felles.mediagruppe_eksterntobjekt e
                  WHERE e.mediagruppe_enhets_id = i_mediagruppe_enhets_id
                    AND e.tabell_id_beskrivelse = topark.dokument_tabell_id())
$$;
CREATE OR REPLACE FUNCTION topark.kontroller_dokumentmedia() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_rad jsonb;
  v_dokumentets boolean;
BEGIN
  IF NOT topark.get_har_skrivetilgang() THEN
    FOREACH v_rad IN ARRAY ARRAY[CASE WHEN TG_OP <> 'INSERT' THEN pg_catalog.to_jsonb(OLD) END,
                                 CASE WHEN TG_OP <> 'DELETE' THEN pg_catalog.to_jsonb(NEW) END] LOOP
      CONTINUE WHEN v_rad IS NULL;
      IF TG_TABLE_NAME = 'mediagruppe_eksterntobjekt' THEN
        v_dokumentets := (v_rad ->> 'tabell_id_beskrivelse')::integer = topark.dokument_tabell_id();
      ELSE
        v_dokumentets := topark.er_dokumentmedia((v_rad ->> 'mediagruppe_enhets_id')::integer);
      END IF;
      IF v_dokumentets THEN
        PERFORM topark.krev_skrivetilgang();
      END IF;
    END LOOP;
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['mediagruppe_eksterntobjekt', 'mediagruppe_enhet', 'media_objekt', 'media_fil',
                           'mediagruppe_person'] LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS dokumentmedia ON qiv_felles.%I', t);
    EXECUTE format('CREATE TRIGGER dokumentmedia BEFORE INSERT OR UPDATE OR DELETE ON qiv_felles.%I '
                   'FOR EACH ROW EXECUTE FUNCTION topark.kontroller_dokumentmedia()', t);
  END LOOP;
END $$;
GRANT EXECUTE ON FUNCTION topark.er_dokumentmedia(integer), topark.kontroller_dokumentmedia() TO "QIV_BRUKER";
