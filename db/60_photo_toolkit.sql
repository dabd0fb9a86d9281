-- The photo card's toolkit: the photo schema's own package (removing a card, the card's HTML
-- report), the metadata-methods and web-read packages, the copy set-ups of cards, and the
-- sequence the place picker draws new places from.

-- Copy set-ups ---------------------------------------------------------------------------------
-- A type names the tables whose fields may be carried from one card to the next; a set-up is a
-- named choice among them, kept as XML.
CREATE TABLE IF NOT EXISTS qiv_metadata.kopi_oppsett__type (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  type_id integer PRIMARY KEY,
  navn varchar(100) NOT NULL,
  beskrivelse varchar(400),
  default_oppsett_id integer,
  vis_utflatet varchar(1) NOT NULL DEFAULT '0'
);
CREATE TABLE IF NOT EXISTS qiv_metadata.kopi_oppsett__tabell_for_type (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  type_id integer NOT NULL REFERENCES qiv_metadata.kopi_oppsett__type ON DELETE CASCADE,
  tabell_id integer NOT NULL,
  PRIMARY KEY (type_id, tabell_id)
);
CREATE TABLE IF NOT EXISTS qiv_metadata.kopi_oppsett__oppsett (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  kopi_oppsett_id integer PRIMARY KEY,
  type_id integer NOT NULL REFERENCES qiv_metadata.kopi_oppsett__type ON DELETE CASCADE,
  navn varchar(100),
  beskrivelse varchar(400),
  kopi_oppsett_innhold text
);
CREATE SEQUENCE IF NOT EXISTS qiv_metadata.kopi_oppsett__oppsett_seq START 100;
-- Named without schema by the client (public synonyms in Oracle).
CREATE OR REPLACE VIEW qiv_support.kopi_oppsett__type AS SELECT * FROM qiv_metadata.kopi_oppsett__type;
CREATE OR REPLACE VIEW qiv_support.kopi_oppsett__tabell_for_type AS SELECT * FROM qiv_metadata.kopi_oppsett__tabell_for_type;
CREATE OR REPLACE VIEW qiv_support.kopi_oppsett__oppsett AS SELECT * FROM qiv_metadata.kopi_oppsett__oppsett;
GRANT SELECT ON qiv_metadata.kopi_oppsett__type, qiv_metadata.kopi_oppsett__tabell_for_type,
  qiv_support.kopi_oppsett__type, qiv_support.kopi_oppsett__tabell_for_type TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_metadata.kopi_oppsett__oppsett, qiv_support.kopi_oppsett__oppsett
  TO "QIV_BRUKER";
GRANT USAGE, SELECT ON SEQUENCE qiv_metadata.kopi_oppsett__oppsett_seq TO "QIV_BRUKER";
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_metadata.kopi_oppsett__type, qiv_metadata.kopi_oppsett__tabell_for_type
  TO "QIV_ADMIN";

-- The demo's types: the photo card with its places, groups and objects, once under the tables and
-- once as one flat list.
DELETE FROM qiv_metadata.kopi_oppsett__type WHERE type_id IN (1, 2);
INSERT INTO qiv_metadata.kopi_oppsett__type (type_id, navn, beskrivelse, default_oppsett_id, vis_utflatet) VALUES
  (1, 'Fotokort', 'Felter og koblinger som kan kopieres fra forrige fotokort', 1, '0'),
  (2, 'Fotokort (flat liste)', 'Som Fotokort, men alle felter i én liste', NULL, '1');
INSERT INTO qiv_metadata.kopi_oppsett__tabell_for_type (type_id, tabell_id)
  SELECT t, tab FROM (VALUES (1), (2)) a(t) CROSS JOIN (VALUES (101), (106), (107), (105)) b(tab);
INSERT INTO qiv_metadata.kopi_oppsett__oppsett (kopi_oppsett_id, type_id, navn, beskrivelse, kopi_oppsett_innhold) VALUES
  (1, 1, 'Samme film', 'Film, fotograf og datering som forrige kort',
   E'<oppsett>\r\n   <tabell navn="FOTOARK" skjema="FOTO_SOLGRAN">\r\n      <felt navn="FILMNR"/>\r\n      <felt navn="DATERING_DATO"/>\r\n      <felt navn="DATERING"/>\r\n      <felt navn="FOTOGRAF_ID"/>\r\n   </tabell>\r\n</oppsett>\r\n'),
  (2, 1, 'Samme sted', 'Stedene og folkegruppene fra forrige kort',
   E'<oppsett>\r\n   <tabell navn="FOTOARK_STED" skjema="FOTO_SOLGRAN">\r\n      <felt navn="STED_ID"/>\r\n   </tabell>\r\n   <tabell navn="FOTOARK_FOLKEGRUPPE" skjema="FOTO_SOLGRAN">\r\n      <felt navn="FOLKEGRUPPE_ID"/>\r\n   </tabell>\r\n</oppsett>\r\n');
-- The link columns that a set-up may carry along.
UPDATE qiv_metadata.skjema__felt SET inkluder_i_kopiering = '1'
 WHERE (tabell_id = 106 AND navn = 'STED_ID') OR (tabell_id = 107 AND navn = 'FOLKEGRUPPE_ID')
    OR (tabell_id = 105 AND navn = 'GJENSTAND_ID');

-- QIV_METADATA.METODER_LES: questions about the metadata tables -----------------------------------
CREATE SCHEMA IF NOT EXISTS metoder_les;
GRANT USAGE ON SCHEMA metoder_les TO PUBLIC;
CREATE OR REPLACE FUNCTION metoder_les.get_kopi_oppsett_type_for_tab(i_tabell_id numeric) RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
DECLARE
  r numeric;
BEGIN
  SELECT min(type_id) INTO r FROM qiv_metadata.kopi_oppsett__tabell_for_type WHERE tabell_id = i_tabell_id;
  IF r IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20401, 'Tabellen ' || i_tabell_id || ' har ingen kopieringsoppsettstype');
  END IF;
  RETURN r;
END $$;
CREATE OR REPLACE FUNCTION metoder_les.get_kopi_oppsett_type_navn(i_type_id numeric) RETURNS varchar
LANGUAGE sql STABLE AS $$
  SELECT navn FROM qiv_metadata.kopi_oppsett__type WHERE type_id = i_type_id
$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA metoder_les TO PUBLIC;

-- QIV_FELLES.WEB_LES: web addresses of published objects ------------------------------------------
CREATE SCHEMA IF NOT EXISTS web_les;
GRANT USAGE ON SCHEMA web_les TO PUBLIC;
-- The address of a photo card that may be published; null for anything else.
CREATE OR REPLACE FUNCTION web_les.urlforobjekt(i_tabell_id numeric, i_objekt_id numeric) RETURNS varchar
LANGUAGE sql STABLE AS $$
  SELECT 'https://foto.solgran-museum.no/fotokort/' || f.fotoark_id
    FROM foto_solgran.fotoark f
   WHERE i_tabell_id = 101 AND f.fotoark_id = i_objekt_id AND f.kan_webpubliseres = '1'
$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA web_les TO PUBLIC;

-- FOTO_SOLGRAN_PAKKE: the photo schema's own package (foto_solgran.get_photo_package_name) -------
CREATE SCHEMA IF NOT EXISTS foto_solgran_pakke;
GRANT USAGE ON SCHEMA foto_solgran_pakke TO "QIV_BRUKER";

-- Removes a photo card with its links, its values and the main-card references to it; the caller
-- commits.
CREATE OR REPLACE PROCEDURE foto_solgran_pakke.fjern_arkivkort(v_fotoark_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM foto_solgran.fotoark WHERE fotoark_id = v_fotoark_id) THEN
    PERFORM qiv_support.raise_application_error(-20410, 'Fant ikke fotokort ' || v_fotoark_id);
  END IF;
  UPDATE foto_solgran.fotoark SET hovedkort_id = NULL WHERE hovedkort_id = v_fotoark_id;
  DELETE FROM foto_solgran.fotoark WHERE fotoark_id = v_fotoark_id;
END $$;

CREATE OR REPLACE FUNCTION foto_solgran_pakke.html(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(replace(replace(coalesce(t, ''), '&', '&amp;'), '<', '&lt;'), '>', '&gt;')
$$;

-- The card's report: its description, dating, photographer, places, people groups and objects.
CREATE OR REPLACE PROCEDURE foto_solgran_pakke.fotoark_rapp_html(v_fotoark_id numeric, INOUT v_fotoark_html text)
LANGUAGE plpgsql AS $$
DECLARE
  f record;
  rad text;
  steder text;
  grupper text;
  gjenstander text;
BEGIN
  SELECT a.*, p.navn AS fotograf INTO f
    FROM foto_solgran.fotoark a LEFT JOIN qiv_felles.person p ON p.person_id = a.fotograf_id
   WHERE a.fotoark_id = v_fotoark_id;
  IF NOT FOUND THEN
    PERFORM qiv_support.raise_application_error(-20410, 'Fant ikke fotokort ' || v_fotoark_id);
  END IF;
  SELECT string_agg('<li>' || foto_solgran_pakke.html(concat_ws(', ', s.lokalitet, s.gaardsnavn, s.kommune, s.fylke, s.nasjon)) || '</li>',
                    '' ORDER BY s.sted_id)
    INTO steder FROM foto_solgran.fotoark_sted fs JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id
   WHERE fs.fotoark_id = v_fotoark_id;
  SELECT string_agg('<li>' || foto_solgran_pakke.html(g.navn) || '</li>', '' ORDER BY g.navn)
    INTO grupper FROM foto_solgran.fotoark_folkegruppe fg JOIN qiv_felles.folkegruppe g ON g.folkegruppe_id = fg.folkegruppe_id
   WHERE fg.fotoark_id = v_fotoark_id;
  SELECT string_agg('<li>' || foto_solgran_pakke.html(concat_ws(' ', g.museumsnr, g.unr, g.gjenstand)) || '</li>', '' ORDER BY g.museumsnr)
    INTO gjenstander FROM foto_solgran.gjenstand_paa_foto gp JOIN foto_solgran.gjenstand g ON g.gjenstand_id = gp.gjenstand_id
   WHERE gp.fotoark_id = v_fotoark_id;
  rad := '<tr><th>%s</th><td>%s</td></tr>';
  v_fotoark_html :=
    '<html><head><meta charset="utf-8"><title>Fotokort ' || f.fotoark_id || '</title></head><body>'
    || '<h1>' || foto_solgran_pakke.html(coalesce(f.tittel, 'Fotokort ' || f.fotoark_id)) || '</h1><table>'
    || format(rad, 'Fotokort', f.fotoark_id)
    || format(rad, 'Filmnr', foto_solgran_pakke.html(f.filmnr))
    || format(rad, 'Datering', foto_solgran_pakke.html(coalesce(f.datering, to_char(f.datering_dato, 'DD.MM.YYYY'))))
    || format(rad, 'Fotograf', foto_solgran_pakke.html(f.fotograf))
    || format(rad, 'Motiv', foto_solgran_pakke.html(f.motivbeskrivelse))
    || format(rad, 'Emneord', foto_solgran_pakke.html(f.emneord))
    || '</table>'
    || '<h2>Steder</h2><ul>' || coalesce(steder, '') || '</ul>'
    || '<h2>Folkegrupper</h2><ul>' || coalesce(grupper, '') || '</ul>'
    || '<h2>Gjenstander</h2><ul>' || coalesce(gjenstander, '') || '</ul>'
    || '</body></html>';
END $$;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA foto_solgran_pakke TO "QIV_BRUKER";
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA foto_solgran_pakke TO "QIV_BRUKER";

-- The place picker's new places (the register's own sequence serves the metadata's forms).
CREATE SEQUENCE IF NOT EXISTS foto_solgran.sted_id_seq START 50000;
GRANT USAGE, SELECT ON SEQUENCE foto_solgran.sted_id_seq TO "QIV_BRUKER";
