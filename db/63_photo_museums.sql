-- The museums of the photo archive: which photo schema is whose (a setting of the site, read by
-- the photo card viewer), and the photo schemas of two more museums, Elvetun and Ospelid, made in
-- the shape of Solgran's with a few cards each that share Solgran's demo photographs. Elvetun dates
-- its cards by a range of years; Ospelid keeps extra fields of its own on the card
-- (v_fotokort_ekstra_ospelid). Their card tables are 171 and 172 of the metadata.

-- The photo schema of each museum --------------------------------------------------------------
CREATE TABLE IF NOT EXISTS qiv_felles.fotomuseum (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  museum varchar(20) PRIMARY KEY CHECK (museum IN ('SOLGRAN', 'ELVETUN', 'DALSNOR', 'OSPELID', 'FJELLRO')),
  skjemanavn varchar(128) NOT NULL UNIQUE
);
REVOKE ALL ON qiv_felles.fotomuseum FROM PUBLIC;
GRANT SELECT ON qiv_felles.fotomuseum TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_felles.fotomuseum TO "QIV_ADMIN";
DELETE FROM qiv_felles.fotomuseum;
INSERT INTO qiv_felles.fotomuseum (museum, skjemanavn) VALUES
  ('SOLGRAN', 'FOTO_SOLGRAN'), ('ELVETUN', 'FOTO_ELVETUN'), ('DALSNOR', 'FOTO_DALSNOR'),
  ('OSPELID', 'FOTO_OSPELID'), ('FJELLRO', 'FOTO_FJELLRO');

-- Two more photo schemas in Solgran's shape ----------------------------------------------------
DROP SCHEMA IF EXISTS foto_elvetun CASCADE;
DROP SCHEMA IF EXISTS foto_elvetun_pakke CASCADE;
DROP SCHEMA IF EXISTS foto_ospelid CASCADE;
DROP SCHEMA IF EXISTS foto_ospelid_pakke CASCADE;

DO $$
DECLARE
  s text;
  t text;
  r record;
BEGIN
  FOREACH s IN ARRAY ARRAY['foto_elvetun', 'foto_ospelid'] LOOP
    EXECUTE format('CREATE SCHEMA %I', s);
    EXECUTE format('CREATE SCHEMA %I', s || '_pakke');
    FOREACH t IN ARRAY ARRAY['bruker', 'sted', 'gjenstand', 'verditype', 'fotoark', 'gjenstand_paa_foto',
                             'fotoark_sted', 'fotoark_folkegruppe', 'fotokort_verdi'] LOOP
      EXECUTE format('CREATE TABLE %I.%I (LIKE foto_solgran.%I INCLUDING ALL)', s, t, t);
    END LOOP;
    EXECUTE format('ALTER TABLE %I.gjenstand_paa_foto ADD FOREIGN KEY (fotoark_id) REFERENCES %I.fotoark ON DELETE CASCADE', s, s);
    EXECUTE format('ALTER TABLE %I.gjenstand_paa_foto ADD FOREIGN KEY (gjenstand_id) REFERENCES %I.gjenstand', s, s);
    EXECUTE format('ALTER TABLE %I.fotoark_sted ADD FOREIGN KEY (fotoark_id) REFERENCES %I.fotoark ON DELETE CASCADE', s, s);
    EXECUTE format('ALTER TABLE %I.fotoark_sted ADD FOREIGN KEY (sted_id) REFERENCES %I.sted', s, s);
    EXECUTE format('ALTER TABLE %I.fotoark_folkegruppe ADD FOREIGN KEY (fotoark_id) REFERENCES %I.fotoark ON DELETE CASCADE', s, s);
    EXECUTE format('ALTER TABLE %I.fotokort_verdi ADD FOREIGN KEY (fotokort_id) REFERENCES %I.fotoark ON DELETE CASCADE', s, s);
    EXECUTE format('ALTER TABLE %I.fotoark ADD FOREIGN KEY (registrert_av) REFERENCES %I.bruker', s, s);
    EXECUTE format('ALTER TABLE %I.fotoark ADD FOREIGN KEY (korr1_av) REFERENCES %I.bruker', s, s);
    FOREACH t IN ARRAY ARRAY['fotoark_seq', 'sted_seq', 'gjenstand_seq', 'fotokort_verdi_seq', 'sted_id_seq', 'gjenstand_id_seq'] LOOP
      EXECUTE format('CREATE SEQUENCE %I.%I START 100000', s, t);
    END LOOP;
    EXECUTE format('CREATE FUNCTION %I.get_photo_package_name() RETURNS varchar LANGUAGE sql IMMUTABLE AS %L',
                   s, format('SELECT %L::varchar', upper(s) || '_PAKKE'));
    -- The schema's package: Solgran's routines over the schema's own tables.
    FOR r IN SELECT p.oid FROM pg_proc p WHERE p.pronamespace = 'foto_solgran_pakke'::regnamespace LOOP
      EXECUTE replace(pg_get_functiondef(r.oid), 'foto_solgran', s);
    END LOOP;
    -- The registers the cards point at, as Solgran has them.
    EXECUTE format('INSERT INTO %I.bruker (bruker_id, navn, oracle_id, brukernavn)
                    SELECT bruker_id, navn, oracle_id, brukernavn FROM foto_solgran.bruker', s);
    EXECUTE format('INSERT INTO %I.verditype (verditype_id, navn, beskrivelse_kort)
                    SELECT verditype_id, navn, beskrivelse_kort FROM foto_solgran.verditype', s);
    EXECUTE format('INSERT INTO %I.sted (verdensdel, region, nasjon, fylke, kommune, prestegjeld, omraade, gaardsnavn,
                    gnr, bnr, lokalitet, adresse, sted_id)
                    SELECT verdensdel, region, nasjon, fylke, kommune, prestegjeld, omraade, gaardsnavn, gnr, bnr,
                           lokalitet, adresse, sted_id FROM foto_solgran.sted WHERE sted_id <= 40', s);
    EXECUTE format('INSERT INTO %I.gjenstand (gjenstand_id, museumsnr, unr, gjenstand)
                    SELECT gjenstand_id, museumsnr, unr, gjenstand FROM foto_solgran.gjenstand WHERE gjenstand_id <= 40', s);
  END LOOP;
END $$;

-- Ospelid's own fields on the card.
ALTER TABLE foto_ospelid.fotoark ADD COLUMN negativnr varchar(50), ADD COLUMN oppbevaring varchar(200),
  ADD COLUMN fotografens_merknad varchar(1000);
CREATE VIEW foto_ospelid.v_fotokort_ekstra_ospelid AS
  SELECT rowid, fotoark_id, negativnr, oppbevaring, fotografens_merknad FROM foto_ospelid.fotoark;
CREATE VIEW foto_elvetun.v_fotokort_ekstra_ospelid AS
  SELECT rowid, fotoark_id, strukturnr, rute, lokalitetsid FROM foto_elvetun.fotoark;

-- A few cards each, made from Solgran's first cards, with their photographs.
DO $$
DECLARE
  s text;
  tab integer;
  forste integer;
BEGIN
  FOR s, tab, forste IN VALUES ('foto_elvetun', 171, 1), ('foto_ospelid', 172, 7) LOOP
    EXECUTE format('INSERT INTO %I.fotoark (fotoark_id, tittel, filmnr, filnavn, kan_webpubliseres, datering_dato,
                      datering_periode, datering, datering_fra, datering_til, fotograf_id, motivbeskrivelse, emneord,
                      strukturnr, rute, registrert, registrert_av, registrert_dato, mediagruppe_enhets_id)
                    SELECT fotoark_id - $1 + 1, tittel, filmnr, filnavn, kan_webpubliseres, datering_dato,
                           datering_periode, datering, datering_fra, datering_til, fotograf_id, motivbeskrivelse, emneord,
                           strukturnr, rute, registrert, registrert_av, registrert_dato, mediagruppe_enhets_id
                      FROM foto_solgran.fotoark WHERE fotoark_id BETWEEN $1 AND $1 + 5', s) USING forste;
    INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse, relasjon_id)
      SELECT mediagruppe_enhets_id, tab, rad_id_beskrivelse - forste + 1, relasjon_id
        FROM qiv_felles.mediagruppe_eksterntobjekt
       WHERE tabell_id_beskrivelse = 101 AND rad_id_beskrivelse BETWEEN forste AND forste + 5
      ON CONFLICT DO NOTHING;
    EXECUTE format('INSERT INTO %I.fotoark_sted (fotoark_id, sted_id)
                    SELECT fotoark_id - $1 + 1, sted_id FROM foto_solgran.fotoark_sted
                     WHERE fotoark_id BETWEEN $1 AND $1 + 5 AND sted_id <= 40', s) USING forste;
  END LOOP;
END $$;
UPDATE foto_elvetun.fotoark SET tittel = 'Elvetun: ' || tittel;
UPDATE foto_ospelid.fotoark SET tittel = 'Ospelid: ' || tittel, negativnr = 'OSP-N ' || (1000 + fotoark_id),
       oppbevaring = 'Negativarkivet, skuff ' || (fotoark_id % 4 + 1);

GRANT USAGE ON SCHEMA foto_elvetun, foto_elvetun_pakke, foto_ospelid, foto_ospelid_pakke TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA foto_elvetun, foto_ospelid TO "QIV_BRUKER";
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA foto_elvetun, foto_ospelid TO "QIV_BRUKER";
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA foto_elvetun, foto_ospelid, foto_elvetun_pakke, foto_ospelid_pakke TO "QIV_BRUKER";
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA foto_elvetun_pakke, foto_ospelid_pakke TO "QIV_BRUKER";

-- The card tables in the metadata, as Solgran's (table 101) ------------------------------------
DELETE FROM qiv_metadata.skjema__tabell WHERE tabell_id IN (171, 172);
INSERT INTO qiv_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt,
    kategori_id, sekvens, sorteringsnr, primaer_soeke_felt, beskrivelse_kort, objektviser_flapp_tittel, person_univers) VALUES
  (171, 'FOTO_ELVETUN.FOTOARK', 'Fotokort, Elvetun', 1, 'FOTOARK_ID', 11, 'FOTO_ELVETUN.FOTOARK_SEQ', '5', 'TITTEL',
   'Fotokort i fotoarkivet ved Elvetun museum', 'Fotokort', 1),
  (172, 'FOTO_OSPELID.FOTOARK', 'Fotokort, Ospelid', 1, 'FOTOARK_ID', 11, 'FOTO_OSPELID.FOTOARK_SEQ', '6', 'TITTEL',
   'Fotokort i fotoarkivet ved Ospelid museum', 'Fotokort', 1);
INSERT INTO qiv_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) VALUES (1, 171), (1, 172);

INSERT INTO qiv_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, default_bredde, data_type,
    data_lengde, ignorer, er_kontekst_felt, inkluder_i_kopiering, er_obligatorisk, bokstav_type,
    default_soeke_type, popup_type, sorteringsnr)
SELECT t.tabell_id * 100 + c.pos, t.tabell_id, upper(c.attname),
       coalesce(s.display_navn, initcap(replace(c.attname, '_', ' '))),
       coalesce(s.default_bredde, 160),
       coalesce(s.data_type, 'VARCHAR2'), c.len, coalesce(s.ignorer, '0'), coalesce(s.er_kontekst_felt, '0'),
       coalesce(s.inkluder_i_kopiering, '0'), CASE WHEN c.notnull THEN '1' ELSE '0' END, 0, 0, 0, c.pos * 10
  FROM qiv_metadata.skjema__tabell t
  CROSS JOIN LATERAL (
    SELECT a.attname, a.attnotnull AS notnull,
           CASE WHEN a.atttypid = 'varchar'::regtype AND a.atttypmod > 4 THEN a.atttypmod - 4 END AS len,
           (row_number() OVER (ORDER BY a.attnum))::integer AS pos
      FROM pg_attribute a
     WHERE a.attrelid = lower(t.navn)::regclass AND a.attnum > 0 AND NOT a.attisdropped
       AND a.attname <> 'rowid') c
  LEFT JOIN qiv_metadata.skjema__felt s ON s.tabell_id = 101 AND s.navn = upper(c.attname)
 WHERE t.tabell_id IN (171, 172);
UPDATE qiv_metadata.skjema__felt f SET display_navn = v.d
  FROM (VALUES ('NEGATIVNR', 'Negativnr'), ('OPPBEVARING', 'Oppbevaring'), ('FOTOGRAFENS_MERKNAD', 'Fotografens merknad')) v(n, d)
 WHERE f.tabell_id = 172 AND f.navn = v.n;

INSERT INTO qiv_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id, felt_oppsett_innhold, vis_alle, sortering, eier)
SELECT 1000 + t.tabell_id, o.navn, t.tabell_id,
       regexp_replace(replace(o.felt_oppsett_innhold, 'TableID="101"', format('TableID="%s"', t.tabell_id)),
                      ' ID="101(\d\d)"', format(' ID="%s\1"', t.tabell_id), 'g'),
       o.vis_alle, o.sortering, o.eier
  FROM qiv_metadata.skjema__felt_oppsett o, (VALUES (171), (172)) t(tabell_id)
 WHERE o.felt_oppsett_id = 1;
INSERT INTO qiv_metadata.skjema__soeke_oppsett (soeke_oppsett_id, navn, type_id, soeke_oppsett_innhold, beskrivelse, eier)
SELECT 1000 + t.tabell_id, o.navn, t.tabell_id,
       regexp_replace(replace(o.soeke_oppsett_innhold, 'TableID="101"', format('TableID="%s"', t.tabell_id)),
                      ' ID="101(\d\d)"', format(' ID="%s\1"', t.tabell_id), 'g'),
       o.beskrivelse, o.eier
  FROM qiv_metadata.skjema__soeke_oppsett o, (VALUES (171), (172)) t(tabell_id)
 WHERE o.soeke_oppsett_id = 1;
UPDATE qiv_metadata.skjema__tabell SET default_felt_oppsett_id = 1000 + tabell_id, default_soeke_oppsett_id = 1000 + tabell_id
 WHERE tabell_id IN (171, 172);

INSERT INTO qiv_metadata.mb__objekt (tabell_id, objekt_type, er_dokumentkort, relasjon_id) VALUES
  (171, 'Fotografi', '0', 1), (172, 'Fotografi', '0', 1);
INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) VALUES
  (171, 'TQIVVFotoark1', 'QIVFOTOARK1.BPL', 1), (172, 'TQIVVFotoark1', 'QIVFOTOARK1.BPL', 1);
-- Their pictures in the navigator and the search forms are the photo card's.
UPDATE qiv_metadata.skjema__tabell t SET ikon_lite = s.ikon_lite, ikon_stort = s.ikon_stort
  FROM qiv_metadata.skjema__tabell s
 WHERE s.tabell_id = 101 AND t.tabell_id IN (171, 172);

-- A museum's card held by its editor when a registration gave its group a stamp picture gets the
-- picture when he commits, as the photo card does.
CALL media_server.frimerkebilde_foelg_holdte_rader(171);
CALL media_server.frimerkebilde_foelg_holdte_rader(172);
