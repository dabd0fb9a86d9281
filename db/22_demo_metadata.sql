-- Metadata of the demo applications: 1 "Fotoarkiv" (photo archive with shared registers),
-- 2 "Naturhistorie" (natural-history collection) and 3 "Topark" (archive). Some tables belong to
-- more than one application. Fields are described from the catalogue and then refined.

DELETE FROM qiv_metadata.app__tabell_viewer;
DELETE FROM qiv_metadata.mb__samlingsobjekt_mediaobjekt;
DELETE FROM qiv_metadata.mb__objekt;
DELETE FROM qiv_metadata.rapport__rapport_med_format;
DELETE FROM qiv_metadata.rapport__rapport_objekttype;
DELETE FROM qiv_metadata.rapport__rapport;
DELETE FROM qiv_metadata.rapport__stylesheet;
DELETE FROM qiv_metadata.rapport__format;
DELETE FROM qiv_metadata.qiv__image;
DELETE FROM qiv_metadata.qiv__image_format;
DELETE FROM qiv_metadata.tre__barn_for_nodetype;
DELETE FROM qiv_metadata.tre__nodetype;
DELETE FROM qiv_metadata.skjema__operasjon_imp;
DELETE FROM qiv_metadata.skjema__operasjon;
DELETE FROM qiv_metadata.skjema__init_oppsett;
DELETE FROM qiv_metadata.skjema__soeke_oppsett;
DELETE FROM qiv_metadata.skjema__felt_oppsett;
DELETE FROM qiv_metadata.skjema__bilde_felt;
DELETE FROM qiv_metadata.skjema__intervall_felt;
DELETE FROM qiv_metadata.skjema__fremmed_nokkel;
DELETE FROM qiv_metadata.skjema__tabell_for_appl;
DELETE FROM qiv_metadata.skjema__felt;
DELETE FROM qiv_metadata.skjema__tabell;
DELETE FROM qiv_metadata.skjema__tabell_kategori;
DELETE FROM qiv_metadata.skjema__applikasjon;

INSERT INTO qiv_metadata.skjema__applikasjon (applikasjon_id, navn, beskrivelse) VALUES
  (1, 'Fotoarkiv', 'Fotoarkivet ved Solgran museum med felles registre'),
  (2, 'Naturhistorie', 'Naturhistoriske samlinger'),
  (3, 'Topark', 'Topografisk arkiv');

INSERT INTO qiv_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, sorteringsnr) VALUES
  (1, 'Fotoarkiv', 0, 1),
  (11, 'Fotokort', 1, 1),
  (12, 'Steder, personer og folkegrupper', 1, 2),
  (13, 'Referansetabeller', 1, 3),
  (131, 'Brukere', 13, 1),
  (14, 'Media', 0, 4),
  (2, 'Naturhistorie', 0, 2),
  (21, 'Objekter', 2, 1),
  (22, 'Referansetabeller', 2, 2),
  (23, 'Drift', 2, 3),
  (3, 'Topark', 0, 3),
  (31, 'Dokumenter', 3, 1),
  (32, 'Saker', 3, 2),
  (33, 'Steder og mapper', 3, 3),
  (34, 'Registre', 3, 4);

-- Tables: id, name, display name, type (1 standard, 2 reference, 3 other), primary key field,
-- category (null: none), sequence, sort number, primary search field, short description.
INSERT INTO qiv_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt,
    kategori_id, sekvens, sorteringsnr, primaer_soeke_felt, beskrivelse_kort, objektviser_flapp_tittel) VALUES
  (101, 'FOTO_SOLGRAN.FOTOARK', 'Fotokort', 1, 'FOTOARK_ID', 11, 'FOTO_SOLGRAN.FOTOARK_SEQ', '1', 'TITTEL', 'Fotokort i fotoarkivet', 'Fotokort'),
  (102, 'FOTO_SOLGRAN.GJENSTAND', 'Gjenstander', 1, 'GJENSTAND_ID', 11, 'FOTO_SOLGRAN.GJENSTAND_SEQ', '3', 'MUSEUMSNR', 'Gjenstander avbildet på fotografier', NULL),
  (103, 'FOTO_SOLGRAN.STED', 'Steder', 1, 'STED_ID', 12, 'FOTO_SOLGRAN.STED_SEQ', '1', 'GAARDSNAVN', 'Stedsregister', NULL),
  (104, 'QIV_FELLES.FOLKEGRUPPE', 'Folkegrupper', 2, 'FOLKEGRUPPE_ID', 12, 'QIV_FELLES.FOLKEGRUPPE_SEQ', '3', 'NAVN', 'Felles register over folkegrupper', NULL),
  (105, 'FOTO_SOLGRAN.GJENSTAND_PAA_FOTO', 'Gjenstand på foto', 3, NULL, NULL, NULL, NULL, NULL, 'Gjenstander knyttet til fotokort', NULL),
  (106, 'FOTO_SOLGRAN.FOTOARK_STED', 'Sted på foto', 3, NULL, NULL, NULL, NULL, NULL, 'Steder knyttet til fotokort', NULL),
  (107, 'FOTO_SOLGRAN.FOTOARK_FOLKEGRUPPE', 'Folkegruppe på foto', 3, NULL, NULL, NULL, NULL, NULL, 'Folkegrupper knyttet til fotokort', NULL),
  (108, 'FOTO_SOLGRAN.FOTOKORT_VERDI', 'Verdier på fotokort', 3, 'FOTOKORT_VERDI_ID', NULL, 'FOTO_SOLGRAN.FOTOKORT_VERDI_SEQ', NULL, NULL, 'Typede verdier på fotokort', NULL),
  (109, 'FOTO_SOLGRAN.VERDITYPE', 'Verdityper', 2, 'VERDITYPE_ID', 13, NULL, '2', 'NAVN', 'Typer av verdier på fotokort', NULL),
  (110, 'FOTO_SOLGRAN.BRUKER', 'Brukere', 2, 'BRUKER_ID', 131, NULL, '1', 'NAVN', 'Registratorer og korrekturlesere', NULL),
  (111, 'QIV_FELLES.PERSON', 'Personer', 1, 'PERSON_ID', 12, 'QIV_FELLES.PERSON_SEQ', '2', 'NAVN', 'Fotografer og andre personer', NULL),
  (112, 'FOTO_SOLGRAN.DOKUMENTKORT', 'Dokumentkort', 1, 'DOKUMENTKORT_ID', 11, 'FOTO_SOLGRAN.DOKUMENTKORT_SEQ', '2', 'FILNAVN', 'Skannede dokumenter', 'Dokumentkort'),
  (113, 'QIV_FELLES.MEDIAGRUPPE_ENHET', 'Mediagrupper', 1, 'MEDIAGRUPPE_ENHETS_ID', 14, 'QIV_FELLES.MEDIAGRUPPE_ENHET_SEQ', 'x', 'TITTEL', 'Fotografier og dokumenter med filer', NULL),
  (114, 'QIV_FELLES.PERIODE', 'Perioder', 2, 'PERIODE_ID', 13, NULL, '1', 'NAVN', 'Tidsperioder for datering', NULL),
  (201, 'NH.OBJEKT', 'Naturhistoriske objekter', 1, 'OBJEKTID', 21, 'NH.OBJEKT_SEQ', '1', 'OBJEKTNR', 'Objekter i de naturhistoriske samlingene', 'Objekt'),
  (202, 'NH.FAGOMR', 'Fagområder', 2, 'FAGOMRID', 22, NULL, '1', 'FAGOMR', NULL, NULL),
  (203, 'NH.SAMLING', 'Samlinger', 2, 'SAMLINGID', 22, NULL, '2', 'SAMLING', NULL, NULL),
  (204, 'NH.OBJEKTTYPE', 'Objekttyper', 2, 'OBJEKTTYPEID', 22, NULL, '3', 'OBJEKTTYPE', NULL, NULL),
  (205, 'NH.SYSTEMSAK', 'Systemsaker', 1, 'SAKSNR', 23, NULL, '1', 'BESKRIVELSE', 'Feil og ønsker i samlingssystemet', 'Systemsak'),
  (301, 'TOPARK.FYSISK_DOKUMENT', 'Dokumenter', 1, 'DOKNR', 31, 'TOPARK.FYSISK_DOKUMENT_SEQ', '1', 'DOKNR', 'Fysiske dokumenter i arkivet', 'Dokument'),
  (302, 'TOPARK.LOGISK_DOKUMENT', 'Logiske dokumenter', 3, 'ID', 31, 'TOPARK.LOGISK_DOKUMENT_SEQ', '2', 'TITTEL', NULL, NULL),
  (303, 'TOPARK.SAK', 'Saker', 1, 'ID', 32, NULL, '1', 'TITTEL', 'Saker i arkivet', 'Sak'),
  (304, 'TOPARK.MAPPE', 'Mapper', 1, 'ID', 33, NULL, '2', 'NAVN', NULL, NULL),
  (305, 'TOPARK.ADMSTED1', 'Gårder og bruk', 2, 'ID_STED', 33, NULL, '1', 'GNAVN', NULL, NULL),
  (306, 'TOPARK.KOMMUNE', 'Kommuner', 2, 'ID', 33, NULL, '3', 'NAVN', NULL, NULL),
  (307, 'TOPARK.FYLKE', 'Fylker', 2, 'NR', 33, NULL, '4', 'NAVN', NULL, NULL),
  (308, 'TOPARK.PERSON', 'Arkivpersonale', 2, 'ID', 34, NULL, '1', 'NAVN', NULL, NULL),
  (309, 'TOPARK.JURIDISK_PERSON', 'Avsendere og mottakere', 2, 'ID', 34, NULL, '2', 'NAVN', NULL, NULL),
  (310, 'TOPARK.HENDELSE', 'Hendelser', 2, 'ID', 34, NULL, '3', 'BESKRIVELSE', NULL, NULL),
  (311, 'TOPARK.DOKUMENTTYPE', 'Dokumenttyper', 2, 'ID', 34, NULL, '4', 'BESKRIVELSE', NULL, NULL),
  (312, 'TOPARK.SAK_I_DOKUMENT', 'Sak i dokument', 3, 'SAK_I_DOKUMENT_ID', NULL, 'TOPARK.SAK_I_DOKUMENT_SEQ', NULL, NULL, NULL, NULL),
  (313, 'TOPARK.TEMA_FOR_SAK_I_DOKUMENT', 'Temaer', 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

UPDATE qiv_metadata.skjema__tabell SET person_univers = 1, bruk_init_oppsett = 1,
       beskrivelse_lang = 'Ett fotokort beskriver ett fotografi: motiv, datering, fotograf, steder, gjenstander og folkegrupper.'
 WHERE tabell_id = 101;
UPDATE qiv_metadata.skjema__tabell SET person_univers = 1 WHERE tabell_id IN (112, 113);
UPDATE qiv_metadata.skjema__tabell SET person_univers = 2 WHERE tabell_id = 201;
UPDATE qiv_metadata.skjema__tabell SET normalisering = 1 WHERE tabell_id IN (103, 104, 111);
-- The Topark case table stands for the cases in documents.
UPDATE qiv_metadata.skjema__tabell SET representerer_tabell_id = 303 WHERE tabell_id = 312;
UPDATE qiv_metadata.skjema__tabell SET liste_query = 'SELECT NAVN FROM QIV_FELLES.PERIODE ORDER BY REKKEFOLGE' WHERE tabell_id = 114;

INSERT INTO qiv_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
  SELECT 1, tabell_id FROM qiv_metadata.skjema__tabell WHERE tabell_id BETWEEN 100 AND 199
  UNION ALL
  -- the natural-history objects' photographs and documents stand on photo and document cards, which
  -- the application must know to choose them and register on them
  SELECT 2, tabell_id FROM qiv_metadata.skjema__tabell WHERE tabell_id BETWEEN 200 AND 299 OR tabell_id IN (101, 111, 112, 113)
  UNION ALL
  SELECT 3, tabell_id FROM qiv_metadata.skjema__tabell WHERE tabell_id BETWEEN 300 AND 399 OR tabell_id = 113;

-- Fields from the catalogue: id = table id * 100 + column position; Oracle type names.
INSERT INTO qiv_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, default_bredde, data_type,
    data_lengde, ignorer, er_kontekst_felt, inkluder_i_kopiering, er_obligatorisk, bokstav_type,
    default_soeke_type, popup_type, sorteringsnr)
SELECT t.tabell_id * 100 + c.pos, t.tabell_id, upper(c.attname),
       initcap(replace(c.attname, '_', ' ')),
       CASE WHEN c.typ IN ('integer', 'bigint', 'numeric') THEN 70
            WHEN c.typ LIKE 'timestamp%' THEN 90
            WHEN c.len IS NOT NULL AND c.len <= 20 THEN 80
            ELSE 160 END,
       CASE WHEN c.typ = 'integer' OR c.typ = 'bigint' THEN 'INTEGER'
            WHEN c.typ = 'numeric' THEN 'NUMBER'
            WHEN c.typ LIKE 'timestamp%' THEN 'DATE'
            WHEN c.typ LIKE 'character varying%' THEN 'VARCHAR2'
            WHEN c.typ = 'text' THEN 'CLOB'
            WHEN c.typ = 'bytea' THEN 'BLOB'
            WHEN c.typ = 'qiv_support.bfile' THEN 'BFILE'
            WHEN c.typ = 'qiv_support.ordimage' THEN 'ORDIMAGE'
            ELSE upper(c.typ) END,
       c.len, '0', '0', '0', CASE WHEN c.notnull THEN '1' ELSE '0' END, 0, 0, 0, c.pos * 10
  FROM qiv_metadata.skjema__tabell t
  CROSS JOIN LATERAL (
    SELECT a.attname, format_type(a.atttypid, a.atttypmod) AS typ, a.attnotnull AS notnull,
           CASE WHEN a.atttypid = 'varchar'::regtype AND a.atttypmod > 4 THEN a.atttypmod - 4 END AS len,
           (row_number() OVER (ORDER BY a.attnum))::integer AS pos
      FROM pg_attribute a
     WHERE a.attrelid = lower(t.navn)::regclass AND a.attnum > 0 AND NOT a.attisdropped
       AND a.attname <> 'rowid') c;

-- Display names, widths and search behaviour of the fields users meet most.
UPDATE qiv_metadata.skjema__felt f SET display_navn = v.d
  FROM (VALUES
    (101, 'FOTOARK_ID', 'Fotokort-ID'), (101, 'TITTEL', 'Tittel'), (101, 'FILMNR', 'Filmnr'),
    (101, 'FILNAVN', 'Filnavn'), (101, 'KAN_WEBPUBLISERES', 'Webpubliseres'),
    (101, 'LOKALITETSID', 'LokalitetsID (Askeladden)'), (101, 'DATERING_DATO', 'Dato'),
    (101, 'DATERING_PERIODE', 'Periode'), (101, 'DATERING', 'Datering'), (101, 'DATERING_FRA', 'År, fra'),
    (101, 'DATERING_TIL', 'År, til'), (101, 'DATERING_KOMM', 'Dateringskommentar'),
    (101, 'FOTOGRAF_ID', 'Fotograf'), (101, 'MOTIVBESKRIVELSE', 'Motivbeskrivelse'),
    (101, 'UTFYLLENDE_INFO', 'Intern merknad'), (101, 'EMNEORD', 'Emneord'),
    (101, 'RETNING_SETT_MOT', 'Retning (sett mot)'), (101, 'RETNING_SETT_FRA', 'Retning (sett fra)'),
    (101, 'STRUKTURNR', 'Strukturnr'), (101, 'RUTE', 'Rute'), (101, 'BILAG', 'Bilag'),
    (101, 'REGISTRERT', 'Registrering utført'), (101, 'REGISTRERT_AV', 'Registrert av'),
    (101, 'REGISTRERT_DATO', 'Registreringsdato'), (101, 'KORR1_LEST', 'Korrekturlest'),
    (101, 'KORR1_AV', 'Korrekturlest av'), (101, 'KORR1_DATO', 'Korrekturdato'),
    (101, 'HOVEDKORT_ID', 'Hovedkort'), (101, 'MEDIAGRUPPE_ENHETS_ID', 'Mediagruppe'),
    (101, 'FRIMERKEBILDE', 'Frimerkebilde'), (101, 'FRIMERKEBILDE_BFILE', 'Frimerkebilde (fil)'),
    (102, 'MUSEUMSNR', 'Museumsnr'), (102, 'UNR', 'Undernr'), (102, 'GJENSTAND', 'Gjenstand'),
    (103, 'GAARDSNAVN', 'Gårdsnavn'), (103, 'GNR', 'G.Nr'), (103, 'BNR', 'B.Nr'), (103, 'OMRAADE', 'Område'),
    (103, 'OVER_STED_ID', 'Overordnet sted'), (104, 'OWC', 'OWC kode'),
    (111, 'FOEDT_AAR', 'Født år'), (111, 'DOED_AAR', 'Død år'), (111, 'MUSEUMS_ID', 'Museum'),
    (201, 'OBJEKTNR', 'Objektnr'), (201, 'BESKRIVELSE', 'Objektbeskrivelse'), (201, 'NAVN_LATIN', 'Navn, latin'),
    (201, 'NAVN_NORSK', 'Navn, norsk'), (201, 'FAGOMRID', 'Fagområde'), (201, 'SAMLINGID', 'Samling'),
    (201, 'OBJEKTTYPEID', 'Objekttype'), (201, 'CURRENTPLACE', 'Plassering'), (201, 'GAMMELTNR', 'Gammelt nr'),
    (201, 'STREKKODEID', 'Strekkodeid'), (201, 'KAN_WEBPUBLISERES', 'Kan webpubliseres'),
    (205, 'SAKSNR', 'SaksNr'), (205, 'LOSNING', 'Løsning'), (205, 'INNMELDTDATO', 'Innmeldt, dato'),
    (205, 'LOSNINGSDATO', 'Løsning, dato'), (205, 'STATUSDATO', 'Status, dato'), (205, 'VARIANT_AV', 'Variant av'),
    (205, 'KOMMENTAR_BRUKER', 'Kommentar, Bruker'), (205, 'KOMMENTAR_FAGLIG', 'Kommentar, Faglig'),
    (205, 'KOMMENTAR_UTVIKLER', 'Kommentar, Utvikler'),
    (202, 'FAGOMR', 'Fagområde'), (203, 'FAGOMRID', 'Fagområde'), (204, 'OVER_OBJEKTTYPEID', 'Overordnet objekttype'),
    (301, 'DOKNR', 'Dokumentnr'), (301, 'ID_MAPPE', 'Mappe'), (301, 'ANTALLSIDER', 'Antall sider'),
    (301, 'SCANNINGSDATO', 'Skannet'), (301, 'DOKUMENTET_ER_AVSKJERMET', 'Avskjermet'), (304, 'NAVN', 'Mappenavn'), (305, 'GNAVN', 'Gårdsnavn'), (305, 'GNR', 'GNr'),
    (305, 'BRUKSNR', 'Bruksnr'), (305, 'FESTENR', 'Festenr')
  ) AS v(t, n, d)
 WHERE f.tabell_id = v.t AND f.navn = v.n;

UPDATE qiv_metadata.skjema__felt SET default_bredde = 300 WHERE navn IN ('MOTIVBESKRIVELSE', 'BESKRIVELSE', 'UTFYLLENDE_INFO');
UPDATE qiv_metadata.skjema__felt SET default_bredde = 220 WHERE tabell_id = 101 AND navn IN ('TITTEL', 'EMNEORD');
-- The archive's document columns wide enough for their captions beside the header's filter button.
UPDATE qiv_metadata.skjema__felt SET default_bredde = 110 WHERE tabell_id = 301 AND navn = 'DOKNR';
UPDATE qiv_metadata.skjema__felt SET default_bredde = 100
 WHERE tabell_id = 301 AND navn IN ('ANTALLSIDER', 'REGISTRERT', 'DOKUMENTET_ER_AVSKJERMET');
-- Context (text-indexed) fields.
UPDATE qiv_metadata.skjema__felt SET er_kontekst_felt = '1'
 WHERE (tabell_id = 101 AND navn IN ('MOTIVBESKRIVELSE', 'EMNEORD')) OR (tabell_id = 201 AND navn = 'BESKRIVELSE');
-- Fields copied from the last card.
UPDATE qiv_metadata.skjema__felt SET inkluder_i_kopiering = '1'
 WHERE tabell_id = 101 AND navn IN ('FILMNR', 'DATERING_DATO', 'DATERING_PERIODE', 'DATERING', 'FOTOGRAF_ID', 'EMNEORD', 'RUTE', 'STRUKTURNR');
-- Upper-case museum numbers.
UPDATE qiv_metadata.skjema__felt SET bokstav_type = 1 WHERE tabell_id = 102 AND navn = 'MUSEUMSNR';
UPDATE qiv_metadata.skjema__felt SET bokstav_type = 1 WHERE tabell_id = 201 AND navn = 'OBJEKTNR';
-- Pick lists: the popup query gives the shown text as TEKST and, for a lookup (popup type 1),
-- the key the search uses as ID.
UPDATE qiv_metadata.skjema__felt SET popup_type = 1, default_soeke_type = 2,
       popup_query = 'SELECT NAVN ID, NAVN TEKST FROM QIV_FELLES.PERIODE ORDER BY REKKEFOLGE'
 WHERE tabell_id = 101 AND navn = 'DATERING_PERIODE';
UPDATE qiv_metadata.skjema__felt SET popup_type = 2, default_soeke_type = 3,
       popup_query = 'SELECT DISTINCT FYLKE TEKST FROM FOTO_SOLGRAN.STED WHERE FYLKE IS NOT NULL ORDER BY 1'
 WHERE tabell_id = 103 AND navn = 'FYLKE';
UPDATE qiv_metadata.skjema__felt SET popup_type = 1, default_soeke_type = 2,
       popup_query = 'SELECT BRUKER_ID ID, NAVN TEKST FROM FOTO_SOLGRAN.BRUKER ORDER BY NAVN'
 WHERE tabell_id = 101 AND navn = 'REGISTRERT_AV';
UPDATE qiv_metadata.skjema__felt SET popup_type = 1, popup_query = 'SELECT STATUS ID, STATUS TEKST FROM NH.SYSTEMSAK GROUP BY STATUS ORDER BY STATUS'
 WHERE tabell_id = 205 AND navn = 'STATUS';
-- Technical columns hidden from search trees.
UPDATE qiv_metadata.skjema__felt SET ignorer = '1'
 WHERE (tabell_id = 101 AND navn IN ('FRIMERKEBILDE_BFILE', 'MEDIAGRUPPE_ENHETS_ID'))
    OR (tabell_id = 113 AND navn = 'FRIMERKEBILDE_BFILE');
UPDATE qiv_metadata.skjema__felt SET beskrivelse_kort = 'Askeladden IDer. Kommaseparert liste.'
 WHERE tabell_id = 101 AND navn = 'LOKALITETSID';
UPDATE qiv_metadata.skjema__felt SET beskrivelse_kort = 'Datering som tekst; søk med intervall, f.eks. 1920..1930',
       beskrivelse_lang = 'Søk i dateringen finner kort der årene fra År, fra til År, til overlapper det gitte årstallet eller intervallet.'
 WHERE tabell_id = 101 AND navn = 'DATERING';

-- Interval field: DATERING of the photo card is searched as the range of years DATERING_FRA..DATERING_TIL.
INSERT INTO qiv_metadata.skjema__intervall_felt (intervall_felt_id, fra_felt_id, til_felt_id)
  SELECT i.felt_id, f.felt_id, t.felt_id
    FROM qiv_metadata.skjema__felt i, qiv_metadata.skjema__felt f, qiv_metadata.skjema__felt t
   WHERE i.tabell_id = 101 AND i.navn = 'DATERING' AND f.tabell_id = 101 AND f.navn = 'DATERING_FRA'
     AND t.tabell_id = 101 AND t.navn = 'DATERING_TIL';

-- Image field: the stamp picture of the photo card (its file lies in FRIMERKEBILDE_BFILE).
INSERT INTO qiv_metadata.skjema__bilde_felt (felt_id, format, maks_bredde, maks_hoyde)
  SELECT felt_id, 'JPEG', 160, 160 FROM qiv_metadata.skjema__felt WHERE tabell_id = 101 AND navn = 'FRIMERKEBILDE';

-- Foreign keys. Link tables are reached from the card through inverse keys.
INSERT INTO qiv_metadata.skjema__fremmed_nokkel (nokkel_id, navn, display_navn, fra_tabell_id, til_tabell_id, bruk_invers, felt_par, ignorer) VALUES
  (1, 'FOTOARK_FOTOGRAF', 'Fotograf', 101, 111, '0', 'FOTOGRAF_ID#PERSON_ID', '0'),
  (2, 'FOTOARK_REGISTRERT_AV', 'Registrert av', 101, 110, '0', 'REGISTRERT_AV#BRUKER_ID', '0'),
  (3, 'FOTOARK_KORR1_AV', 'Korrekturlest av', 101, 110, '0', 'KORR1_AV#BRUKER_ID', '0'),
  (4, 'FOTOARK_HOVEDKORT', 'Hovedkort', 101, 101, '0', 'HOVEDKORT_ID#FOTOARK_ID', '0'),
  (5, 'GJENSTAND_PAA_FOTO_FOTOARK', 'Gjenstander på fotokortet', 105, 101, '1', 'FOTOARK_ID#FOTOARK_ID', '0'),
  (6, 'GJENSTAND_PAA_FOTO_GJENSTAND', 'Gjenstand', 105, 102, '0', 'GJENSTAND_ID#GJENSTAND_ID', '0'),
  (7, 'FOTOARK_STED_FOTOARK', 'Steder på fotokortet', 106, 101, '1', 'FOTOARK_ID#FOTOARK_ID', '0'),
  (8, 'FOTOARK_STED_STED', 'Sted', 106, 103, '0', 'STED_ID#STED_ID', '0'),
  (9, 'FOTOARK_FOLKEGRUPPE_FOTOARK', 'Folkegrupper på fotokortet', 107, 101, '1', 'FOTOARK_ID#FOTOARK_ID', '0'),
  (10, 'FOTOARK_FOLKEGRUPPE_FOLKEGR', 'Folkegruppe', 107, 104, '0', 'FOLKEGRUPPE_ID#FOLKEGRUPPE_ID', '0'),
  (11, 'FOTOKORT_VERDI_FOTOARK', 'Verdier på fotokortet', 108, 101, '1', 'FOTOKORT_ID#FOTOARK_ID', '0'),
  (12, 'FOTOKORT_VERDI_VERDITYPE', 'Verditype', 108, 109, '0', 'VERDITYPE_ID#VERDITYPE_ID', '0'),
  (13, 'STED_OVER_STED', 'Overordnet sted', 103, 103, '0', 'OVER_STED_ID#STED_ID', '0'),
  (14, 'FOTOARK_MEDIAGRUPPE', 'Mediagruppe', 101, 113, '0', 'MEDIAGRUPPE_ENHETS_ID#MEDIAGRUPPE_ENHETS_ID', '0'),
  (15, 'FOTOARK_PERIODE', 'Periode', 101, 114, '0', 'DATERING_PERIODE#NAVN', NULL),
  (16, 'DOKUMENTKORT_MEDIAGRUPPE', 'Mediagruppe', 112, 113, '0', 'MEDIAGRUPPE_ENHETS_ID#MEDIAGRUPPE_ENHETS_ID', '0'),
  (21, 'OBJEKT_FAGOMR', 'Fagområde', 201, 202, '0', 'FAGOMRID#FAGOMRID', '0'),
  (22, 'OBJEKT_SAMLING', 'Samling', 201, 203, '0', 'SAMLINGID#SAMLINGID', '0'),
  (23, 'OBJEKT_OBJEKTTYPE', 'Objekttype', 201, 204, '0', 'OBJEKTTYPEID#OBJEKTTYPEID', '0'),
  (24, 'SAMLING_FAGOMR', 'Fagområde', 203, 202, '0', 'FAGOMRID#FAGOMRID', '0'),
  (25, 'OBJEKTTYPE_OVERTYPE', 'Overordnet objekttype', 204, 204, '0', 'OVER_OBJEKTTYPEID#OBJEKTTYPEID', '0'),
  (26, 'OBJEKT_MEDIAGRUPPE', 'Mediagruppe', 201, 113, '0', 'MEDIAGRUPPE_ENHETS_ID#MEDIAGRUPPE_ENHETS_ID', '0'),
  (31, 'LOGISK_DOKUMENT_FYSISK', 'Logiske dokumenter', 302, 301, '1', 'FYSISK_DOKUMENT_NR#DOKNR', '0'),
  (32, 'FYSISK_DOKUMENT_MAPPE', 'Mappe', 301, 304, '0', 'ID_MAPPE#ID', '0'),
  (33, 'MAPPE_OVERMAPPE', 'Overordnet mappe', 304, 304, '0', 'ID_OVERMAPPE#ID', '0'),
  (34, 'MAPPE_ADMSTED1', 'Gård', 304, 305, '0', 'ID_ADMSTED1#ID_STED', '0'),
  (35, 'ADMSTED1_KOMMUNE', 'Kommune', 305, 306, '0', 'ID_KOMMUNE#ID', '0'),
  (36, 'KOMMUNE_FYLKE', 'Fylke', 306, 307, '0', 'ID_FYLKE#NR', '0'),
  (37, 'FYSISK_DOKUMENT_REG_AV', 'Registrert av', 301, 308, '0', 'REGISTRERT_AV#ID', '0'),
  (38, 'FYSISK_DOKUMENT_KORR1_AV', 'Korrekturlest av', 301, 308, '0', 'KORREKTUR1_AV#ID', '0'),
  (39, 'LOGISK_DOKUMENT_DOKTYPE', 'Dokumenttype', 302, 311, '0', 'ID_DOKUMENTTYPE#ID', '0'),
  (40, 'SAK_HENDELSE', 'Hendelse', 303, 310, '0', 'ID_HENDELSE#ID', '0'),
  (41, 'SAK_I_DOKUMENT_LOGISK', 'Saker i dokumentet', 312, 302, '1', 'LOGISK_DOKUMENT_ID#ID', '0'),
  (42, 'SAK_I_DOKUMENT_SAK', 'Sak', 312, 303, '0', 'SAK_ID#ID', '0'),
  (43, 'TEMA_SAK_I_DOKUMENT', 'Temaer', 313, 312, '1', 'SAK_I_DOKUMENT_ID#SAK_I_DOKUMENT_ID', '0');

-- Media: the photo card holds photographs and the document card documents, each a media card
-- whose media groups stand in its relation to it; a natural-history object takes photographs in
-- two relations and documents in one.
INSERT INTO qiv_metadata.mb__objekt (tabell_id, objekt_type, er_dokumentkort, relasjon_id) VALUES
  (101, 'Fotografi', '0', 1),
  (112, 'Dokument', '1', 2);
INSERT INTO qiv_metadata.mb__samlingsobjekt_mediaobjekt (samlingsobjekt_tabell_id, mediakort_tabell_id, relasjon_id) VALUES
  (201, 101, 1), (201, 101, 2), (201, 112, 2);

-- Search layouts and result layouts of the photo card.
CREATE OR REPLACE FUNCTION pg_temp.felt(t integer, n text) RETURNS integer LANGUAGE sql STABLE AS
$$ SELECT felt_id FROM qiv_metadata.skjema__felt WHERE tabell_id = t AND navn = n $$;

INSERT INTO qiv_metadata.skjema__soeke_oppsett (soeke_oppsett_id, navn, type_id, soeke_oppsett_innhold, beskrivelse) VALUES
  (1, 'Enkelt søk', 101,
   '<SearchTreeLayout>' || E'\n' ||
   '   <DataModel>' || E'\n' || '      <Node ID="1" TableID="101">' || E'\n' || '      </Node>' || E'\n' || '   </DataModel>' || E'\n' ||
   '   <CustomSearchLayout>' || E'\n' || '      <Group>' || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'TITTEL')) || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'MOTIVBESKRIVELSE')) || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'EMNEORD')) || E'\n' ||
   format('         <Field ID="%s" NodeID="1" Title="Datering (intervall)"/>', pg_temp.felt(101, 'DATERING')) || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'FILNAVN')) || E'\n' ||
   '      </Group>' || E'\n' || '   </CustomSearchLayout>' || E'\n' || '</SearchTreeLayout>',
   'Tittel, motiv, emneord, datering og filnavn'),
  (2, 'Registrering', 101,
   '<SearchTreeLayout>' || E'\n' ||
   '   <DataModel>' || E'\n' || '      <Node ID="1" TableID="101">' || E'\n' || '      </Node>' || E'\n' || '   </DataModel>' || E'\n' ||
   '   <CustomSearchLayout>' || E'\n' || '      <Group>' || E'\n' ||
   '         <Group Title="Registrering">' || E'\n' ||
   format('            <Field ID="%s" NodeID="1">0</Field>', pg_temp.felt(101, 'REGISTRERT')) || E'\n' ||
   format('            <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'REGISTRERT_AV')) || E'\n' ||
   format('            <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'KORR1_LEST')) || E'\n' ||
   '         </Group>' || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(101, 'FILMNR')) || E'\n' ||
   '      </Group>' || E'\n' || '   </CustomSearchLayout>' || E'\n' || '</SearchTreeLayout>',
   'Kort som ikke er ferdig registrert'),
  (3, 'Objektnummer', 201,
   '<SearchTreeLayout>' || E'\n' ||
   '   <DataModel>' || E'\n' || '      <Node ID="1" TableID="201">' || E'\n' || '      </Node>' || E'\n' || '   </DataModel>' || E'\n' ||
   '   <CustomSearchLayout>' || E'\n' || '      <Group>' || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(201, 'OBJEKTNR')) || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(201, 'NAVN_NORSK')) || E'\n' ||
   format('         <Field ID="%s" NodeID="1"/>', pg_temp.felt(201, 'NAVN_LATIN')) || E'\n' ||
   '      </Group>' || E'\n' || '   </CustomSearchLayout>' || E'\n' || '</SearchTreeLayout>',
   NULL);

INSERT INTO qiv_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id, felt_oppsett_innhold, vis_alle, sortering) VALUES
  (1, 'Standard', 101,
   '<Layout>' || E'\n' || '   <Node ID="1" TableID="101">' || E'\n' || '   </Node>' || E'\n' || '   <Fields>' || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="70"/>', pg_temp.felt(101, 'FOTOARK_ID')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="220"/>', pg_temp.felt(101, 'TITTEL')) || E'\n' ||
   format('      <Field ID="%s" Node="1" DisplayOrder="1"/>', pg_temp.felt(101, 'DATERING_DATO')) || E'\n' ||
   format('      <Field ID="%s" Node="1"/>', pg_temp.felt(101, 'FILNAVN')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="300"/>', pg_temp.felt(101, 'MOTIVBESKRIVELSE')) || E'\n' ||
   '   </Fields>' || E'\n' || '</Layout>',
   '1', '.PK.'),
  -- The natural-history objects as a curator finds them: number and names, then subject area,
  -- collection and object type by name (their registers joined in, so that an object without
  -- one is still listed), where it was found and where it is kept.
  (2, 'Standard', 201,
   '<Layout>' || E'\n' || '   <Node ID="1" TableID="201">' || E'\n' ||
   '      <Node ID="2" TableID="202">' || E'\n' || '      </Node>' || E'\n' ||
   '      <Node ID="3" TableID="203">' || E'\n' || '      </Node>' || E'\n' ||
   '      <Node ID="4" TableID="204">' || E'\n' || '      </Node>' || E'\n' ||
   '   </Node>' || E'\n' || '   <Fields>' || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="90" DisplayOrder="1"/>', pg_temp.felt(201, 'OBJEKTNR')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="130" DisplayOrder="2"/>', pg_temp.felt(201, 'NAVN_NORSK')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="170" DisplayOrder="3"/>', pg_temp.felt(201, 'NAVN_LATIN')) || E'\n' ||
   format('      <Field ID="%s" Node="2" Width="100" DisplayOrder="4"/>', pg_temp.felt(202, 'FAGOMR')) || E'\n' ||
   format('      <Field ID="%s" Node="3" Width="150" DisplayOrder="5"/>', pg_temp.felt(203, 'SAMLING')) || E'\n' ||
   format('      <Field ID="%s" Node="4" Width="110" DisplayOrder="6"/>', pg_temp.felt(204, 'OBJEKTTYPE')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="130" DisplayOrder="7"/>', pg_temp.felt(201, 'FUNNSTED')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="80" DisplayOrder="8"/>', pg_temp.felt(201, 'FUNNDATO')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="130" DisplayOrder="9"/>', pg_temp.felt(201, 'CURRENTPLACE')) || E'\n' ||
   '   </Fields>' || E'\n' || '</Layout>',
   '1', '.PK.'),
  -- The archive's documents as an archivist finds them: number and folder (by name, the folder
  -- register joined in, so that a document without one is still listed), pages, when it was
  -- scanned, whether it is registered and screened, and the remark.
  (3, 'Standard', 301,
   '<Layout>' || E'\n' || '   <Node ID="1" TableID="301">' || E'\n' ||
   '      <Node ID="2" TableID="304">' || E'\n' || '      </Node>' || E'\n' ||
   '   </Node>' || E'\n' || '   <Fields>' || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="90" DisplayOrder="1"/>', pg_temp.felt(301, 'DOKNR')) || E'\n' ||
   format('      <Field ID="%s" Node="2" Width="220" DisplayOrder="2"/>', pg_temp.felt(304, 'NAVN')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="80" DisplayOrder="3"/>', pg_temp.felt(301, 'ANTALLSIDER')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="100" DisplayOrder="4"/>', pg_temp.felt(301, 'SCANNINGSDATO')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="80" DisplayOrder="5"/>', pg_temp.felt(301, 'REGISTRERT')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="80" DisplayOrder="6"/>', pg_temp.felt(301, 'DOKUMENTET_ER_AVSKJERMET')) || E'\n' ||
   format('      <Field ID="%s" Node="1" Width="300" DisplayOrder="7"/>', pg_temp.felt(301, 'MERKNAD')) || E'\n' ||
   '   </Fields>' || E'\n' || '</Layout>',
   '1', '.PK.');

-- The demo's layouts are the administrator's, as layouts a museum shares would be.
UPDATE qiv_metadata.skjema__felt_oppsett SET eier = 'KOLVANE_ADMIN' WHERE eier = current_user;
UPDATE qiv_metadata.skjema__soeke_oppsett SET eier = 'KOLVANE_ADMIN' WHERE eier = current_user;

UPDATE qiv_metadata.skjema__tabell SET default_felt_oppsett_id = 1, default_soeke_oppsett_id = 1 WHERE tabell_id = 101;
UPDATE qiv_metadata.skjema__tabell SET default_felt_oppsett_id = 2, default_soeke_oppsett_id = 3 WHERE tabell_id = 201;
UPDATE qiv_metadata.skjema__tabell SET default_felt_oppsett_id = 3 WHERE tabell_id = 301;

-- New cards are proof-read before they are published, so the initial values leave publishing off.
INSERT INTO qiv_metadata.skjema__init_oppsett (init_oppsett_id, navn, tabell_id, innhold, beskrivelse, eier, offentlig) VALUES
  (1, 'Ny registrering', 101,
   '<SearchTreeLayout>' || E'\n' ||
   '   <DataModel>' || E'\n' || '      <Node ID="1" TableID="101">' || E'\n' || '      </Node>' || E'\n' || '   </DataModel>' || E'\n' ||
   '   <CustomSearchLayout>' || E'\n' || '      <Group>' || E'\n' ||
   format('         <Field ID="%s" NodeID="1">0</Field>', pg_temp.felt(101, 'KAN_WEBPUBLISERES')) || E'\n' ||
   '      </Group>' || E'\n' || '   </CustomSearchLayout>' || E'\n' || '</SearchTreeLayout>',
   'Nye kort venter på korrektur før de publiseres på web', 'KOLVANE_ADMIN', '1');

-- Operations.
INSERT INTO qiv_metadata.skjema__operasjon (operasjon_id, tabell_id, navn, tittel, rad_mot_rad, rad_mot_tabell,
    operasjon_paa_rad, alle_rader_i_resultatsett, er_drastisk, kilde_tabell_id, bruker_dokumentasjon) VALUES
  (1, 101, 'KNYTT_GJENSTANDER', 'Knytt gjenstander til fotokort', '1', '0', '0', '0', '0', 102, 'Slipp gjenstander på fotokort'),
  (2, 101, 'KNYTT_STEDER', 'Knytt steder til fotokort', '1', '0', '0', '0', '0', 103, 'Slipp steder på fotokort'),
  (3, 101, 'MERK_WEBPUBLISERING', 'Merk for webpublisering', '0', '0', '1', '1', '0', NULL, NULL),
  (4, 104, 'SLA_SAMMEN_FOLKEGRUPPER', 'Slå sammen folkegrupper', '0', '1', '0', '0', '1', 104, 'Flytter alle koblinger til målraden og sletter de andre');
INSERT INTO qiv_metadata.skjema__operasjon_imp (operasjon_imp_id, tabell_id, navn, tittel, prosedyrenavn, er_drastisk, bruker_dokumentasjon) VALUES
  (1, 101, 'MARKER_KORREKTURLEST', 'Marker som korrekturlest', 'foto_solgran.marker_korrekturlest', '0', 'Setter korrekturlest, korrekturleser og dato'),
  (2, 205, 'LUKK_SYSTEMSAK', 'Lukk systemsak', 'nh.lukk_systemsak', '1', 'Setter status Løst og løsningsdato');

-- Tree-view node types: places by county and municipality, folders of the archive.
INSERT INTO qiv_metadata.tre__nodetype (nodetype_id, navn, tabell_id, display_navn, bilde_navn) VALUES
  (1, 'FYLKE', NULL, 'Fylke', 'Tre:Fylke'),
  (2, 'KOMMUNE', NULL, 'Kommune', 'Tre:Kommune'),
  (3, 'STED', 103, 'Sted', 'Tre:Sted'),
  (4, 'FOTOKORT', 101, NULL, 'Tre:Fotokort'),
  (5, 'MAPPE', 304, 'Mappe', 'Tre:Mappe');
INSERT INTO qiv_metadata.tre__barn_for_nodetype (forelder_nodetype_id, barn_nodetype_id, barn_query, har_barn_query, sorteringsnr) VALUES
  (1, 2, 'select distinct kommune navn, kommune id from foto_solgran.sted where fylke = :parent_id [%% and kommune = :id %%] order by kommune',
         'select count(*) from foto_solgran.sted where fylke = :parent_id', 1),
  (2, 3, 'select sted_id id, coalesce(gaardsnavn, lokalitet, adresse) navn from foto_solgran.sted where kommune = :parent_id [%% and sted_id = :id %%] order by 2',
         NULL, 1),
  (3, 4, 'select f.fotoark_id id, f.tittel navn from foto_solgran.fotoark f, foto_solgran.fotoark_sted s where s.sted_id = :parent_id and f.fotoark_id = s.fotoark_id [%% and f.fotoark_id = :id %%] order by f.fotoark_id',
         'select count(*) from foto_solgran.fotoark_sted where sted_id = :parent_id', 1),
  (5, 5, 'select id, navn from topark.mappe where id_overmappe = :parent_id [%% and id = :id %%] order by navn',
         'select count(*) from topark.mappe where id_overmappe = :parent_id', 1);

-- Image formats (pictures of QIV__IMAGE are added by the administrators).
INSERT INTO qiv_metadata.qiv__image_format (name, height, width) VALUES ('16x16', 16, 16), ('32x32', 32, 32);

-- Reports.
INSERT INTO qiv_metadata.rapport__format (formatnavn, sorteringsnr) VALUES ('XHTML', 1);
-- The stylesheet texts are set by 31_operations_reports.sql.
INSERT INTO qiv_metadata.rapport__stylesheet (navn, display_navn, url, landskap) VALUES
  ('FOTOKORT_STANDARD', 'Fotokort', 'qiv://stylesheet/FOTOKORT_STANDARD', '0'),
  ('FOTOKORT_LISTE', 'Fotoliste (liggende)', 'qiv://stylesheet/FOTOKORT_LISTE', '1');
INSERT INTO qiv_metadata.rapport__rapport (rapportnavn, tittel, implementasjon) VALUES
  ('FOTOKORT', 'Fotokort',
   'begin' || E'\n' || '  foto_solgran_pakke.fotokort_rapport([%ObjektIDListe%], [%Resultatobjekt%]);' || E'\n' || 'end;'),
  ('FOTOLISTE', 'Fotoliste',
   'begin' || E'\n' || '  foto_solgran_pakke.fotoliste_rapport([%ObjektIDListe%], [%ObjektTypeID%], [%Resultatobjekt%]);' || E'\n' || 'end;');
INSERT INTO qiv_metadata.rapport__rapport_objekttype (rapportnavn, tabell_id) VALUES ('FOTOKORT', 101), ('FOTOLISTE', 101);
INSERT INTO qiv_metadata.rapport__rapport_med_format (rapportnavn, formatnavn, stylesheetnavn) VALUES
  ('FOTOKORT', 'XHTML', 'FOTOKORT_STANDARD'),
  ('FOTOLISTE', 'XHTML', 'FOTOKORT_LISTE');

-- Viewers of the tables.
INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) VALUES
  (101, 'TQIVVFotoark1', 'QIVFOTOARK1.BPL', 1),
  (101, 'TQivViewHTML', 'QIVFELLESVIEWER.BPL', 5),
  (112, 'TQIVV_MiniDokumentKort', 'QIVV_MINIDOKUMENTKORT.BPL', 1),
  (113, 'TfraMediaGruppeEnhet_Enkel', 'QIVFELLES_MEDIAGRUPPER.BPL', 1),
  (201, 'TQIV_NH_OBJEKT_VIEWER', 'QIV_NH_OBJEKT.BPL', 1),
  (205, 'TQIVV_SystemSak', 'QIVSYSTEMSAKPACKAGE.BPL', 1),
  (301, 'TQIVV_Topark_Dokument', 'QIVTOPARK.BPL', 1),
  (303, 'TQIVV_ToparkSak', 'QIVTOPARK2.BPL', 1),
  (102, 'TQivViewHTML', 'QIVFELLESVIEWER.BPL', 1),
  (103, 'TQivViewHTML', 'QIVFELLESVIEWER.BPL', 1),
  (111, 'TQivViewHTML', 'QIVFELLESVIEWER.BPL', 1);
