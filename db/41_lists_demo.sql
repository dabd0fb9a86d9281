-- Demo rows of the saved lists: users and groups, a home directory per demo user, shared group
-- directories, the standard navigator with shortcuts to the main search forms, pick lists of
-- photo cards, objects and archive documents (real ids of the demo rows), a stored query, an SQL
-- list and the demo reports placed in a directory. Re-running replaces the rows.

TRUNCATE lister.listedata, lister.liste, lister.rapport, lister.katalog, lister.brukar_gruppe, lister.grupper,
  lister.brukarar;
DELETE FROM pk_register.register WHERE egenskap = 'qivexplorerdbnavigatorprevgroups';

INSERT INTO lister.grupper (gruppe_id, gruppe) VALUES
  (1, 'Alle tilsette'), (2, 'Fotoarkivet'), (3, 'Naturhistorie'), (4, 'Topografisk arkiv'), (5, 'Administrasjon');

-- A directory (group and mode null: the parent's).
CREATE FUNCTION pg_temp.katalog(p_forelder integer, p_namn text, p_usr text, p_gruppe integer DEFAULT NULL,
                                p_modus integer DEFAULT NULL, p_type text DEFAULT NULL) RETURNS integer
LANGUAGE sql AS $$
  INSERT INTO lister.katalog (forelder_id, namn, usr, gruppe_id, modus, katalogtype)
  SELECT p_forelder, p_namn, p_usr, coalesce(p_gruppe, f.gruppe_id), coalesce(p_modus, f.modus, 0), p_type
    FROM (SELECT NULL) x LEFT JOIN lister.katalog f ON f.katalog_id = p_forelder
  RETURNING katalog_id
$$;

-- A list in a directory (group and mode null: the directory's), with its members when it is a pick
-- list of one table.
CREATE FUNCTION pg_temp.liste(p_katalog integer, p_namn text, p_usr text, p_tabell integer, p_ider integer[],
                              p_kommentar text DEFAULT NULL, p_sporring text DEFAULT NULL,
                              p_gruppe integer DEFAULT NULL, p_modus integer DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_id integer;
BEGIN
  INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar)
  SELECT p_katalog, p_namn, p_usr, coalesce(p_gruppe, k.gruppe_id), coalesce(p_modus, k.modus), p_tabell, p_sporring,
         p_kommentar
    FROM lister.katalog k WHERE k.katalog_id = p_katalog
  RETURNING liste_id INTO v_id;
  INSERT INTO lister.listedata (liste_id, tabell_id, objekt_id)
  SELECT v_id, p_tabell, id FROM unnest(p_ider) id WHERE p_tabell IS NOT NULL ON CONFLICT DO NOTHING;
  RETURN v_id;
END $$;

CREATE FUNCTION pg_temp.snarveg(p_katalog integer, p_namn text, p_usr text, p_type text, p_tabell integer,
                                p_liste integer, p_til_katalog integer, p_gruppe integer DEFAULT NULL,
                                p_modus integer DEFAULT NULL) RETURNS integer
LANGUAGE sql AS $$
  INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, snarvegtype, snarveg_til_liste_id,
                            snarveg_til_katalog_id)
  SELECT p_katalog, p_namn, p_usr, coalesce(p_gruppe, k.gruppe_id), coalesce(p_modus, k.modus), p_tabell, p_type,
         p_liste, p_til_katalog
    FROM lister.katalog k WHERE k.katalog_id = p_katalog
  RETURNING liste_id
$$;

-- Photo cards whose title starts with a motive, and other selections of real ids.
CREATE FUNCTION pg_temp.foto(p_motiv text, p_antal integer) RETURNS integer[] LANGUAGE sql AS $$
  SELECT array(SELECT fotoark_id FROM foto_solgran.fotoark WHERE tittel LIKE p_motiv || '%' ORDER BY fotoark_id LIMIT p_antal)
$$;
CREATE FUNCTION pg_temp.foto_fra(p_kommune text, p_antal integer) RETURNS integer[] LANGUAGE sql AS $$
  SELECT array(SELECT DISTINCT fs.fotoark_id FROM foto_solgran.fotoark_sted fs
                 JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id
                WHERE s.kommune = p_kommune ORDER BY fs.fotoark_id LIMIT p_antal)
$$;

DO $$
DECLARE
  v_kolvane integer;
  v_admin integer;
  v_gjest integer;
  v_foto integer;
  v_best integer;
  v_nh integer;
  v_arkiv integer;
  v_felles integer;
  v_std integer;
  v_nav integer;
  v_sist integer;
  v_utst integer;
  v_reg integer;
  v_gjenst integer;
  v_nye integer;
  v_bryllup integer;
  v_korrektur integer;
  v_lom integer;
  v_stol integer;
BEGIN
  -- Users that may own lists: the demo logons and three of the museum's staff. The navigator is
  -- the user's, whichever application he opens, so each application has a demo user of its own
  -- whose groups bring only shortcuts that open there: KOLVANE the photo archive (1),
  -- KOLVANE_NH the natural-history collection (2), KOLVANE_ARKIV and the reader KOLVANE_LESER the
  -- archive (3).
  v_kolvane := lister.ny_brukar('KOLVANE', 'Kolvane bruker', ARRAY[2, 1]);
  PERFORM lister.ny_brukar('KOLVANE_NH', 'Kolvane naturhistorie', ARRAY[3, 1]);
  PERFORM lister.ny_brukar('KOLVANE_ARKIV', 'Kolvane arkivar', ARRAY[4, 1]);
  PERFORM lister.ny_brukar('KOLVANE_LESER', 'Kolvane arkivlesar', ARRAY[4, 1]);
  v_admin := lister.ny_brukar('KOLVANE_ADMIN', 'Kolvane administrator', ARRAY[5, 1, 2, 3, 4]);
  v_gjest := lister.ny_brukar('KOLVANE_NOROLE', 'Gjest uten roller', ARRAY[]::integer[]);
  PERFORM lister.ny_brukar('IHAUGEN', 'Ingrid Haugen', ARRAY[2, 1]);
  PERFORM lister.ny_brukar('PSOLBERG', 'Per Solberg', ARRAY[3, 1]);
  PERFORM lister.ny_brukar('ANYGAARD', 'Åse Nygård', ARRAY[4, 1]);

  -- Shared directories, kept in the administrator's home (which only he sees): each group's
  -- directory, one for everybody, and the standard navigator.
  v_foto := pg_temp.katalog(v_admin, 'Fotoarkivet', 'KOLVANE_ADMIN', 2, 2);
  v_nh := pg_temp.katalog(v_admin, 'Naturhistorie', 'KOLVANE_ADMIN', 3, 2);
  v_arkiv := pg_temp.katalog(v_admin, 'Topografisk arkiv', 'KOLVANE_ADMIN', 4, 2);
  v_felles := pg_temp.katalog(v_admin, 'Felles for alle', 'KOLVANE_ADMIN', 1, 4);
  v_std := pg_temp.katalog(v_admin, 'Standardnavigator', 'KOLVANE_ADMIN', 5, 3, 'STANDARDNAVIGATOR');

  -- Fotoarkivet
  v_lom := pg_temp.liste(v_foto, 'Bilete frå Lom', 'KOLVANE_ADMIN', 101, pg_temp.foto_fra('Lom', 40));
  PERFORM pg_temp.liste(v_foto, 'Bilete frå Røros', 'KOLVANE_ADMIN', 101, pg_temp.foto_fra('Røros', 40));
  PERFORM pg_temp.liste(v_foto, 'Bilete frå Vågå', 'IHAUGEN', 101, pg_temp.foto_fra('Vågå', 30));
  PERFORM pg_temp.liste(v_foto, 'Stavkyrkjer', 'IHAUGEN', 101,
    array(SELECT DISTINCT fs.fotoark_id FROM foto_solgran.fotoark_sted fs JOIN foto_solgran.sted s ON s.sted_id = fs.sted_id
           WHERE s.lokalitet LIKE '%stavkyrkje' ORDER BY 1 LIMIT 50), 'Til artikkel i årboka');
  PERFORM pg_temp.liste(v_foto, 'Negativ til skanning', 'IHAUGEN', 101,
    array(SELECT fotokort_id FROM foto_solgran.fotokort_verdi WHERE verditype_id = 1 ORDER BY 1 LIMIT 35),
    'Platene ligg i skap 4');
  PERFORM pg_temp.liste(v_foto, 'Dokumentkort: brev', 'KOLVANE_ADMIN', 112,
    array(SELECT dokumentkort_id FROM foto_solgran.dokumentkort ORDER BY 1 LIMIT 12));
  v_best := pg_temp.katalog(v_foto, 'Bestillingar', 'KOLVANE_ADMIN');
  PERFORM pg_temp.liste(v_best, 'Bestilling 2024-17: Gudbrandsdalsmusea', 'IHAUGEN', 101,
    pg_temp.foto_fra('Ringebu', 15) || pg_temp.foto_fra('Sel', 15), 'Høgoppløyselege filer, levert på minnepinne');
  PERFORM pg_temp.liste(v_best, 'Bestilling 2024-22: Lillehammer by', 'KOLVANE_ADMIN', 101, pg_temp.foto_fra('Lillehammer', 25));
  INSERT INTO lister.rapport (folder_id, item_name, skjema_navn, tabell_navn, usr, modus, gruppe_id) VALUES
    (v_foto, 'FOTOKORT', 'FOTO_SOLGRAN', 'FOTOARK', 'KOLVANE_ADMIN', 2, 2),
    (v_foto, 'FOTOLISTE', 'FOTO_SOLGRAN', 'FOTOARK', 'KOLVANE_ADMIN', 2, 2);

  -- Naturhistorie
  PERFORM pg_temp.liste(v_nh, 'Fuglar til utstillinga', 'PSOLBERG', 201,
    array(SELECT objektid FROM nh.objekt WHERE samlingid = 3 ORDER BY 1 LIMIT 30));
  PERFORM pg_temp.liste(v_nh, 'Herbarieark: bjørk', 'PSOLBERG', 201,
    array(SELECT objektid FROM nh.objekt WHERE navn_norsk = 'Bjørk' ORDER BY 1 LIMIT 30));
  PERFORM pg_temp.liste(v_nh, 'Mineral', 'KOLVANE_ADMIN', 201,
    array(SELECT objektid FROM nh.objekt WHERE samlingid = 5 ORDER BY 1));
  PERFORM pg_temp.liste(v_nh, 'Insekt: svalestjert', 'KOLVANE_ADMIN', 201,
    array(SELECT objektid FROM nh.objekt WHERE samlingid = 6 ORDER BY 1 LIMIT 25));
  PERFORM pg_temp.liste(v_nh, 'Til konservering', 'PSOLBERG', 201,
    array(SELECT objektid FROM nh.objekt WHERE objekttypeid IN (2, 3) ORDER BY objektid DESC LIMIT 18),
    'Skadedyr i magasin 2');
  PERFORM pg_temp.liste(v_nh, 'Objekt på nettet', 'KOLVANE_ADMIN', 201,
    array(SELECT objektid FROM nh.objekt WHERE kan_webpubliseres = '1' ORDER BY 1 LIMIT 40));

  -- Topografisk arkiv
  PERFORM pg_temp.liste(v_arkiv, 'Dokument frå Vågå', 'ANYGAARD', 301,
    array(SELECT d.doknr FROM topark.fysisk_dokument d JOIN topark.mappe m ON m.id = d.id_mappe
            JOIN topark.admsted1 a ON a.id_sted = m.id_admsted1 WHERE a.kommunenavn = 'Vågå' ORDER BY 1));
  PERFORM pg_temp.liste(v_arkiv, 'Avskjerma dokument', 'ANYGAARD', 301,
    array(SELECT doknr FROM topark.fysisk_dokument WHERE dokumentet_er_avskjermet = '1' ORDER BY 1));
  PERFORM pg_temp.liste(v_arkiv, 'Til skanning', 'KOLVANE_ADMIN', 301,
    array(SELECT doknr FROM topark.fysisk_dokument WHERE antallsider >= 5 ORDER BY 1 LIMIT 20));
  PERFORM pg_temp.liste(v_arkiv, 'Saker om stavkyrkjer', 'ANYGAARD', 303, ARRAY[1, 4]);

  -- Felles for alle
  v_nye := pg_temp.liste(v_felles, 'Nyregistrerte fotokort', 'KOLVANE_ADMIN', 101,
    array(SELECT fotoark_id FROM foto_solgran.fotoark ORDER BY registrert_dato DESC, fotoark_id LIMIT 20));
  PERFORM pg_temp.liste(v_felles, 'Månadens bilete', 'KOLVANE_ADMIN', 101,
    ARRAY[17, 452, 1210, 2048], 'Vert skifta den første i kvar månad');

  -- The standard navigator: shortcuts to the main search forms of each group's application, and
  -- to the shared directories and the list of new cards (these three have no table). Everybody's
  -- group (1) gets only what opens in every application.
  PERFORM pg_temp.snarveg(v_std, 'Fotokort', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 101, NULL, NULL, 2, 1);
  PERFORM pg_temp.snarveg(v_std, 'Stader', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 103, NULL, NULL, 2, 1);
  PERFORM pg_temp.snarveg(v_std, 'Personar', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 111, NULL, NULL, 2, 1);
  PERFORM pg_temp.snarveg(v_std, 'Dokumentkort', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 112, NULL, NULL, 2, 1);
  PERFORM pg_temp.snarveg(v_std, 'Naturhistoriske objekt', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 201, NULL, NULL, 3, 1);
  PERFORM pg_temp.snarveg(v_std, 'Dokument', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 301, NULL, NULL, 4, 1);
  PERFORM pg_temp.snarveg(v_std, 'Saker', 'KOLVANE_ADMIN', 'SOKJESKJEMA', 303, NULL, NULL, 4, 1);
  PERFORM pg_temp.snarveg(v_std, 'Fotoarkivet', 'KOLVANE_ADMIN', 'KATALOG', NULL, NULL, v_foto, 2, 1);
  PERFORM pg_temp.snarveg(v_std, 'Felles for alle', 'KOLVANE_ADMIN', 'KATALOG', NULL, NULL, v_felles, 1, 1);
  PERFORM pg_temp.snarveg(v_std, 'Nyregistrerte fotokort', 'KOLVANE_ADMIN', 'LISTE', NULL, v_nye, NULL, 2, 1);
  PERFORM pg_temp.liste(v_admin, 'Kladd', 'KOLVANE_ADMIN', 101, ARRAY[5, 6, 7]);

  -- KOLVANE's own lists.
  v_utst := pg_temp.katalog(v_kolvane, 'Utstilling «Bygdeliv»', 'KOLVANE');
  v_bryllup := pg_temp.liste(v_utst, 'Bryllup', 'KOLVANE', 101, pg_temp.foto('Bryllupsfølge', 20));
  PERFORM pg_temp.liste(v_utst, 'Seterliv', 'KOLVANE', 101, pg_temp.foto('Seterliv', 20));
  PERFORM pg_temp.liste(v_utst, 'Slåttonn', 'KOLVANE', 101, pg_temp.foto('Slåttonn', 20));
  PERFORM pg_temp.liste(v_utst, 'Tømmerfløting', 'KOLVANE', 101, pg_temp.foto('Tømmerfløting', 15));
  PERFORM pg_temp.liste(v_utst, 'Smie og handverk', 'KOLVANE', 101, pg_temp.foto('Smie', 12) || pg_temp.foto('Vevstue', 12));
  PERFORM pg_temp.liste(v_utst, 'Skiløparar', 'KOLVANE', 101, pg_temp.foto('Skiløpere', 15));
  PERFORM pg_temp.liste(v_utst, '17. mai', 'KOLVANE', 101, pg_temp.foto('17. mai-tog', 15));
  PERFORM pg_temp.liste(v_utst, 'Jul på garden', 'KOLVANE', 101, pg_temp.foto('Julebord på gården', 10));
  PERFORM pg_temp.liste(v_utst, 'Stabbur', 'KOLVANE', 101, pg_temp.foto('Stabbur', 10), 'Kandidatar til plakaten');
  PERFORM pg_temp.liste(v_utst, 'Hesteskyss', 'KOLVANE', 101, pg_temp.foto('Hesteskyss', 10));

  v_reg := pg_temp.katalog(v_kolvane, 'Registrering', 'KOLVANE');
  v_korrektur := pg_temp.liste(v_reg, 'Til korrektur', 'KOLVANE', 101,
    array(SELECT fotoark_id FROM foto_solgran.fotoark WHERE korr1_lest = '0' ORDER BY 1 LIMIT 40));
  PERFORM pg_temp.liste(v_reg, 'Ikkje for nettet', 'KOLVANE', 101,
    array(SELECT fotoark_id FROM foto_solgran.fotoark WHERE kan_webpubliseres = '0' ORDER BY 1 LIMIT 30),
    'Sjekk rettane før publisering');
  PERFORM pg_temp.liste(v_reg, 'Krigsåra 1940-1945', 'KOLVANE', 101, NULL, 'Fotokort datert i krigsåra',
    'select fotoark_id from foto_solgran.fotoark where datering_fra >= 1940 and datering_til <= 1945');
  PERFORM pg_temp.liste(v_reg, 'Stavkyrkjer før 1950', 'KOLVANE', 101, NULL, 'Lagra søk: stad og datering',
$xml$<Query>
   <Node ID="1" TableID="101">
      <Node ID="41" TableID="106">
         <Node ID="42" TableID="103">
         </Node>
      </Node>
   </Node>
   <Constraints>
      <Constraint Type="AdvancedString">
         <Value>%stavkyrkje</Value>
         <FieldRef NodeID="42" FieldID="10312"/>
      </Constraint>
      <Constraint Type="Range">
         <Value>1870-01-01..1949-12-31</Value>
         <FieldRef NodeID="1" FieldID="10107"/>
      </Constraint>
   </Constraints>
</Query>$xml$);

  v_gjenst := pg_temp.katalog(v_kolvane, 'Gjenstandar', 'KOLVANE');
  PERFORM pg_temp.liste(v_gjenst, 'Rosemalte kister', 'KOLVANE', 102,
    array(SELECT gjenstand_id FROM foto_solgran.gjenstand WHERE gjenstand = 'Rosemalt kiste' ORDER BY 1));
  PERFORM pg_temp.liste(v_gjenst, 'Bunad og sølje', 'KOLVANE', 102,
    array(SELECT gjenstand_id FROM foto_solgran.gjenstand WHERE gjenstand IN ('Bunad', 'Sølje') ORDER BY 1));
  PERFORM pg_temp.liste(v_gjenst, 'Hardingfeler', 'KOLVANE', 102,
    array(SELECT gjenstand_id FROM foto_solgran.gjenstand WHERE gjenstand = 'Hardingfele' ORDER BY 1));

  -- A list of several tables: photo cards, objects and natural-history objects for a talk.
  v_stol := pg_temp.liste(v_kolvane, 'Foredrag om stølsdrift', 'KOLVANE', NULL, NULL, 'Foredrag i historielaget');
  INSERT INTO lister.listedata (liste_id, tabell_id, objekt_id)
  SELECT v_stol, 101, unnest(pg_temp.foto('Seterliv', 8))
  UNION ALL SELECT v_stol, 102, gjenstand_id FROM foto_solgran.gjenstand WHERE gjenstand = 'Smørform'
  UNION ALL SELECT v_stol, 201, objektid FROM nh.objekt WHERE navn_norsk = 'Etasjemose' AND objektid < 100;

  -- KOLVANE's navigator with what the standard navigator gives the groups 1 and 2, and the
  -- recently used lists below it. The other demo users get theirs at their first logon.
  v_nav := pg_temp.katalog(v_kolvane, 'Navigator', 'KOLVANE', NULL, NULL, 'NAVIGATOR');
  INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, snarvegtype, snarveg_til_liste_id,
                            snarveg_til_katalog_id)
  SELECT v_nav, s.namn, 'KOLVANE', k.gruppe_id, k.modus, s.tabell_id, s.snarvegtype, s.snarveg_til_liste_id,
         s.snarveg_til_katalog_id
    FROM lister.liste s, lister.katalog k
   WHERE s.katalog_id = v_std AND k.katalog_id = v_nav AND s.gruppe_id IN (1, 2)
   ORDER BY s.tabell_id, s.snarvegtype, s.snarveg_til_liste_id, s.snarveg_til_katalog_id;
  v_sist := pg_temp.katalog(v_nav, 'Sist brukt', 'KOLVANE', NULL, NULL, 'SIST_AKSESSERT');
  PERFORM pg_temp.snarveg(v_sist, 'Til korrektur', 'KOLVANE', 'LISTE', NULL, v_korrektur, NULL);
  PERFORM pg_temp.snarveg(v_sist, 'Bilete frå Lom', 'KOLVANE', 'LISTE', NULL, v_lom, NULL);
  PERFORM pg_temp.snarveg(v_sist, 'Bryllup', 'KOLVANE', 'LISTE', NULL, v_bryllup, NULL);
  INSERT INTO pk_register.register (brukernavn, egenskap, verdi)
  VALUES ('KOLVANE', 'qivexplorerdbnavigatorprevgroups', '1,2');

  PERFORM pg_temp.liste(v_gjest, 'Mine favorittar', 'KOLVANE_NOROLE', 101, ARRAY[12, 345, 2999]);
END $$;

-- The standard shortcuts are older than the navigator that received them.
UPDATE lister.liste SET endra = endra - interval '1 day', oppretta = oppretta - interval '1 day'
 WHERE katalog_id IN (SELECT katalog_id FROM lister.katalog WHERE katalogtype = 'STANDARDNAVIGATOR');
