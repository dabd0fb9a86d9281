-- Operations, tree-view node type pictures and reports: the database side.
--  * object and collection types the report implementations are run with (qiv_writer_t,
--    objekt_id_liste_t), the stylesheet transform (package QIV_METADATA.QIV_RAPPORT = schema
--    qiv_rapport, XSLT with the xml2 extension; the stylesheets live in rapport__stylesheet.innhold),
--  * the demo reports (photo-card sheet and photo list over FOTOARK) and their stylesheets,
--  * the pictures the demo node types name.

CREATE EXTENSION IF NOT EXISTS xml2 SCHEMA qiv_support;

-- The writer a report implementation writes its text into, and the ids it runs over.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_metadata' AND t.typname = 'qiv_writer_t') THEN
    CREATE TYPE qiv_metadata.qiv_writer_t AS (resultatbuffer text);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                  WHERE n.nspname = 'qiv_metadata' AND t.typname = 'objekt_id_liste_t') THEN
    CREATE DOMAIN qiv_metadata.objekt_id_liste_t AS text[];
  END IF;
END $$;
GRANT USAGE ON TYPE qiv_metadata.qiv_writer_t, qiv_metadata.objekt_id_liste_t TO PUBLIC;

-- Appends text to a writer (what the report implementations call).
CREATE SCHEMA IF NOT EXISTS qiv_writer;
GRANT USAGE ON SCHEMA qiv_writer TO PUBLIC;
CREATE OR REPLACE PROCEDURE qiv_writer.skriv(INOUT io_writer qiv_metadata.qiv_writer_t, i_tekst text)
LANGUAGE plpgsql AS $$
BEGIN
  io_writer.resultatbuffer := coalesce(io_writer.resultatbuffer, '') || coalesce(i_tekst, '');
END $$;

-- The stylesheet transform. The address names a row of rapport__stylesheet (its url); the
-- stylesheet text is that row's innhold.
CREATE SCHEMA IF NOT EXISTS qiv_rapport;
GRANT USAGE ON SCHEMA qiv_rapport TO PUBLIC;
CREATE OR REPLACE PROCEDURE qiv_rapport.apply_stylesheet1(i_xml text, i_stylesheeturl text, INOUT o_result text)
LANGUAGE plpgsql AS $$
DECLARE
  v_stylesheet text;
BEGIN
  SELECT s.innhold INTO v_stylesheet FROM qiv_metadata.rapport__stylesheet s
   WHERE s.url = i_stylesheeturl AND s.innhold IS NOT NULL;
  IF v_stylesheet IS NULL THEN
    PERFORM qiv_support.raise_application_error(-20401, 'Fant ikke stylesheet med adressen ' || coalesce(i_stylesheeturl, '(tom)'));
  END IF;
  IF i_xml IS NULL OR i_xml = '' THEN
    PERFORM qiv_support.raise_application_error(-20402, 'Rapporten ga ikke noe resultat å transformere');
  END IF;
  o_result := qiv_support.xslt_process(i_xml, v_stylesheet);
END $$;

-- Demo reports over the photo cards (package FOTO_SOLGRAN_PAKKE, see get_photo_package_name).
CREATE SCHEMA IF NOT EXISTS foto_solgran_pakke;
GRANT USAGE ON SCHEMA foto_solgran_pakke TO "QIV_BRUKER";

-- The cards of the list, in the list's order (an id listed twice gives the card twice).
CREATE OR REPLACE FUNCTION foto_solgran_pakke.kort_xml(i_ider text[]) RETURNS xml
LANGUAGE sql STABLE AS $$
  SELECT xmlagg(xmlelement(name kort, xmlattributes(f.fotoark_id AS id),
           xmlelement(name tittel, f.tittel),
           xmlelement(name datering, coalesce(f.datering, to_char(f.datering_dato, 'DD.MM.YYYY'))),
           xmlelement(name fotograf, p.navn),
           xmlelement(name filnavn, f.filnavn),
           xmlelement(name motiv, f.motivbeskrivelse),
           xmlelement(name emneord, f.emneord),
           xmlelement(name steder, (SELECT string_agg(coalesce(s.gaardsnavn, s.lokalitet, s.adresse), ', ' ORDER BY s.sted_id)
                                      FROM foto_solgran.fotoark_sted fs JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id
                                     WHERE fs.fotoark_id = f.fotoark_id)))
           ORDER BY l.nr)
    FROM unnest(i_ider) WITH ORDINALITY AS l(id, nr)
    JOIN foto_solgran.fotoark f ON f.fotoark_id::text = trim(l.id)
    LEFT JOIN qiv_felles.person p ON p.person_id = f.fotograf_id
$$;

CREATE OR REPLACE PROCEDURE foto_solgran_pakke.fotokort_rapport(i_ider qiv_metadata.objekt_id_liste_t,
                                                                 INOUT io_writer qiv_metadata.qiv_writer_t)
LANGUAGE plpgsql AS $$
DECLARE
  v_tekst text;
BEGIN
  v_tekst := xmlelement(name fotokortrapport, xmlattributes(cardinality(i_ider) AS antall),
                        foto_solgran_pakke.kort_xml(i_ider))::text;
  CALL qiv_writer.skriv(io_writer, v_tekst);
END $$;

CREATE OR REPLACE PROCEDURE foto_solgran_pakke.fotoliste_rapport(i_ider qiv_metadata.objekt_id_liste_t,
                                                                  i_tabell_id integer,
                                                                  INOUT io_writer qiv_metadata.qiv_writer_t)
LANGUAGE plpgsql AS $$
DECLARE
  v_objekttype text;
  v_tekst text;
BEGIN
  SELECT coalesce(t.display_navn, t.navn) INTO v_objekttype FROM qiv_metadata.skjema__tabell t
   WHERE t.tabell_id = i_tabell_id;
  v_tekst := xmlelement(name fotoliste, xmlattributes(cardinality(i_ider) AS antall, v_objekttype AS objekttype),
                        foto_solgran_pakke.kort_xml(i_ider))::text;
  CALL qiv_writer.skriv(io_writer, v_tekst);
END $$;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA foto_solgran_pakke, qiv_rapport, qiv_writer TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA foto_solgran_pakke TO PUBLIC;

-- Stylesheets.
UPDATE qiv_metadata.rapport__stylesheet SET innhold = $xsl$<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/fotokortrapport">
    <html>
      <head><title>Fotokort</title></head>
      <body>
        <xsl:for-each select="kort">
          <div>
            <!-- Each card from the second on starts a page with its heading: the heading stays
                 with its table. -->
            <h2>
              <xsl:if test="position() != 1">
                <xsl:attribute name="style">page-break-before: always</xsl:attribute>
              </xsl:if>
              <xsl:text>Fotokort </xsl:text><xsl:value-of select="@id"/>
            </h2>
            <table border="1" cellpadding="4" cellspacing="0" width="100%">
              <tr><th align="left" width="25%">Tittel</th><td><xsl:value-of select="tittel"/></td></tr>
              <tr><th align="left">Datering</th><td><xsl:value-of select="datering"/></td></tr>
              <tr><th align="left">Fotograf</th><td><xsl:value-of select="fotograf"/></td></tr>
              <tr><th align="left">Sted</th><td><xsl:value-of select="steder"/></td></tr>
              <tr><th align="left">Motiv</th><td><xsl:value-of select="motiv"/></td></tr>
              <tr><th align="left">Emneord</th><td><xsl:value-of select="emneord"/></td></tr>
              <tr><th align="left">Filnavn</th><td><xsl:value-of select="filnavn"/></td></tr>
            </table>
          </div>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
$xsl$ WHERE navn = 'FOTOKORT_STANDARD';

UPDATE qiv_metadata.rapport__stylesheet SET innhold = $xsl$<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/fotoliste">
    <html>
      <head><title>Fotoliste</title></head>
      <body>
        <h2><xsl:value-of select="@objekttype"/>: <xsl:value-of select="@antall"/> objekter</h2>
        <table border="1" cellpadding="3" cellspacing="0" width="100%">
          <tr><th>ID</th><th>Tittel</th><th>Datering</th><th>Fotograf</th><th>Sted</th></tr>
          <xsl:for-each select="kort">
            <tr>
              <td><xsl:value-of select="@id"/></td>
              <td><xsl:value-of select="tittel"/></td>
              <td><xsl:value-of select="datering"/></td>
              <td><xsl:value-of select="fotograf"/></td>
              <td><xsl:value-of select="steder"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
$xsl$ WHERE navn = 'FOTOKORT_LISTE';

-- Pictures of the demo node types (16x16 Windows bitmaps: a coloured square on a white,
-- transparent, border). Kept when the images are already there.
CREATE OR REPLACE FUNCTION pg_temp.bmp16(i_bgr text) RETURNS bytea LANGUAGE sql AS $$
  SELECT decode('424d360300000000000036000000280000001000000010000000010018000000000000030000130b0000130b00000000000000000000'
                || repeat('ffffff', 16)
                || repeat('ffffff' || repeat(i_bgr, 14) || 'ffffff', 14)
                || repeat('ffffff', 16), 'hex')
$$;
INSERT INTO qiv_metadata.qiv__image (name, format, image)
SELECT v.name, '16x16',
       ROW(ROW(pg_temp.bmp16(v.bgr), 'LOCAL', NULL, NULL, localtimestamp(0), 1)::qiv_support.ordsource,
           16, 16, 822, 'BMPF', '24BITRGB', 'NONE', 'image/bmp')::qiv_support.ordimage
  FROM (VALUES ('Tre:Fylke', '2060c0'), ('Tre:Kommune', '40a040'), ('Tre:Mappe', '30b0e0'),
               ('Tre:Sted', '3080c0'), ('Tre:Fotokort', 'c08040')) AS v(name, bgr)
ON CONFLICT (name, format) DO NOTHING;
