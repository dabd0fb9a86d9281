-- The archive's folder tree of the files-to-server window: the tables it names without a schema,
-- removals that take the pages' links to the document along, and demo pages of the first
-- documents.

-- The archive's tables the tree names without a schema.
CREATE OR REPLACE VIEW qiv_support.fylke AS SELECT * FROM topark.fylke;
CREATE OR REPLACE VIEW qiv_support.prosjekt AS SELECT * FROM topark.prosjekt;
CREATE OR REPLACE VIEW qiv_support.fysisk_dokument AS SELECT * FROM topark.fysisk_dokument;
GRANT SELECT ON qiv_support.fylke, qiv_support.prosjekt, qiv_support.fysisk_dokument TO "QIV_BRUKER";

-- A removed document or page leaves no link of its media groups to the document behind: the
-- folder tree finds the pages of a document through those links.
CREATE OR REPLACE PROCEDURE topark.remove_fysisk_dokument_c(v_doknr integer)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM topark.logisk_dokument WHERE fysisk_dokument_nr = v_doknr;
  DELETE FROM topark.fysisk_dokument WHERE doknr = v_doknr;
  IF NOT FOUND THEN PERFORM topark.finnes_ikke('Dokument ' || v_doknr); END IF;
  DELETE FROM qiv_felles.mediagruppe_eksterntobjekt e
   WHERE e.rad_id_beskrivelse = v_doknr
     AND e.tabell_id_beskrivelse IN (SELECT t.tabell_id FROM qiv_metadata.skjema__tabell t
                                      WHERE upper(t.navn) = 'TOPARK.FYSISK_DOKUMENT');
END $$;
CREATE OR REPLACE PROCEDURE topark.remove_dokument_side(v_doknr numeric, v_mediagruppe_enhets_id numeric)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_sider integer;
  v_lenker integer;
BEGIN
  DELETE FROM topark.dokumentside WHERE doknr = v_doknr AND mediagruppe_enhets_id = v_mediagruppe_enhets_id;
  GET DIAGNOSTICS v_sider = ROW_COUNT;
  DELETE FROM qiv_felles.mediagruppe_eksterntobjekt e
   WHERE e.rad_id_beskrivelse = v_doknr AND e.mediagruppe_enhets_id = v_mediagruppe_enhets_id
     AND e.tabell_id_beskrivelse IN (SELECT t.tabell_id FROM qiv_metadata.skjema__tabell t
                                      WHERE upper(t.navn) = 'TOPARK.FYSISK_DOKUMENT');
  GET DIAGNOSTICS v_lenker = ROW_COUNT;
  IF v_sider + v_lenker = 0 THEN
    PERFORM topark.finnes_ikke('Side ' || v_mediagruppe_enhets_id || ' av dokument ' || v_doknr);
  END IF;
END $$;
GRANT EXECUTE ON PROCEDURE topark.remove_fysisk_dokument_c(integer), topark.remove_dokument_side(numeric, numeric)
  TO "QIV_BRUKER";

-- Demo: the pages of documents 10001 to 10006, and in the demo database those of every document
-- whose scanned pages scripts/demo_media.py made (kind "side", one a page: card = document
-- number * 10 + page), as media group units of the document, one file and one media object each.
-- The tests' database has no scanned pages: its page rows of 10001 to 10006 stay without stored
-- files.
CREATE TEMP TABLE demo_sidefil (art text, kort integer, navn text, bredde integer, hoyde integer);
\if :{?demo_media_manifest}
SELECT set_config('kolvane.demo_media_manifest', :'demo_media_manifest', false);
COPY demo_sidefil FROM :'demo_media_manifest';
DELETE FROM demo_sidefil WHERE art <> 'side';
\endif
CREATE TEMP VIEW demo_side AS
  SELECT s.doknr, s.sidenummer, 960000 + (s.doknr - 10000) * 10 + s.sidenummer AS id
    FROM topark.dokumentside s
   WHERE s.doknr BETWEEN 10001 AND 10006 OR s.doknr * 10 + s.sidenummer IN (SELECT f.kort FROM demo_sidefil f);
INSERT INTO qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id, tittel, fremvisnings_mediafil_id, museums_id)
SELECT s.id, 'Dokument ' || s.doknr || ' side ' || s.sidenummer, s.id, 1 FROM demo_side s
ON CONFLICT DO NOTHING;
INSERT INTO qiv_felles.media_objekt (media_objekt_id, mediagruppe_enhets_id, mediatype, er_digital_master, id_i_samling)
SELECT s.id, s.id, 'Dokument', '1', CASE WHEN s.sidenummer = 1 THEN 'DOK-' || s.doknr END FROM demo_side s
ON CONFLICT DO NOTHING;
INSERT INTO qiv_felles.media_fil (mediafil_id, mediagruppe_enhets_id, filnavn, fil_storrelse, sidenr, media_objekt_id)
SELECT s.id, s.id, s.doknr || '_' || s.sidenummer || '.tif', 1000, s.sidenummer, s.id FROM demo_side s
ON CONFLICT DO NOTHING;
INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse)
SELECT s.id, 301, s.doknr FROM demo_side s
ON CONFLICT DO NOTHING;
UPDATE topark.dokumentside d SET mediagruppe_enhets_id = s.id, mediafil_id = s.id
  FROM demo_side s
 WHERE d.doknr = s.doknr AND d.sidenummer = s.sidenummer AND d.mediagruppe_enhets_id IS NULL;

-- The size of a stored file, as the page list of a document reads it (fil_storrelse), follows the
-- length the media server recorded when it stored the file: without it, no uploaded page would
-- be listed.
CREATE OR REPLACE FUNCTION qiv_felles.media_fil_storrelse() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.fil_storrelse IS NULL AND NEW.innholdslengde IS NOT NULL THEN
    NEW.fil_storrelse := least(NEW.innholdslengde, 2147483647)::integer;
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS media_fil_storrelse ON qiv_felles.media_fil;
CREATE TRIGGER media_fil_storrelse BEFORE INSERT OR UPDATE OF innholdslengde ON qiv_felles.media_fil
  FOR EACH ROW EXECUTE FUNCTION qiv_felles.media_fil_storrelse();
UPDATE qiv_felles.media_fil SET fil_storrelse = least(innholdslengde, 2147483647)::integer
 WHERE fil_storrelse IS NULL AND innholdslengde IS NOT NULL;

-- The demo database's scanned pages of those documents, stored through the media server as an
-- upload stores them.
DO $$
DECLARE
  mappe text := regexp_replace(coalesce(current_setting('kolvane.demo_media_manifest', true), ''), '/[^/]*$', '');
  r record;
  v_sti text;
  v_innhold bytea;
BEGIN
  FOR r IN SELECT f.*, s.mediafil_id FROM demo_sidefil f
             JOIN topark.dokumentside s ON s.doknr = f.kort / 10 AND s.sidenummer = f.kort % 10
            ORDER BY f.kort LOOP
    v_innhold := pg_read_binary_file(mappe || '/' || r.navn);
    v_sti := media_server.get_dest_path(1, 301);
    CALL media_server.write_to_file(v_innhold, v_sti);
    UPDATE qiv_felles.media_fil
       SET bilde_bfile = media_server.som_bfile(v_sti), filnavn = r.navn, opprinnelig_filnavn = r.navn,
           bredde = r.bredde, hoyde = r.hoyde, innholdstype = 'image/tiff', filformat = 'TIFF',
           innholdslengde = length(v_innhold), fil_storrelse = length(v_innhold)
     WHERE mediafil_id = r.mediafil_id;
  END LOOP;
END $$;
UPDATE qiv_support.lagret_fil SET eier = 'KOLVANE_ADMIN' WHERE eier = current_user AND EXISTS (SELECT 1 FROM demo_sidefil);
DROP VIEW demo_side;
DROP TABLE demo_sidefil;
