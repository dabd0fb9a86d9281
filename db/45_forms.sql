-- The metadata-driven forms' share of the database.
--  * Application information: a page of HTML per object type (metadata table), written by the
--    database administrators for the users, shown on the page "Info" of the table's search form.
--    A page can be meant for one application or for all (applikasjon_id null), and for one
--    platform or for all (plattform_id null; the desktop client is platform 1). The package
--    QIV_METADATA.QIV_APPLICATION_INFO answers whether a page exists (HAS_INFO, 1 or 0) and gives
--    it (GET_INFO, the most specific page: one of the application before one for all, one of the
--    platform before one for all; null when there is none).

CREATE TABLE IF NOT EXISTS qiv_metadata.qiv__applikasjon_info (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  info_id integer PRIMARY KEY,
  objekttype_id integer NOT NULL REFERENCES qiv_metadata.skjema__tabell ON DELETE CASCADE,
  applikasjon_id integer REFERENCES qiv_metadata.skjema__applikasjon ON DELETE CASCADE,
  plattform_id integer,
  innhold text NOT NULL,
  endret timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  endret_av varchar(100) NOT NULL DEFAULT session_user
);
-- One page per object type, application and platform, "all" counting as one value of its own.
CREATE UNIQUE INDEX IF NOT EXISTS qiv__applikasjon_info_u
  ON qiv_metadata.qiv__applikasjon_info (objekttype_id, coalesce(applikasjon_id, -1), coalesce(plattform_id, -1));
GRANT SELECT ON qiv_metadata.qiv__applikasjon_info TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON qiv_metadata.qiv__applikasjon_info TO "QIV_ADMIN";

CREATE SCHEMA IF NOT EXISTS qiv_application_info;
GRANT USAGE ON SCHEMA qiv_application_info TO PUBLIC;

CREATE OR REPLACE FUNCTION qiv_application_info.get_info(i_object_type numeric, i_application_id numeric,
                                                         i_platform_id numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT innhold
    FROM qiv_metadata.qiv__applikasjon_info
   WHERE objekttype_id = i_object_type
     AND (applikasjon_id = i_application_id OR applikasjon_id IS NULL)
     AND (plattform_id = i_platform_id OR plattform_id IS NULL)
   ORDER BY applikasjon_id IS NULL, plattform_id IS NULL
   LIMIT 1
$$;

CREATE OR REPLACE FUNCTION qiv_application_info.has_info(i_object_type numeric, i_application_id numeric,
                                                         i_platform_id numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (
           SELECT 1
             FROM qiv_metadata.qiv__applikasjon_info
            WHERE objekttype_id = i_object_type
              AND (applikasjon_id = i_application_id OR applikasjon_id IS NULL)
              AND (plattform_id = i_platform_id OR plattform_id IS NULL)) THEN 1 ELSE 0 END
$$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA qiv_application_info TO PUBLIC;

-- The demo museum's pages.
INSERT INTO qiv_metadata.qiv__applikasjon_info (info_id, objekttype_id, applikasjon_id, plattform_id, innhold)
VALUES
  (1, 101, 1, 1, $html$<h2>Fotokort i fotoarkivet</h2>
<p>Ett fotokort beskriver ett fotografi i samlingen til Solgran museum: motiv, datering, fotograf,
steder, gjenstander og folkegrupper. Fotokortene er grunnlaget for alt vi publiserer av bilder.</p>
<h3>Slik søker du</h3>
<ul>
<li>Skriv en del av tittelen eller motivbeskrivelsen. <b>*</b> står for vilkårlig tekst.</li>
<li>Dateringen søkes som år eller som intervall, for eksempel <code>1920-1935</code>.</li>
<li>Trykk <b>F5</b> for å utføre søket.</li>
</ul>
<h3>Før du registrerer</h3>
<p>Les <a href="https://intranett.solgran-museum.no/samling/rutiner/fotoarkiv">rutinene for fotoarkivet</a>
og sjekk at fotografen finnes i personregisteret før du lager et nytt kort.</p>
<p><i>Spørsmål om fotoarkivet: fotoarkivet@solgran-museum.no</i></p>$html$),
  (2, 101, NULL, NULL, $html$<h2>Fotokort</h2>
<p>Fotokortene forvaltes av fotoarkivet ved Solgran museum.</p>$html$),
  (3, 111, NULL, 1, $html$<h2>Personregisteret</h2>
<p>Personregisteret er felles for alle samlingene. Før du legger inn en ny person, søk på
etternavn og fødselsår for å unngå dubletter.</p>
<p>Slå sammen dubletter med operasjonen <b>Slå sammen</b> på de markerte radene. Se
<a href="https://intranett.solgran-museum.no/samling/rutiner/personer">rutiner for personregisteret</a>.</p>$html$),
  (4, 201, 2, 1, $html$<h2>Naturhistoriske objekter</h2>
<p>Objektene i de naturhistoriske samlingene registreres med objektnummer, fagområde, samling og
objekttype. Funnsted og innsamler skrives slik de står på etiketten.</p>
<p>Se <a href="https://intranett.solgran-museum.no/samling/rutiner/naturhistorie">registreringsveiledningen</a>.</p>$html$),
  (5, 301, 3, 1, $html$<h2>Dokumenter i Topark</h2>
<p>Hvert fysisk dokument har et dokumentnummer (DOKNR) og ligger i en mappe. Skannede sider
lastes opp med <b>Filer til server</b> og knyttes til dokumentet automatisk.</p>
<p>Les <a href="https://intranett.solgran-museum.no/arkiv/topark/skanning">skanneveiledningen</a> før du skanner.</p>$html$)
ON CONFLICT (info_id) DO NOTHING;
