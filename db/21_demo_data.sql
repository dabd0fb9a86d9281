-- Demo rows: registers and a few thousand photo cards, generated deterministically.
-- Re-running replaces the rows.

SELECT setseed(0.42);

TRUNCATE foto_solgran.fotokort_verdi, foto_solgran.fotoark_folkegruppe, foto_solgran.fotoark_sted,
  foto_solgran.gjenstand_paa_foto, foto_solgran.fotoark, foto_solgran.dokumentkort, foto_solgran.gjenstand,
  foto_solgran.sted, foto_solgran.verditype, foto_solgran.bruker,
  qiv_felles.mediagruppe_eksterntobjekt, qiv_felles.mediagruppe_person, qiv_felles.analog_foto, qiv_felles.media_fil,
  qiv_felles.media_objekt, qiv_felles.opptak, qiv_felles.mediagruppe_enhet,
  qiv_felles.folkegruppe, qiv_felles.person, qiv_felles.museum, qiv_felles.periode, qiv_felles.personrolle,
  qiv_felles.filmformat, qiv_felles.opptaksenhet, qiv_felles.basemateriale, qiv_felles.bildeform,
  qiv_felles.mediagruppe_relasjon,
  nh.objekt, nh.objekttype, nh.samling, nh.fagomr, nh.systemsak,
  topark.tema_for_sak_i_dokument, topark.sak_i_dokument, topark.sak, topark.logisk_dokument,
  topark.fysisk_dokument, topark.prosjekt, topark.mappe, topark.admsted1, topark.kommune, topark.fylke,
  topark.person, topark.juridisk_person, topark.dokumenttype, topark.arkivtype, topark.hendelse,
  topark.oppbevaringssted;

INSERT INTO qiv_felles.museum (museums_id, navn, kortnavn) VALUES
  (1, 'Solgran museum', 'SOLGRAN'), (2, 'Naturhistorisk museum', 'NHM');

INSERT INTO qiv_felles.periode (periode_id, navn, rekkefolge) VALUES
  (1, 'Før 1850', 1), (2, '1850-1899', 2), (3, '1900-1919', 3), (4, 'Mellomkrigstiden', 4),
  (5, 'Krigsårene 1940-1945', 5), (6, 'Etterkrigstiden', 6), (7, '1970-1999', 7), (8, 'Etter 2000', 8);
INSERT INTO qiv_felles.personrolle (personrolle_id, navn, er_prosess_relatert) VALUES
  (1, 'Fotograf', '1'), (2, 'Avfotografert av', '1'), (3, 'Skannet av', '1'), (4, 'Avbildet', '0'), (5, 'Giver', '0');
INSERT INTO qiv_felles.filmformat (filmformat_id, navn, enhets_type) VALUES
  (1, 'Fullformat', 1), (2, 'APS-C', 1), (3, '6x6', 2), (4, '9x12 glassplate', 2), (5, '35 mm', 2), (6, '13x18 glassplate', 2);
INSERT INTO qiv_felles.opptaksenhet (opptaksenhet_id, navn, enhets_type) VALUES
  (1, 'Digitalkamera', 1), (2, 'Flatbedskanner', 1), (3, 'Småbildekamera', 2), (4, 'Platekamera', 2);
INSERT INTO qiv_felles.basemateriale (basemateriale_id, navn) VALUES (1, 'Glass'), (2, 'Acetatfilm'), (3, 'Polyesterfilm'), (4, 'Papir');
INSERT INTO qiv_felles.bildeform (bildeform_id, navn) VALUES (1, 'Negativ'), (2, 'Positiv'), (3, 'Dias'), (4, 'Papirkopi');
INSERT INTO qiv_felles.mediagruppe_relasjon (id, navn, kort_beskrivelse, standard) VALUES
  (1, 'Avbildet', 'Objektet er avbildet', '1'), (2, 'Dokumentasjon', 'Dokumentasjonsfoto', '0'), (3, 'Kopi', 'Kopi av original', '0');

INSERT INTO qiv_felles.folkegruppe (folkegruppe_id, navn, owc) VALUES
  (1, 'Nordmenn', 'EP12'), (2, 'Samer', 'EP04'), (3, 'Kvener', 'EP05'), (4, 'Skogfinner', 'EP06'),
  (5, 'Romanifolket', 'EP08'), (6, 'Rom', 'EP09'), (7, 'Svensker', 'EP13'), (8, 'Dansker', 'EP14'),
  (9, 'Tyskere', 'EP15'), (10, 'Inuitter', 'ND08');

-- Photographers and other persons.
INSERT INTO qiv_felles.person (person_id, navn, adresse, foedt_aar, doed_aar, yrke, museums_id)
SELECT 1000 + g,
       fn[1 + (g * 7) % array_length(fn, 1)] || ' ' || en[1 + (g * 13) % array_length(en, 1)],
       gt[1 + (g * 3) % array_length(gt, 1)] || ' ' || (1 + g % 40) || ', ' || st[1 + (g * 5) % array_length(st, 1)],
       1850 + (g * 37) % 100, CASE WHEN g % 3 = 0 THEN NULL ELSE 1920 + (g * 41) % 90 END,
       CASE WHEN g <= 40 THEN 'Fotograf' ELSE yr[1 + g % array_length(yr, 1)] END,
       CASE WHEN g % 5 = 0 THEN NULL ELSE 1 END
  FROM generate_series(1, 120) g,
       (SELECT ARRAY['Anders', 'Kari', 'Ole', 'Ingrid', 'Hans', 'Marit', 'Johan', 'Sigrid', 'Knut', 'Astrid',
                     'Nils', 'Ragnhild', 'Lars', 'Solveig', 'Per', 'Gunhild', 'Olav', 'Borghild', 'Erik', 'Torbjørg',
                     'Halvor', 'Åse', 'Sverre', 'Liv', 'Bjørn'] fn,
               ARRAY['Hansen', 'Johansen', 'Olsen', 'Larsen', 'Andersen', 'Pedersen', 'Nilsen', 'Kristiansen',
                     'Berg', 'Haugen', 'Hagen', 'Bakken', 'Dahl', 'Lie', 'Solberg', 'Moen', 'Strand', 'Aas',
                     'Sæther', 'Brekke', 'Nygård', 'Holm', 'Eide', 'Lund', 'Vik', 'Østby', 'Kvam', 'Aasen'] en,
               ARRAY['Storgata', 'Kirkeveien', 'Skolegata', 'Strandveien', 'Bakkegata', 'Fjordveien'] gt,
               ARRAY['Lillehammer', 'Gjøvik', 'Hamar', 'Elverum', 'Otta', 'Vinstra', 'Fagernes', 'Røros'] st,
               ARRAY['Gårdbruker', 'Lærer', 'Snekker', 'Handelsmann', 'Sjømann', 'Prest', 'Jordmor'] yr) a;

-- Real Norwegian places.
INSERT INTO foto_solgran.sted (sted_id, verdensdel, region, nasjon, fylke, kommune, prestegjeld, omraade, gaardsnavn, gnr, bnr, lokalitet, adresse)
SELECT row_number() OVER (), 'Europa', 'Skandinavia', 'Norge', v.fylke, v.kommune, v.prestegjeld, v.omraade,
       v.gaard, v.gnr, v.bnr, v.lokalitet, NULL
  FROM (VALUES
    ('Innlandet', 'Lillehammer', 'Fåberg', 'Nordre Ål', 'Bjerke', '46', '1', 'Maihaugen'),
    ('Innlandet', 'Lillehammer', 'Lillehammer', 'Sentrum', NULL, NULL, NULL, 'Storgata'),
    ('Innlandet', 'Vågå', 'Vågå', 'Tessand', 'Sandbu', '10', '1', 'Sandbu'),
    ('Innlandet', 'Lom', 'Lom', 'Bøverdalen', 'Røisheim', '82', '2', 'Røisheim'),
    ('Innlandet', 'Lom', 'Lom', 'Sentrum', NULL, NULL, NULL, 'Lom stavkyrkje'),
    ('Innlandet', 'Sel', 'Sel', 'Otta', 'Romundgard', '220', '1', 'Otta stasjon'),
    ('Innlandet', 'Ringebu', 'Ringebu', 'Fåvang', 'Tromsnes', '105', '3', 'Ringebu stavkyrkje'),
    ('Innlandet', 'Nord-Fron', 'Kvikne', 'Vinstra', 'Bjørnstad', '180', '4', 'Vinstra sentrum'),
    ('Trøndelag', 'Røros', 'Røros', 'Bergstaden', NULL, NULL, NULL, 'Smelthytta'),
    ('Innlandet', 'Hamar', 'Vang', 'Domkirkeodden', 'Storhamar', '1', '1', 'Domkirkeruinene'),
    ('Innlandet', 'Gjøvik', 'Gjøvik', 'Hunn', 'Hunn', '11', '2', 'Gjøvik gård'),
    ('Innlandet', 'Elverum', 'Elverum', 'Leiret', NULL, NULL, NULL, 'Glomdalsmuseet'),
    ('Innlandet', 'Øyer', 'Øyer', 'Tretten', 'Musdal', '72', '1', 'Tretten bru'),
    ('Innlandet', 'Dovre', 'Dovre', 'Dombås', 'Jetne', '3', '1', 'Dombås sentrum'),
    ('Innlandet', 'Lesja', 'Lesja', 'Lesjaskog', 'Bjorli', '130', '5', 'Lesjaverk'),
    ('Innlandet', 'Vang', 'Vang', 'Tyin', 'Øye', '45', '2', 'Hugastølen'),
    ('Innlandet', 'Nord-Aurdal', 'Nord-Aurdal', 'Fagernes', 'Skrautvål', '40', '1', 'Valdres folkemuseum'),
    ('Oslo', 'Oslo', 'Aker', 'Bygdøy', 'Bygdø kongsgård', '2', '1', 'Bygdøynes'),
    ('Oslo', 'Oslo', 'Oslo', 'Sentrum', NULL, NULL, NULL, 'Karl Johans gate'),
    ('Vestland', 'Bergen', 'Bergen', 'Bryggen', NULL, NULL, NULL, 'Bryggen'),
    ('Vestland', 'Voss', 'Voss', 'Vangen', 'Finnesloftet', '124', '3', 'Voss kyrkje'),
    ('Vestland', 'Luster', 'Luster', 'Urnes', 'Ornes', '39', '1', 'Urnes stavkyrkje'),
    ('Vestland', 'Lærdal', 'Lærdal', 'Borgund', 'Borgund', '66', '1', 'Borgund stavkyrkje'),
    ('Trøndelag', 'Trondheim', 'Trondheim', 'Bakklandet', NULL, NULL, NULL, 'Gamle bybro'),
    ('Trøndelag', 'Oppdal', 'Oppdal', 'Lønset', 'Lønset', '200', '2', 'Lønset'),
    ('Trøndelag', 'Røros', 'Røros', 'Hitterdalen', 'Harsjøen', '12', '1', 'Hitterdalen'),
    ('Nordland', 'Bodø', 'Bodø', 'Sentrum', NULL, NULL, NULL, 'Bodø havn'),
    ('Nordland', 'Vågan', 'Vågan', 'Henningsvær', 'Henningsvær', '1', '21', 'Henningsvær'),
    ('Nordland', 'Flakstad', 'Flakstad', 'Nusfjord', 'Nusfjord', '5', '1', 'Nusfjord'),
    ('Troms', 'Tromsø', 'Tromsø', 'Sentrum', NULL, NULL, NULL, 'Ishavskatedralen'),
    ('Finnmark', 'Kautokeino', 'Kautokeino', 'Máze', NULL, NULL, NULL, 'Máze'),
    ('Finnmark', 'Karasjok', 'Karasjok', 'Sentrum', NULL, NULL, NULL, 'Sametinget'),
    ('Finnmark', 'Hammerfest', 'Hammerfest', 'Fuglenes', NULL, NULL, NULL, 'Meridianstøtta'),
    ('Vestfold', 'Tønsberg', 'Tønsberg', 'Slottsfjellet', NULL, NULL, NULL, 'Slottsfjellet'),
    ('Agder', 'Arendal', 'Arendal', 'Tyholmen', NULL, NULL, NULL, 'Tyholmen'),
    ('Møre og Romsdal', 'Ålesund', 'Ålesund', 'Aspøya', NULL, NULL, NULL, 'Brosundet'),
    ('Møre og Romsdal', 'Rauma', 'Grytten', 'Åndalsnes', 'Setnes', '25', '4', 'Trollstigen'),
    ('Rogaland', 'Stavanger', 'Stavanger', 'Gamle Stavanger', NULL, NULL, NULL, 'Øvre Strandgate'),
    ('Telemark', 'Seljord', 'Seljord', 'Flatdal', 'Nordgarden', '30', '2', 'Flatdal'),
    ('Viken', 'Drammen', 'Bragernes', 'Bragernes', NULL, NULL, NULL, 'Bragernes torg')
  ) AS v(fylke, kommune, prestegjeld, omraade, gaard, gnr, bnr, lokalitet);
-- A few places below others.
UPDATE foto_solgran.sted s SET over_sted_id = 1 WHERE sted_id IN (2, 13);
UPDATE foto_solgran.sted s SET over_sted_id = 4 WHERE sted_id = 5;

INSERT INTO foto_solgran.bruker (bruker_id, navn, oracle_id, brukernavn)
SELECT v.id, v.navn, (SELECT oid::integer FROM pg_roles WHERE rolname = v.rolle), v.rolle
  FROM (VALUES (1, 'Kolvane bruker', 'KOLVANE'), (2, 'Kolvane administrator', 'KOLVANE_ADMIN'),
               (3, 'Ingrid Haugen', NULL), (4, 'Per Solberg', NULL), (5, 'Åse Nygård', NULL)) v(id, navn, rolle);

INSERT INTO foto_solgran.verditype (verditype_id, navn, beskrivelse_kort) VALUES
  (1, 'Negativnummer', 'Nummer på originalnegativet'), (2, 'Plateformat', 'Format på glassplate'),
  (3, 'Giver', 'Hvem som ga bildet til museet'), (4, 'Tilstand', 'Fysisk tilstand');

INSERT INTO foto_solgran.gjenstand (gjenstand_id, museumsnr, unr, gjenstand)
SELECT g, 'SM.' || (1000 + g * 7), CASE WHEN g % 4 = 0 THEN '1' ELSE NULL END,
       (ARRAY['Kubbestol', 'Rosemalt kiste', 'Ølbolle', 'Bunad', 'Sølje', 'Langorv', 'Vevstol', 'Skinnfell',
              'Trau', 'Smørform', 'Kakkelovn', 'Hardingfele', 'Rokk', 'Lysestake', 'Kjerre', 'Sledde'])[1 + g % 16]
  FROM generate_series(1, 200) g;

-- Photo cards ---------------------------------------------------------------------------------
-- lag_demo_fotokort(n, foerste) makes n cards from id foerste on (also used to scale up).
CREATE OR REPLACE FUNCTION foto_solgran.lag_demo_fotokort(n integer, foerste integer) RETURNS void LANGUAGE sql AS $$
INSERT INTO foto_solgran.fotoark (fotoark_id, tittel, filmnr, filnavn, kan_webpubliseres, lokalitetsid,
    datering_dato, datering_periode, datering, datering_fra, datering_til, fotograf_id, motivbeskrivelse,
    emneord, retning_sett_mot, strukturnr, rute, registrert, registrert_av, registrert_dato,
    korr1_lest, korr1_av, korr1_dato, mediagruppe_enhets_id, frimerkebilde_bfile)
SELECT id,
       m.motiv || ', ' || s.lokalitet,
       'F' || lpad((id / 36)::text, 5, '0'),
       'SM_F' || lpad(id::text, 7, '0') || '.tif',
       CASE WHEN id % 3 = 0 THEN '0' ELSE '1' END,
       CASE WHEN id % 11 = 0 THEN (80000 + id % 5000)::text END,
       d.dato,
       (SELECT navn FROM qiv_felles.periode p
         WHERE p.periode_id = CASE WHEN d.aar < 1850 THEN 1 WHEN d.aar < 1900 THEN 2 WHEN d.aar < 1920 THEN 3
                                   WHEN d.aar < 1940 THEN 4 WHEN d.aar < 1946 THEN 5 WHEN d.aar < 1970 THEN 6
                                   WHEN d.aar < 2000 THEN 7 ELSE 8 END),
       CASE WHEN id % 4 = 0 THEN 'ca. ' || (d.aar / 10 * 10) || '-' || (d.aar / 10 * 10 + 9) ELSE d.aar::text END,
       CASE WHEN id % 4 = 0 THEN d.aar / 10 * 10 ELSE d.aar END,
       CASE WHEN id % 4 = 0 THEN d.aar / 10 * 10 + 9 ELSE d.aar END,
       1001 + (id * 7) % 40,
       m.motiv || ' ved ' || s.lokalitet || ' i ' || s.kommune || '. ' || m.tillegg,
       m.emneord,
       (ARRAY['Nord', 'Sør', 'Øst', 'Vest', 'Nordøst', 'Sørvest'])[1 + id % 6],
       CASE WHEN id % 7 = 0 THEN 'S' || (id % 300) END,
       CASE WHEN id % 5 = 0 THEN 'Rute ' || (1 + id % 12) END,
       CASE WHEN id % 10 < 8 THEN '1' ELSE '0' END,
       1 + id % 5,
       r.dato,
       CASE WHEN id % 10 < 5 THEN '1' ELSE '0' END,
       CASE WHEN id % 10 < 5 THEN 1 + (id + 2) % 5 END,
       CASE WHEN id % 10 < 5 THEN r.dato + (20 + id % 200) * interval '1 day' END,
       NULL,
       -- the stamp picture comes with the card's media (db/53_frimerkebilde.sql)
       NULL::qiv_support.bfile
  FROM generate_series(foerste, foerste + n - 1) AS id
  CROSS JOIN LATERAL (SELECT 1 + (id::bigint * 7919) % (SELECT count(*) FROM foto_solgran.sted) AS sted_id) x
  JOIN foto_solgran.sted s ON s.sted_id = x.sted_id
  CROSS JOIN LATERAL (
    SELECT aar, make_timestamp(aar, 1 + (id * 13) % 12, 1 + (id * 17) % 28, 0, 0, 0) AS dato
      FROM (SELECT (1870 + ((id::bigint * 2654435761) % 1000003) % 130)::integer AS aar) y) d
  CROSS JOIN LATERAL (
    SELECT make_timestamp(greatest(d.aar + 1, 1995 + (id * 7) % 29), 1 + (id * 5) % 12, 1 + (id * 11) % 28, 0, 0, 0) AS dato) r
  CROSS JOIN LATERAL (
    SELECT (ARRAY['Gårdstun', 'Slåttonn', 'Bryllupsfølge', 'Konfirmasjon', 'Seterliv', 'Tømmerfløting',
                  'Skolebarn', 'Kirkebakken', 'Fiskebåter i havna', 'Handelsstedet', 'Jernbanestasjonen',
                  'Potetopptaking', 'Vevstue', 'Smie', 'Bunadskledde jenter', 'Skiløpere', 'Hesteskyss',
                  'Stabbur', 'Melkespann på rampa', 'Laftebygging', 'Kvinner ved bekken', 'Steinbrudd',
                  'Dampskipet legger til', '17. mai-tog', 'Julebord på gården'])[1 + id % 25] AS motiv,
           (ARRAY['Personer i arbeid.', 'Fotografert fra låvebrua.', 'Mange tilskuere.', 'Vinterstemning.',
                  'Tatt en tidlig sommermorgen.', 'Gamle bygninger i bakgrunnen.', 'Uskarpt i kanten.'])[1 + id % 7] AS tillegg,
           (ARRAY['gårdsbruk; jordbruk', 'slått; høy', 'bryllup; fest', 'kirke; konfirmasjon', 'seter; buskap',
                  'fløting; tømmer', 'skole; barn', 'kirke', 'fiske; båt', 'handel', 'jernbane; samferdsel',
                  'potet; innhøsting', 'veving; tekstil', 'smed; håndverk', 'bunad; drakt', 'ski; idrett',
                  'hest; samferdsel', 'stabbur; bygning', 'melk; meieri', 'tømring; bygning', 'klesvask',
                  'steinhogging; industri', 'dampskip; samferdsel', 'nasjonaldag; fest', 'jul; fest'])[1 + id % 25] AS emneord) m
$$;

REVOKE EXECUTE ON FUNCTION foto_solgran.lag_demo_fotokort(integer, integer) FROM PUBLIC;

SELECT foto_solgran.lag_demo_fotokort(3000, 1);

-- Series: every 36th card is the main card of its film.
UPDATE foto_solgran.fotoark SET hovedkort_id = (fotoark_id - 1) / 36 * 36 + 1
 WHERE fotoark_id % 36 <> 1 AND fotoark_id % 9 = 0;

INSERT INTO foto_solgran.fotoark_sted (fotoark_id, sted_id)
SELECT fotoark_id, 1 + (fotoark_id::bigint * 7919) % (SELECT count(*) FROM foto_solgran.sted) FROM foto_solgran.fotoark;
INSERT INTO foto_solgran.fotoark_sted (fotoark_id, sted_id)
SELECT fotoark_id, 1 + (fotoark_id * 31) % (SELECT count(*) FROM foto_solgran.sted)
  FROM foto_solgran.fotoark WHERE fotoark_id % 6 = 0
ON CONFLICT DO NOTHING;
INSERT INTO foto_solgran.fotoark_folkegruppe (fotoark_id, folkegruppe_id)
SELECT fotoark_id, CASE WHEN fotoark_id % 40 = 0 THEN 2 WHEN fotoark_id % 97 = 0 THEN 3 ELSE 1 END
  FROM foto_solgran.fotoark WHERE fotoark_id % 4 = 0;
INSERT INTO foto_solgran.gjenstand_paa_foto (fotoark_id, gjenstand_id)
SELECT fotoark_id, 1 + (fotoark_id * 13) % 200 FROM foto_solgran.fotoark WHERE fotoark_id % 5 = 0;
INSERT INTO foto_solgran.fotokort_verdi (fotokort_verdi_id, fotokort_id, verditype_id, verdi)
SELECT fotoark_id, fotoark_id, 1 + fotoark_id % 4,
       CASE 1 + fotoark_id % 4 WHEN 1 THEN 'N-' || fotoark_id WHEN 2 THEN '9x12' WHEN 3 THEN 'Gave fra familien Haugen'
            ELSE (ARRAY['God', 'Noe falmet', 'Sprekk i plata'])[1 + fotoark_id % 3] END
  FROM foto_solgran.fotoark WHERE fotoark_id % 8 = 0;

-- Media groups of the first cards (files are registered by the image registration).
INSERT INTO qiv_felles.mediagruppe_enhet (mediagruppe_enhets_id, mediagruppe_uuid, tittel, filmnr_negativnr, museums_id)
SELECT 500000 + fotoark_id, md5('mg' || fotoark_id), tittel, filmnr, 1
  FROM foto_solgran.fotoark WHERE fotoark_id <= 50;
UPDATE foto_solgran.fotoark SET mediagruppe_enhets_id = 500000 + fotoark_id WHERE fotoark_id <= 50;
INSERT INTO qiv_felles.mediagruppe_eksterntobjekt (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse, relasjon_id)
SELECT 500000 + fotoark_id, 101, fotoark_id, 1 FROM foto_solgran.fotoark WHERE fotoark_id <= 50;

INSERT INTO foto_solgran.dokumentkort (dokumentkort_id, tittel, filnavn)
SELECT g, 'Brev fra ' || (SELECT navn FROM qiv_felles.person WHERE person_id = 1000 + g), 'SM_D' || lpad(g::text, 5, '0') || '.pdf'
  FROM generate_series(1, 30) g;

-- Natural history ------------------------------------------------------------------------------
INSERT INTO nh.fagomr (fagomrid, fagomr) VALUES (1, 'Botanikk'), (2, 'Zoologi'), (3, 'Geologi'), (4, 'Entomologi');
INSERT INTO nh.samling (samlingid, samling, fagomrid) VALUES
  (1, 'Karplanteherbariet', 1), (2, 'Moseherbariet', 1), (3, 'Fuglesamlingen', 2), (4, 'Pattedyrsamlingen', 2),
  (5, 'Mineralsamlingen', 3), (6, 'Insektsamlingen', 4);
INSERT INTO nh.objekttype (objekttypeid, objekttype, over_objekttypeid) VALUES
  (1, 'Herbarieark', NULL), (2, 'Utstoppet dyr', NULL), (3, 'Skinn', 2), (4, 'Skjelett', NULL),
  (5, 'Mineral', NULL), (6, 'Nålet insekt', NULL), (7, 'Egg', NULL);
INSERT INTO nh.objekt (objektid, objektnr, beskrivelse, navn_latin, navn_norsk, fagomrid, samlingid, objekttypeid,
    currentplace, gammeltnr, strekkodeid, funnsted, funndato, kan_webpubliseres)
SELECT g, 'NH-' || lpad(g::text, 6, '0'), a.beskr || ' Funnet ved ' || s.lokalitet || ', ' || s.kommune || '.',
       a.latin, a.norsk, a.fag, a.saml, a.typ,
       'Magasin ' || (1 + g % 4) || ', skap ' || (1 + g % 30), CASE WHEN g % 3 = 0 THEN 'G' || (g * 3) END,
       lpad((700000 + g)::text, 10, '0'), s.lokalitet, make_timestamp(1880 + g % 140, 1 + g % 12, 1 + g % 28, 0, 0, 0),
       CASE WHEN g % 2 = 0 THEN '1' ELSE '0' END
  FROM generate_series(1, 600) g
  JOIN foto_solgran.sted s ON s.sted_id = 1 + g % 40
  CROSS JOIN LATERAL (SELECT * FROM (VALUES
    (0, 'Betula pubescens', 'Bjørk', 1, 1, 1, 'Herbarieark med blad og rakler.'),
    (1, 'Saxifraga oppositifolia', 'Rødsildre', 1, 1, 1, 'Pressede planter i blomst.'),
    (2, 'Hylocomium splendens', 'Etasjemose', 1, 2, 1, 'Mosekapsel med sporehus.'),
    (3, 'Tetrao urogallus', 'Storfugl', 2, 3, 2, 'Utstoppet hann i spillestilling.'),
    (4, 'Lagopus muta', 'Fjellrype', 2, 3, 3, 'Skinn i vinterdrakt.'),
    (5, 'Alces alces', 'Elg', 2, 4, 4, 'Hodeskalle med gevir.'),
    (6, 'Lynx lynx', 'Gaupe', 2, 4, 2, 'Utstoppet voksent dyr.'),
    (7, 'Thulitt', 'Thulitt', 3, 5, 5, 'Rosa mineral, nasjonalstein.'),
    (8, 'Papilio machaon', 'Svalestjert', 4, 6, 6, 'Nålet eksemplar.'),
    (9, 'Gavia arctica', 'Storlom', 2, 3, 7, 'Egg fra reir.')) v(k, latin, norsk, fag, saml, typ, beskr)
    WHERE v.k = g % 10) a;
INSERT INTO nh.systemsak (saksnr, objekter, beskrivelse, forslag, losning, prioritering, status, innmeldtdato, losningsdato,
    statusdato, kategori, ansvarlig, kommentar_bruker, kommentar_bruker_dato, kommentar_faglig, kommentar_faglig_dato,
    kommentar_utvikler, kommentar_utvikler_dato) VALUES
  (1, 'NH-000012', 'Feil latinsk navn på objektet', 'Rett til Betula nana', 'Rettet', 2, 'Løst', '2023-03-01', '2023-03-05',
   '2023-03-05', 'Data', 'Ingrid Haugen', NULL, NULL, 'Bekreftet av konservator.', '2023-03-02', NULL, NULL),
  (2, NULL, 'Strekkodeskriveren skriver ut feil format', 'Bytt mal', NULL, 1, 'Åpen', '2024-01-10', NULL,
   '2024-01-10', 'Utstyr', 'Per Solberg', 'Etikettene blir for små til strekkoden.', '2024-01-10', NULL, NULL,
   'Malen må tilpasses den nye skriveren.', '2024-01-15'),
  (3, 'NH-000100..NH-000120', 'Plassering mangler etter flytting', 'Oppdater plassering for hele skapet', NULL, 3,
   'Under arbeid', '2024-06-17', NULL, '2024-06-20', 'Data', 'Åse Nygård', NULL, NULL, NULL, NULL, NULL, NULL);

-- Topark ---------------------------------------------------------------------------------------
INSERT INTO topark.fylke (nr, navn) VALUES (34, 'Innlandet'), (46, 'Vestland'), (50, 'Trøndelag'), (18, 'Nordland');
INSERT INTO topark.kommune (id, navn, id_fylke) VALUES
  (3405, 'Lillehammer', 34), (3435, 'Vågå', 34), (3434, 'Lom', 34), (3437, 'Sel', 34), (3439, 'Ringebu', 34),
  (4601, 'Bergen', 46), (4621, 'Voss', 46), (5001, 'Trondheim', 50), (5021, 'Oppdal', 50), (1804, 'Bodø', 18);
INSERT INTO topark.admsted1 (id_sted, gnavn, gnr, bruksnr, bruksnavn, festenr, id_kommune, kommunenavn, id_fylke, k_nr)
SELECT g, (ARRAY['Bjerke', 'Sandbu', 'Røisheim', 'Romundgard', 'Tromsnes', 'Nordre Ål', 'Finnesloftet', 'Lønset',
                 'Bakke', 'Haugen', 'Nordgarden', 'Sygard'])[1 + g % 12],
       (10 + g * 3)::text, (1 + g % 5)::text, NULL, NULL, k.id, k.navn, k.id_fylke, k.id
  FROM generate_series(1, 40) g JOIN topark.kommune k ON k.id = (ARRAY[3405, 3435, 3434, 3437, 3439, 4601, 4621, 5001, 5021, 1804])[1 + g % 10];
INSERT INTO topark.mappe (id, navn, type, id_admsted1, id_overmappe)
SELECT g, a.gnavn || ' gnr. ' || a.gnr, 1, a.id_sted, NULL FROM generate_series(1, 40) g JOIN topark.admsted1 a ON a.id_sted = g;
INSERT INTO topark.mappe (id, navn, type, id_admsted1, id_overmappe) VALUES
  (101, 'Stavkirker', 2, NULL, NULL), (102, 'Seterdrift', 2, NULL, NULL), (103, 'Bergverk', 2, NULL, NULL),
  (104, 'Stavkirker, restaurering', 2, NULL, 101);
INSERT INTO topark.prosjekt (id, navn, mappe_id) VALUES (1, 'Stavkirkeprosjektet', 101), (2, 'Seterregistrering 1970', 102);
INSERT INTO topark.person (id, navn, signatur) VALUES (1, 'Ingrid Haugen', 'IH'), (2, 'Per Solberg', 'PS'), (3, 'Åse Nygård', 'ÅN');
INSERT INTO topark.juridisk_person (id, navn, adresse, er_institutt, stilling) VALUES
  (1, 'Riksantikvaren', 'Oslo', '1', NULL), (2, 'Oppland fylkeskommune', 'Lillehammer', '1', NULL),
  (3, 'Vågå kommune', 'Vågåmo', '1', NULL), (4, 'Fortidsminneforeningen', 'Oslo', '1', NULL),
  (5, 'Statens vegvesen', 'Oslo', '1', NULL), (6, 'Olav Sandbu', 'Sandbu, Vågå', '0', 'Gårdbruker');
INSERT INTO topark.dokumenttype (id, beskrivelse) VALUES (1, 'Brev'), (2, 'Rapport'), (3, 'Tegning'), (4, 'Kart'), (5, 'Notat');
INSERT INTO topark.arkivtype (id, beskrivelse) VALUES (1, 'Bygningsarkiv'), (2, 'Fornminnearkiv'), (3, 'Kulturlandskap');
INSERT INTO topark.hendelse (id, beskrivelse) VALUES (1, 'Registrering'), (2, 'Restaurering'), (3, 'Utgraving'), (4, 'Fredning');
INSERT INTO topark.oppbevaringssted (id, paaskrift) VALUES (1, 'Arkivskap A'), (2, 'Arkivskap B'), (3, 'Kartskap 1');
INSERT INTO topark.fysisk_dokument (doknr, id_mappe, id_oppbevaringssted, antallsider, registrert_av, korrektur1_av, merknad,
    id_scanningsperson, registrert, scanningsdato, tilgangssatus, dokumentet_er_avskjermet)
SELECT 10000 + g, 1 + g % 40, 1 + g % 3, 1 + g % 6, 1 + g % 3, CASE WHEN g % 2 = 0 THEN 1 + (g + 1) % 3 END, NULL,
       1 + (g + 2) % 3, CASE WHEN g % 5 = 0 THEN '0' ELSE '1' END,
       make_timestamp(2015 + g % 9, 1 + g % 12, 1 + g % 28, 0, 0, 0), 1 + g % 2, CASE WHEN g % 50 = 0 THEN '1' ELSE '0' END
  FROM generate_series(1, 300) g;
INSERT INTO topark.logisk_dokument (id, fysisk_dokument_nr, id_dokumenttype, dato, tittel, usikker, er_vedlegg,
    side_henvisning, id_registreringssignatur, registreringsdato, id_korrekturperson, korrekturdato,
    avsendermottaker_er_avskjermet)
SELECT g, 10000 + g, 1 + g % 5, make_timestamp(1920 + g % 90, 1 + g % 12, 1 + g % 28, 0, 0, 0),
       (ARRAY['Om istandsetting av', 'Befaring på', 'Oppmåling av', 'Søknad om tilskudd til', 'Fredning av'])[1 + g % 5]
       || ' ' || (SELECT a.gnavn FROM topark.admsted1 a WHERE a.id_sted = 1 + g % 40),
       CASE WHEN g % 17 = 0 THEN '1' ELSE '0' END, '0', CASE WHEN g % 4 = 0 THEN 1 + g % 6 END,
       1 + g % 3, make_timestamp(2015 + g % 9, 1 + g % 12, 1 + g % 28, 0, 0, 0),
       CASE WHEN g % 2 = 0 THEN 1 + (g + 1) % 3 END,
       CASE WHEN g % 2 = 0 THEN make_timestamp(2016 + g % 8, 1 + g % 12, 1 + g % 28, 0, 0, 0) END, '0'
  FROM generate_series(1, 300) g;
INSERT INTO topark.sak (id, id_hendelse, tittel) VALUES
  (1, 2, 'Restaurering av Ringebu stavkyrkje'), (2, 1, 'Registrering av setrer i Vågå'), (3, 4, 'Fredning av Sandbu'),
  (4, 3, 'Utgraving ved Lom stavkyrkje');
INSERT INTO topark.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id)
SELECT g, g, 1 + g % 4 FROM generate_series(1, 300) g WHERE g % 3 = 0;
INSERT INTO topark.tema_for_sak_i_dokument (sak_i_dokument_id, beskrivelse)
SELECT sak_i_dokument_id, (ARRAY['Tak', 'Grunnmur', 'Vinduer', 'Maling'])[1 + sak_i_dokument_id % 4] FROM topark.sak_i_dokument;

-- Sequences start after the demo rows.
SELECT setval('foto_solgran.fotoark_seq', greatest(100000, (SELECT max(fotoark_id) + 1 FROM foto_solgran.fotoark)), false);
