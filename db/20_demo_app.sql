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
-- The period's name is its first column: the photo card lists the first column of
-- "select * from qiv_felles.periode" and stores what is chosen as the card's period.
CREATE TABLE IF NOT EXISTS qiv_felles.periode (
  navn varchar(100) NOT NULL,
  periode_id integer PRIMARY KEY,
  rekkefolge integer,
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE
);
CREATE TABLE IF NOT EXISTS qiv_felles.personrolle (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  personrolle_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  er_prosess_relatert varchar(1) NOT NULL DEFAULT '0',
  sortering integer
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
-- A recording: how and when a picture was taken, scanned or made.
CREATE TABLE IF NOT EXISTS qiv_felles.opptak (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  opptaks_id integer PRIMARY KEY,
  opptaksdato timestamp(0),
  opptaksenhet varchar(200),
  enhetsinnstillinger varchar(400),
  programvare varchar(400),
  rec_process integer
);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.opptak_seq START 100000;

-- A media object: one version of a media group unit (an analog photograph, its digital copy, a
-- digital photograph, a document), made by one recording.
CREATE TABLE IF NOT EXISTS qiv_felles.media_objekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  media_objekt_id integer PRIMARY KEY,
  mediagruppe_enhets_id integer NOT NULL REFERENCES qiv_felles.mediagruppe_enhet ON DELETE CASCADE,
  opptaks_id integer REFERENCES qiv_felles.opptak,
  mediatype varchar(30) NOT NULL,
  kilde_media_objekt_id integer REFERENCES qiv_felles.media_objekt,
  er_digital_master varchar(1) NOT NULL DEFAULT '0',
  klausul varchar(400),
  tilstand varchar(400),
  id_i_samling varchar(100),
  samlings_id varchar(200),
  magasinplass_id varchar(100),
  format varchar(100),
  orig_kilde varchar(400),
  produktnr varchar(100),
  tittel varchar(400)
);
CREATE INDEX IF NOT EXISTS media_objekt_mg_i ON qiv_felles.media_objekt (mediagruppe_enhets_id);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.media_objekt_seq START 100000;

-- The analog photograph a media object of type Analog_Foto stands for (same id).
CREATE TABLE IF NOT EXISTS qiv_felles.analog_foto (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  analog_foto_id integer PRIMARY KEY REFERENCES qiv_felles.media_objekt ON DELETE CASCADE,
  filmtype varchar(200),
  er_farge varchar(1),
  er_positiv varchar(1),
  er_reflekskopi varchar(1),
  basemateriale varchar(100),
  format varchar(100),
  bildeform varchar(100),
  lab_opplysninger varchar(400)
);

-- The files of a media group unit. format_id_annen_type tells where the bytes are: 0 a picture
-- in BILDE_BFILE, 1 another type (a raw file) in ANNEN_TYPE, 2 a document in DOKUMENT; each a
-- BFILE naming a stored file. kilde_mediafil_id: the raw (source) file a developed file was made from.
CREATE TABLE IF NOT EXISTS qiv_felles.media_fil (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  mediafil_id integer PRIMARY KEY,
  mediagruppe_enhets_id integer REFERENCES qiv_felles.mediagruppe_enhet,
  filnavn varchar(400),
  format_id_annen_type integer NOT NULL DEFAULT 0,
  bilde qiv_support.ordimage,
  bilde_bfile qiv_support.bfile,
  icon_representation_bfile qiv_support.bfile,
  annen_type qiv_support.bfile,
  dokument qiv_support.bfile,
  fil_storrelse integer,
  sidenr integer,
  media_objekt_id integer REFERENCES qiv_felles.media_objekt ON DELETE SET NULL,
  kilde_mediafil_id integer REFERENCES qiv_felles.media_fil ON DELETE SET NULL,
  opprinnelig_filnavn varchar(400),
  innholdstype varchar(100),
  innholdslengde bigint,
  filformat varchar(30),
  bredde integer,
  hoyde integer,
  prosess_string text,
  registrert_av varchar(128) DEFAULT session_user,
  registrert_dato timestamp(0) DEFAULT localtimestamp(0)
);
-- A stored file is registered on one media file only.
CREATE UNIQUE INDEX IF NOT EXISTS media_fil_lagret_fil_u ON qiv_felles.media_fil
  ((coalesce(bilde_bfile, annen_type, dokument)));
CREATE INDEX IF NOT EXISTS media_fil_mg_i ON qiv_felles.media_fil (mediagruppe_enhets_id);
CREATE SEQUENCE IF NOT EXISTS qiv_felles.media_fil_seq START 100000;
-- Which object (table id, row id) a media group describes.
CREATE TABLE IF NOT EXISTS qiv_felles.mediagruppe_eksterntobjekt (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  mediagruppe_enhets_id integer NOT NULL REFERENCES qiv_felles.mediagruppe_enhet ON DELETE CASCADE,
  tabell_id_beskrivelse integer NOT NULL,
  rad_id_beskrivelse integer NOT NULL,
  relasjon_id integer,
  PRIMARY KEY (mediagruppe_enhets_id, tabell_id_beskrivelse, rad_id_beskrivelse)
);
CREATE OR REPLACE VIEW qiv_felles.v_mediagruppe_eksterntobjekt AS
  SELECT * FROM qiv_felles.mediagruppe_eksterntobjekt;
CREATE INDEX IF NOT EXISTS mediagruppe_eksterntobjekt_obj_i
  ON qiv_felles.mediagruppe_eksterntobjekt (tabell_id_beskrivelse, rad_id_beskrivelse);
-- Persons of a media group unit in their roles (photographer, scanned by ...).
CREATE TABLE IF NOT EXISTS qiv_felles.mediagruppe_person (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  mediagruppe_enhets_id integer NOT NULL REFERENCES qiv_felles.mediagruppe_enhet ON DELETE CASCADE,
  person_id integer NOT NULL REFERENCES qiv_felles.person,
  personrolle_id integer REFERENCES qiv_felles.personrolle,
  dato timestamp(0),
  periode varchar(100),
  kommentar varchar(400),
  sortering integer
);
CREATE INDEX IF NOT EXISTS mediagruppe_person_mg_i ON qiv_felles.mediagruppe_person (mediagruppe_enhets_id);

-- Views the media frames read.
CREATE OR REPLACE VIEW qiv_felles.v_upd_mediagruppe_eksterntobj AS
  SELECT e.rowid, e.rowid AS rowid_pk, g.mediagruppe_enhets_id, g.mediagruppe_uuid, g.frimerkebilde_bfile,
         e.relasjon_id AS relasjons_type, g.filmnr_negativnr, g.tittel,
         coalesce(g.tittel, g.filmnr_negativnr, 'Mediagruppe ' || g.mediagruppe_enhets_id) AS beregnet_tittel,
         (SELECT min(f.sidenr) FROM qiv_felles.media_fil f WHERE f.mediagruppe_enhets_id = g.mediagruppe_enhets_id) AS sidenr,
         e.tabell_id_beskrivelse, e.rad_id_beskrivelse
    FROM qiv_felles.mediagruppe_eksterntobjekt e
    JOIN qiv_felles.mediagruppe_enhet g ON g.mediagruppe_enhets_id = e.mediagruppe_enhets_id;

-- The list edits the title, the film number and the relation.
CREATE OR REPLACE FUNCTION qiv_felles.v_upd_mediagruppe_eksterntobj_skriv() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    UPDATE qiv_felles.mediagruppe_enhet SET tittel = NEW.tittel, filmnr_negativnr = NEW.filmnr_negativnr
     WHERE mediagruppe_enhets_id = OLD.mediagruppe_enhets_id;
    UPDATE qiv_felles.mediagruppe_eksterntobjekt SET relasjon_id = NEW.relasjons_type WHERE rowid = OLD.rowid_pk;
    RETURN NEW;
  END IF;
  PERFORM qiv_support.raise_application_error(-20620,
    'Mediagrupper legges til og fjernes med knappene for foto, ikke i listen.');
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS v_upd_mediagruppe_eksterntobj_skriv ON qiv_felles.v_upd_mediagruppe_eksterntobj;
CREATE TRIGGER v_upd_mediagruppe_eksterntobj_skriv INSTEAD OF INSERT OR UPDATE OR DELETE
  ON qiv_felles.v_upd_mediagruppe_eksterntobj FOR EACH ROW EXECUTE FUNCTION qiv_felles.v_upd_mediagruppe_eksterntobj_skriv();

CREATE OR REPLACE VIEW qiv_felles.v_opptak_media_objekt_fil AS
  SELECT f.rowid, f.mediafil_id, f.mediagruppe_enhets_id, o.media_objekt_id, o.opptaks_id, p.opptaksdato,
         p.opptaksenhet, o.mediatype, f.hoyde, f.bredde, f.filformat, f.innholdstype, f.innholdslengde,
         f.format_id_annen_type, f.opprinnelig_filnavn, f.kilde_mediafil_id
    FROM qiv_felles.media_fil f
    LEFT JOIN qiv_felles.media_objekt o ON o.media_objekt_id = f.media_objekt_id
    LEFT JOIN qiv_felles.opptak p ON p.opptaks_id = o.opptaks_id;
-- The same in operations mode, with where each file is stored and who registered it.
CREATE OR REPLACE VIEW qiv_felles.v_opptak_media_fil_drift AS
  SELECT v.*, coalesce(f.bilde_bfile, f.annen_type, f.dokument) AS lagret_fil, f.registrert_av, f.registrert_dato,
         f.prosess_string
    FROM qiv_felles.v_opptak_media_objekt_fil v JOIN qiv_felles.media_fil f ON f.mediafil_id = v.mediafil_id;


-- Names used without schema in the photo schemas (synonyms in Oracle).
CREATE OR REPLACE VIEW qiv_support.felles__person AS SELECT * FROM qiv_felles.person;
CREATE OR REPLACE VIEW qiv_support.felles__mediagruppe_enhet AS SELECT * FROM qiv_felles.mediagruppe_enhet;
CREATE OR REPLACE VIEW qiv_support.felles__media_objekt AS SELECT * FROM qiv_felles.media_objekt;
CREATE OR REPLACE VIEW qiv_support.felles__opptak AS SELECT * FROM qiv_felles.opptak;
CREATE OR REPLACE VIEW qiv_support.felles__media_fil AS SELECT * FROM qiv_felles.media_fil;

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
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_support.felles__person, qiv_support.felles__mediagruppe_enhet,
  qiv_support.felles__media_objekt, qiv_support.felles__opptak TO "QIV_BRUKER";
GRANT SELECT ON qiv_support.felles__media_fil TO PUBLIC;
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
