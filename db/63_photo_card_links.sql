-- The photo card's links: what the object list of the card asks of the metadata-methods and
-- web-read packages, the sequence new objects take their ids from, and demo objects that stand
-- for objects of another database.

-- QIV_METADATA.METODER_LES.TRY_GLOBAL_TABLE_DISPLAY_NAME: the display name of a table of the
-- metadata, null for an id it does not know.
CREATE OR REPLACE FUNCTION metoder_les.try_global_table_display_name(i_tabell_id numeric) RETURNS varchar
LANGUAGE sql STABLE AS $$
  SELECT coalesce(t.display_navn, t.navn) FROM qiv_metadata.skjema__tabell t WHERE t.tabell_id = i_tabell_id
$$;
GRANT EXECUTE ON FUNCTION metoder_les.try_global_table_display_name(numeric) TO PUBLIC;

-- QIV_FELLES.WEB_LES.EROBJEKTPAAWEB_N: 1 when the object has a web address, else 0.
CREATE OR REPLACE FUNCTION web_les.erobjektpaaweb_n(i_tabell_id numeric, i_objekt_id numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN web_les.urlforobjekt(i_tabell_id, i_objekt_id) IS NULL THEN 0 ELSE 1 END::numeric
$$;
GRANT EXECUTE ON FUNCTION web_les.erobjektpaaweb_n(numeric, numeric) TO PUBLIC;

-- New objects made from the photo card ("Ny Gjenstand"), clear of the ids the object table's own
-- sequence hands out.
CREATE SEQUENCE IF NOT EXISTS foto_solgran.gjenstand_id_seq START 500000;
GRANT USAGE, SELECT ON SEQUENCE foto_solgran.gjenstand_id_seq TO "QIV_BRUKER";

-- Demo objects that point elsewhere: the first two at photo cards published on the web, the
-- third at one that is not.
UPDATE foto_solgran.gjenstand g
   SET ekstern_gjenstand_tabell_id = 101, ekstern_gjenstand_id = f.fotoark_id
  FROM (SELECT fotoark_id, row_number() OVER (ORDER BY fotoark_id) AS n
          FROM foto_solgran.fotoark WHERE kan_webpubliseres = '1') f
 WHERE g.gjenstand_id IN (1, 2) AND f.n = g.gjenstand_id;
UPDATE foto_solgran.gjenstand
   SET ekstern_gjenstand_tabell_id = 101,
       ekstern_gjenstand_id = (SELECT min(fotoark_id) FROM foto_solgran.fotoark WHERE kan_webpubliseres = '0')
 WHERE gjenstand_id = 3;
