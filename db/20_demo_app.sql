-- Demo application: the photo archive of Solgran museum (schema foto_solgran), the shared
-- registers (qiv_felles), the natural-history collection (nh) and the Topark archive (topark).
-- Every table carries a stable row identity "rowid".

DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['QIVR_NH_OBJEKT_O_LES'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
      EXECUTE format('CREATE ROLE %I NOLOGIN', r);
    END IF;
  END LOOP;
END $$;
GRANT "QIVR_NH_OBJEKT_O_LES" TO "KOLVANE", "KOLVANE_ADMIN";

CREATE SCHEMA IF NOT EXISTS foto_solgran;
CREATE SCHEMA IF NOT EXISTS nh;
CREATE SCHEMA IF NOT EXISTS topark;
GRANT USAGE ON SCHEMA foto_solgran, nh, topark TO "QIV_BRUKER";

-- Shared registers ---------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS qiv_felles.museum (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  museums_id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  kortnavn varchar(30)
);
CREATE TABLE IF NOT EXISTS qiv_felles.person (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  person_id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  adresse varchar(400),
  foedt_aar integer,
  doed_aar integer,
  yrke varchar(200),
  museums_id integer
);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.person_seq START 10000;
CREATE TABLE IF NOT EXISTS qiv_felles.folkegruppe (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  folkegruppe_id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  owc varchar(20)
);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.folkegruppe_seq START 1000;
CREATE TABLE IF NOT EXISTS qiv_felles.periode (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  periode_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  rekkefolge integer
);
CREATE TABLE IF NOT EXISTS qiv_felles.personrolle (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  personrolle_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  er_prosess_relatert varchar(1) NOT NULL DEFAULT '0'
);
CREATE OR REPLACE VIEW qiv_felles.v_personrolle_valgliste AS
  SELECT rowid, personrolle_id, navn FROM qiv_felles.personrolle;
CREATE TABLE IF NOT EXISTS qiv_felles.filmformat (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  filmformat_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  enhets_type integer NOT NULL
);
CREATE TABLE IF NOT EXISTS qiv_felles.opptaksenhet (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  opptaksenhet_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  enhets_type integer NOT NULL
);
CREATE TABLE IF NOT EXISTS qiv_felles.basemateriale (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  basemateriale_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL
);
CREATE TABLE IF NOT EXISTS qiv_felles.bildeform (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  bildeform_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL
);
CREATE TABLE IF NOT EXISTS qiv_felles.mediagruppe_relasjon (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  kort_beskrivelse varchar(400),
  standard varchar(1) NOT NULL DEFAULT '0'
);
-- A media group: one logical photo or document with its files.
CREATE TABLE IF NOT EXISTS qiv_felles.mediagruppe_enhet (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  mediagruppe_enhets_id integer PRIMARY KEY,
  mediagruppe_uuid varchar(40),
  tittel varchar(400),
  filmnr_negativnr varchar(100),
  fremvisnings_mediafil_id integer,
  frimerkebilde_bfile qiv_support.bfile,
  museums_id integer
);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.mediagruppe_enhet_seq START 100000;
CREATE TABLE IF NOT EXISTS qiv_felles.media_fil (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  mediafil_id integer PRIMARY KEY,
  mediagruppe_enhets_id integer REFERENCES qiv_felles.mediagruppe_enhet,
  filnavn varchar(400),
  format_id_annen_type integer NOT NULL DEFAULT 0,
  bilde qiv_support.ordimage,
  bilde_bfile qiv_support.bfile,
  icon_representation_bfile qiv_support.bfile,
  annen_type bytea,
  dokument bytea,
  fil_storrelse integer,
  sidenr integer
);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.media_fil_seq START 100000;
-- Which object (table id, row id) a media group describes.
CREATE TABLE IF NOT EXISTS qiv_felles.mediagruppe_eksterntobjekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  mediagruppe_enhets_id integer NOT NULL REFERENCES qiv_felles.mediagruppe_enhet,
  tabell_id_beskrivelse integer NOT NULL,
  rad_id_beskrivelse integer NOT NULL,
  relasjon_id integer,
  PRIMARY KEY (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse)
);
CREATE OR REPLACE VIEW qiv_felles.v_mediagruppe_eksterntobjekt AS
  SELECT * FROM qiv_felles.mediagruppe_eksterntobjekt;

-- Names used without schema in the photo schemas (synonyms in Oracle).
CREATE OR REPLACE VIEW qiv_support.felles__person AS SELECT * FROM qiv_felles.person;
CREATE OR REPLACE VIEW qiv_support.felles__mediagruppe_enhet AS SELECT * FROM qiv_felles.mediagruppe_enhet;

-- The photo schema of Solgran museum ----------------------------------------------------------
CREATE TABLE IF NOT EXISTS foto_solgran.bruker (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  bruker_id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  oracle_id integer,
  brukernavn varchar(128)
);
CREATE TABLE IF NOT EXISTS foto_solgran.sted (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  sted_id integer PRIMARY KEY,
  verdensdel varchar(100),
  region varchar(100),
  nasjon varchar(100),
  fylke varchar(100),
  kommune varchar(100),
  prestegjeld varchar(100),
  omraade varchar(200),
  gaardsnavn varchar(200),
  gnr varchar(20),
  bnr varchar(20),
  lokalitet varchar(200),
  adresse varchar(200),
  over_sted_id integer REFERENCES foto_solgran.sted
);
CREATE SEQUENCE IF NOT EXISTS foto_solgran.sted_seq START 10000;
CREATE TABLE IF NOT EXISTS foto_solgran.gjenstand (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  gjenstand_id integer PRIMARY KEY,
  museumsnr varchar(50),
  unr varchar(20),
  gjenstand varchar(400),
  ekstern_gjenstand_tabell_id integer,
  ekstern_gjenstand_id integer
);
CREATE SEQUENCE IF NOT EXISTS foto_solgran.gjenstand_seq START 10000;
CREATE TABLE IF NOT EXISTS foto_solgran.verditype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  verditype_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  beskrivelse_kort varchar(400)
);
-- The photo card.
CREATE TABLE IF NOT EXISTS foto_solgran.fotoark (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  fotoark_id integer PRIMARY KEY,
  tittel varchar(400),
  filmnr varchar(50),
  filnavn varchar(200),
  kan_webpubliseres varchar(1) NOT NULL DEFAULT '0',
  lokalitetsid varchar(200),
  datering_dato timestamp(0),
  datering_periode varchar(100),
  datering varchar(100),
  datering_fra numeric,
  datering_til numeric,
  datering_komm varchar(400),
  fotograf_id integer REFERENCES qiv_felles.person,
  motivbeskrivelse varchar(4000),
  utfyllende_info varchar(4000),
  emneord varchar(1000),
  retning_sett_mot varchar(100),
  retning_sett_fra varchar(100),
  strukturnr varchar(100),
  rute varchar(100),
  bilag varchar(200),
  registrert varchar(1) NOT NULL DEFAULT '0',
  registrert_av integer REFERENCES foto_solgran.bruker,
  registrert_dato timestamp(0),
  korr1_lest varchar(1) NOT NULL DEFAULT '0',
  korr1_av integer REFERENCES foto_solgran.bruker,
  korr1_dato timestamp(0),
  hovedkort_id integer REFERENCES foto_solgran.fotoark,
  mediagruppe_enhets_id integer,
  frimerkebilde qiv_support.ordimage,
  frimerkebilde_bfile qiv_support.bfile
);
CREATE SEQUENCE IF NOT EXISTS foto_solgran.fotoark_seq START 100000;
CREATE INDEX IF NOT EXISTS fotoark_filnavn_i ON foto_solgran.fotoark (filnavn);
CREATE INDEX IF NOT EXISTS fotoark_fotograf_i ON foto_solgran.fotoark (fotograf_id);
CREATE INDEX IF NOT EXISTS fotoark_dato_i ON foto_solgran.fotoark (datering_dato);
CREATE TABLE IF NOT EXISTS foto_solgran.gjenstand_paa_foto (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  fotoark_id integer NOT NULL REFERENCES foto_solgran.fotoark ON DELETE CASCADE,
  gjenstand_id integer NOT NULL REFERENCES foto_solgran.gjenstand,
  PRIMARY KEY (fotoark_id, gjenstand_id)
);
CREATE TABLE IF NOT EXISTS foto_solgran.fotoark_sted (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  fotoark_id integer NOT NULL REFERENCES foto_solgran.fotoark ON DELETE CASCADE,
  sted_id integer NOT NULL REFERENCES foto_solgran.sted,
  PRIMARY KEY (fotoark_id, sted_id)
);
CREATE INDEX IF NOT EXISTS fotoark_sted_sted_i ON foto_solgran.fotoark_sted (sted_id);
CREATE TABLE IF NOT EXISTS foto_solgran.fotoark_folkegruppe (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  fotoark_id integer NOT NULL REFERENCES foto_solgran.fotoark ON DELETE CASCADE,
  folkegruppe_id integer NOT NULL REFERENCES qiv_felles.folkegruppe,
  PRIMARY KEY (fotoark_id, folkegruppe_id)
);
CREATE TABLE IF NOT EXISTS foto_solgran.fotokort_verdi (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  fotokort_verdi_id integer PRIMARY KEY,
  fotokort_id integer NOT NULL REFERENCES foto_solgran.fotoark ON DELETE CASCADE,
  verditype_id integer NOT NULL REFERENCES foto_solgran.verditype,
  verdi varchar(400)
);
CREATE SEQUENCE IF NOT EXISTS foto_solgran.fotokort_verdi_seq START 10000;
-- Document cards (scanned documents of the photo archive).
CREATE TABLE IF NOT EXISTS foto_solgran.dokumentkort (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  dokumentkort_id integer PRIMARY KEY,
  tittel varchar(400),
  filnavn varchar(200),
  mediagruppe_enhets_id integer
);
CREATE SEQUENCE IF NOT EXISTS foto_solgran.dokumentkort_seq START 1000;
-- Extra card fields of one museum, kept in the same shape in every photo schema.
CREATE OR REPLACE VIEW foto_solgran.v_fotokort_ekstra_ospelid AS
  SELECT rowid, fotoark_id, strukturnr, rute, lokalitetsid FROM foto_solgran.fotoark;

-- The name of the schema's own photo package.
CREATE OR REPLACE FUNCTION foto_solgran.get_photo_package_name() RETURNS varchar
LANGUAGE sql IMMUTABLE AS $$ SELECT 'FOTO_SOLGRAN_PAKKE'::varchar $$;

-- Natural history ----------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS nh.fagomr (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  fagomrid integer PRIMARY KEY,
  fagomr varchar(100) NOT NULL
);
CREATE TABLE IF NOT EXISTS nh.samling (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  samlingid integer PRIMARY KEY,
  samling varchar(200) NOT NULL,
  fagomrid integer REFERENCES nh.fagomr
);
CREATE TABLE IF NOT EXISTS nh.objekttype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  objekttypeid integer PRIMARY KEY,
  objekttype varchar(100) NOT NULL,
  over_objekttypeid integer REFERENCES nh.objekttype
);
CREATE TABLE IF NOT EXISTS nh.objekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  objektid integer PRIMARY KEY,
  objektnr varchar(50),
  beskrivelse varchar(4000),
  navn_latin varchar(200),
  navn_norsk varchar(200),
  fagomrid integer REFERENCES nh.fagomr,
  samlingid integer REFERENCES nh.samling,
  objekttypeid integer REFERENCES nh.objekttype,
  currentplace varchar(200),
  gammeltnr varchar(50),
  strekkodeid varchar(50),
  funnsted varchar(200),
  funndato timestamp(0),
  kan_webpubliseres varchar(1) NOT NULL DEFAULT '0',
  mediagruppe_enhets_id integer
);
CREATE SEQUENCE IF NOT EXISTS nh.objekt_seq START 10000;
CREATE SEQUENCE IF NOT EXISTS nh.objektnr_seq START 20000;
-- System cases: reports of problems and wishes about the collection system.
CREATE TABLE IF NOT EXISTS nh.systemsak (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  saksnr integer PRIMARY KEY,
  objekter varchar(2000),
  beskrivelse varchar(4000),
  forslag varchar(4000),
  losning varchar(4000),
  prioritering integer,
  status varchar(100),
  innmeldtdato timestamp(0),
  losningsdato timestamp(0),
  statusdato timestamp(0),
  kategori varchar(30),
  ansvarlig varchar(100),
  variant_av numeric,
  kommentar_bruker varchar(4000),
  kommentar_bruker_dato timestamp(0),
  kommentar_faglig varchar(4000),
  kommentar_faglig_dato timestamp(0),
  kommentar_utvikler varchar(4000),
  kommentar_utvikler_dato timestamp(0)
);

-- Topark archive -----------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS topark.fylke (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  nr integer PRIMARY KEY,
  navn varchar(100) NOT NULL
);
CREATE TABLE IF NOT EXISTS topark.kommune (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  id_fylke integer REFERENCES topark.fylke
);
CREATE TABLE IF NOT EXISTS topark.admsted1 (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id_sted integer PRIMARY KEY,
  gnavn varchar(200),
  gnr varchar(20),
  bruksnr varchar(20),
  bruksnavn varchar(200),
  festenr varchar(20),
  id_kommune integer REFERENCES topark.kommune,
  kommunenavn varchar(100),
  id_fylke integer REFERENCES topark.fylke,
  k_nr integer,
  id_forrigested integer,
  id_nestested integer
);
CREATE TABLE IF NOT EXISTS topark.mappe (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  type integer NOT NULL DEFAULT 1,
  id_admsted1 integer REFERENCES topark.admsted1,
  id_overmappe integer REFERENCES topark.mappe
);
CREATE TABLE IF NOT EXISTS topark.prosjekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  mappe_id integer REFERENCES topark.mappe
);
CREATE TABLE IF NOT EXISTS topark.person (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  signatur varchar(20)
);
CREATE TABLE IF NOT EXISTS topark.juridisk_person (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(200) NOT NULL,
  adresse varchar(400),
  er_institutt varchar(1),
  stilling varchar(200)
);
CREATE TABLE IF NOT EXISTS topark.dokumenttype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  beskrivelse varchar(200) NOT NULL
);
CREATE TABLE IF NOT EXISTS topark.arkivtype (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  beskrivelse varchar(200) NOT NULL
);
CREATE TABLE IF NOT EXISTS topark.hendelse (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  beskrivelse varchar(200) NOT NULL
);
CREATE TABLE IF NOT EXISTS topark.oppbevaringssted (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  paaskrift varchar(200) NOT NULL
);
CREATE TABLE IF NOT EXISTS topark.fysisk_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  doknr integer PRIMARY KEY,
  id_mappe integer REFERENCES topark.mappe,
  id_oppbevaringssted integer REFERENCES topark.oppbevaringssted,
  antallsider integer,
  registrert_av integer REFERENCES topark.person,
  korrektur1_av integer REFERENCES topark.person,
  korrektur2_av integer REFERENCES topark.person,
  merknad varchar(4000),
  id_scanningsperson integer REFERENCES topark.person,
  registrert varchar(1) DEFAULT '0',
  scanningsdato timestamp(0),
  tilgangssatus integer,
  dokumentet_er_avskjermet varchar(1) DEFAULT '0'
);
CREATE SEQUENCE IF NOT EXISTS topark.fysisk_dokument_seq START 100000;
CREATE TABLE IF NOT EXISTS topark.logisk_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  fysisk_dokument_nr integer NOT NULL REFERENCES topark.fysisk_dokument,
  id_dokumenttype integer REFERENCES topark.dokumenttype,
  dato timestamp(0),
  tittel varchar(400),
  innhold varchar(4000),
  fradato timestamp(0),
  tildato timestamp(0),
  usikker varchar(1) DEFAULT '0',
  er_vedlegg varchar(1) DEFAULT '0',
  vedlegg varchar(256),
  merknad varchar(1024),
  side_henvisning integer,
  kartnr varchar(100),
  id_registreringssignatur integer REFERENCES topark.person,
  registreringsdato timestamp(0),
  id_korrekturperson integer REFERENCES topark.person,
  korrekturdato timestamp(0),
  id_faglig_korrekturperson integer REFERENCES topark.person,
  faglig_korrekturdato timestamp(0),
  avsendermottaker_er_avskjermet varchar(1) DEFAULT '0'
);
CREATE SEQUENCE IF NOT EXISTS topark.logisk_dokument_seq START 100000;
CREATE TABLE IF NOT EXISTS topark.sak (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  id_hendelse integer REFERENCES topark.hendelse,
  tittel varchar(400)
);
CREATE TABLE IF NOT EXISTS topark.sak_i_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  sak_i_dokument_id integer PRIMARY KEY,
  logisk_dokument_id integer NOT NULL REFERENCES topark.logisk_dokument ON DELETE CASCADE,
  sak_id integer REFERENCES topark.sak
);
CREATE SEQUENCE IF NOT EXISTS topark.sak_i_dokument_seq START 100000;
CREATE TABLE IF NOT EXISTS topark.tema_for_sak_i_dokument (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  sak_i_dokument_id integer NOT NULL REFERENCES topark.sak_i_dokument ON DELETE CASCADE,
  beskrivelse varchar(400) NOT NULL,
  PRIMARY KEY (sak_i_dokument_id, beskrivelse)
);

-- Grants --------------------------------------------------------------------------------------
GRANT SELECT ON ALL TABLES IN SCHEMA qiv_felles TO PUBLIC;
GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA qiv_felles TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_support.felles__person, qiv_support.felles__mediagruppe_enhet TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA foto_solgran, nh, topark TO "QIV_BRUKER";
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA qiv_felles, foto_solgran, nh, topark TO "QIV_BRUKER";
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA foto_solgran TO "QIV_BRUKER";

-- Single-object operations (called once per object id, without commit).
CREATE OR REPLACE PROCEDURE foto_solgran.marker_korrekturlest(i_fotoark_id text)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE foto_solgran.fotoark
     SET korr1_lest = '1', korr1_dato = localtimestamp(0),
         korr1_av = (SELECT bruker_id FROM foto_solgran.bruker WHERE oracle_id = qiv_support.uid())
   WHERE fotoark_id = i_fotoark_id::integer;
  IF NOT FOUND THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Fant ikke fotokort med ID=' || i_fotoark_id);
  END IF;
END $$;
CREATE OR REPLACE PROCEDURE nh.lukk_systemsak(i_saksnr text)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE nh.systemsak SET status = 'Løst', losningsdato = localtimestamp(0), statusdato = localtimestamp(0)
   WHERE saksnr = i_saksnr::integer;
  IF NOT FOUND THEN
    PERFORM qiv_support.raise_application_error(-20001, 'Fant ikke systemsak med saksnr ' || i_saksnr);
  END IF;
END $$;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA foto_solgran, nh TO "QIV_BRUKER";
