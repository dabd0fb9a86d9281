-- Real media of the demo: photographs on the first photo cards (JPEG and TIFF pictures, a
-- multi-page TIFF among them, raw files beside some developed ones, a stamp picture of each) and
-- PDF letters on the first document cards, stored and registered through the media server
-- package as a user's registration would do it. The files are made by scripts/demo_media.py,
-- which scripts/common.sh runs before loading: a few hundred cards for the demo database, a dozen
-- for the tests' database. Its manifest comes as the psql variable demo_media_manifest.

\if :{?demo_media_manifest}
SELECT set_config('kolvane.demo_media_manifest', :'demo_media_manifest', false);
CREATE TEMP TABLE demo_media_fil (art text, kort integer, navn text, bredde integer, hoyde integer);
COPY demo_media_fil FROM :'demo_media_manifest';

DO $$
DECLARE
  mappe text := regexp_replace(current_setting('kolvane.demo_media_manifest'), '/[^/]*$', '');
  r record;
  k foto_solgran.fotoark;
  v_sti text;
  v_prosess text;
  v_fremkalt integer;
  v_fil integer;
BEGIN
  FOR r IN SELECT * FROM demo_media_fil WHERE art <> 'side'
            ORDER BY art = 'dok', kort, CASE art WHEN 'foto' THEN 1 WHEN 'frimerke' THEN 2 ELSE 3 END LOOP
    v_sti := media_server.get_dest_path(1, CASE WHEN r.art = 'dok' THEN 112 ELSE 101 END);
    CALL media_server.write_to_file(pg_read_binary_file(mappe || '/' || r.navn), v_sti);
    IF r.art = 'foto' THEN
      SELECT * INTO k FROM foto_solgran.fotoark WHERE fotoark_id = r.kort;
      -- an old picture is a digital copy of an analog photograph, a newer one a digital photograph
      IF k.datering_fra < 1990 THEN
        v_prosess := format('<IMAGE type="Analog_Foto" rec_process="1" person_id="%s" rolle_id="1" format="%s" basemateriale="%s" dato="%s">'
                            '<IMAGE type="Digital_Kopi" rec_process="2" er_digital_master="1" subpath="orig" rolle_id="3" '
                            'hardware="Flatbedskanner" format="%s" default="1"></IMAGE></IMAGE>',
                            k.fotograf_id, CASE WHEN k.datering_fra < 1930 THEN '9x12 glassplate' ELSE '6x6' END,
                            CASE WHEN k.datering_fra < 1930 THEN 'Glass' ELSE 'Acetatfilm' END,
                            to_char(k.datering_dato, 'DD.MM.YYYY'), CASE WHEN r.navn LIKE '%.tif' THEN 'TIFF' ELSE 'JPEG' END);
      ELSE
        v_prosess := format('<IMAGE type="Digital_Foto" rec_process="1" er_digital_master="1" subpath="orig" person_id="%s" '
                            'rolle_id="1" hardware="Digitalkamera" format="%s" dato="%s" default="1"></IMAGE>',
                            k.fotograf_id, CASE WHEN r.navn LIKE '%.tif' THEN 'TIFF' ELSE 'JPEG' END,
                            to_char(k.datering_dato, 'DD.MM.YYYY'));
      END IF;
      v_fremkalt := media_server.last_til_kort(v_sti, 101, r.kort, 1, v_prosess, r.navn, false);
      UPDATE qiv_felles.media_fil SET bredde = r.bredde, hoyde = r.hoyde WHERE mediafil_id = v_fremkalt;
    ELSIF r.art = 'frimerke' THEN
      UPDATE qiv_felles.media_fil SET icon_representation_bfile = media_server.som_bfile(v_sti) WHERE mediafil_id = v_fremkalt;
      UPDATE qiv_felles.mediagruppe_enhet SET frimerkebilde_bfile = media_server.som_bfile(v_sti)
       WHERE mediagruppe_enhets_id = (SELECT mediagruppe_enhets_id FROM qiv_felles.media_fil WHERE mediafil_id = v_fremkalt);
    ELSIF r.art = 'raw' THEN
      v_fil := media_server.set_file_as_mediasrc(v_sti, v_fremkalt, 1, 101);
      UPDATE qiv_felles.media_fil SET opprinnelig_filnavn = r.navn, filnavn = r.navn, bredde = r.bredde, hoyde = r.hoyde
       WHERE mediafil_id = v_fil;
    ELSE
      PERFORM media_server.last_til_kort(v_sti, 112, r.kort, 2,
        '<IMAGE type="Digital_Foto" rec_process="1" er_digital_master="1" subpath="orig" hardware="Flatbedskanner" default="1"></IMAGE>',
        r.navn, true);
    END IF;
  END LOOP;
END $$;

-- Registered by the museum's administrator.
UPDATE qiv_felles.media_fil SET registrert_av = 'KOLVANE_ADMIN' WHERE registrert_av = current_user;
UPDATE qiv_support.lagret_fil SET eier = 'KOLVANE_ADMIN' WHERE eier = current_user;
\else
\echo 'db/51_media_demo.sql: ingen demomedier (psql-variabelen demo_media_manifest mangler)'
\endif
