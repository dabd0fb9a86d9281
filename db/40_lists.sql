-- Saved lists and their directories: the tables (schema lister, reached by nobody but this
-- script and the package), the views the client reads (qiv_support.lister__*, the public
-- synonyms), the stored reports placed in the directories, and the package lister__pakke,
-- which makes every change and checks the user's rights on the server.
--
-- Rights. Every directory, list and report has an owner (usr, an upper-case user name), a group
-- and a mode (lister.modus). The owner may always see and change the object; the mode says what
-- the members of the group and what everybody else may do:
--    0 Privat                           only the owner
--    1 Gruppa kan lese                  the group sees it
--    2 Gruppa kan endre                 the group sees and changes it
--    3 Alle kan lese                    everybody sees it
--    4 Alle kan lese, gruppa kan endre  everybody sees it, the group changes it
--    5 Alle kan endre                   everybody sees and changes it
-- Only the owner changes owner, group, mode and directory category; a group can only be set by a
-- member of it. Creating or moving content needs the right to change the directory it goes to
-- (and, for a move, the one it comes from); the top level (0) takes nothing from users.
-- Deleting a directory needs the right to change everything below it.
--
-- A directory row that names itself as parent (old data) is shown as a top directory: its
-- forelder_id reads as 0 in every view and in katalog_sti, so no query finds it as its own child.

CREATE SCHEMA IF NOT EXISTS lister;
REVOKE ALL ON SCHEMA lister FROM PUBLIC;

-- Tables ----------------------------------------------------------------------------------------
CREATE TABLE IF NOT EXISTS lister.brukarar (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  usr varchar(128) PRIMARY KEY,
  namn varchar(200) NOT NULL
);

CREATE TABLE IF NOT EXISTS lister.grupper (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  gruppe_id integer PRIMARY KEY,
  gruppe varchar(100) NOT NULL UNIQUE
);

CREATE TABLE IF NOT EXISTS lister.brukar_gruppe (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  usr varchar(128) NOT NULL REFERENCES lister.brukarar ON DELETE CASCADE,
  gruppe_id integer NOT NULL REFERENCES lister.grupper ON DELETE CASCADE,
  PRIMARY KEY (usr, gruppe_id)
);

CREATE TABLE IF NOT EXISTS lister.modus (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  modus_id integer PRIMARY KEY,
  modus varchar(100) NOT NULL,
  gruppe_les boolean NOT NULL,
  gruppe_skriv boolean NOT NULL,
  alle_les boolean NOT NULL,
  alle_skriv boolean NOT NULL
);

CREATE TABLE IF NOT EXISTS lister.katalogtyper (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  katalogtype varchar(30) PRIMARY KEY
);

CREATE SEQUENCE IF NOT EXISTS lister.katalog_seq START 1000;
CREATE SEQUENCE IF NOT EXISTS lister.liste_seq START 1000;
CREATE SEQUENCE IF NOT EXISTS lister.rapport_seq START 1000;

-- Directories. forelder_id 0 is the top level.
-- The parent, the directory of a list and the directory of a report are foreign keys (through a
-- column that reads 0, the top level, as null): a directory goes only after all it holds, and
-- nothing is put into a directory that is gone. Deferrable, so that old data whose directories point
-- at each other can be loaded in one transaction.
CREATE TABLE IF NOT EXISTS lister.katalog (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  katalog_id integer PRIMARY KEY DEFAULT nextval('lister.katalog_seq') CHECK (katalog_id > 0),
  forelder_id integer NOT NULL DEFAULT 0,
  namn varchar(200) NOT NULL,
  usr varchar(128) NOT NULL,
  gruppe_id integer REFERENCES lister.grupper ON DELETE SET NULL,
  modus integer NOT NULL DEFAULT 0 REFERENCES lister.modus,
  ekspandert varchar(1) NOT NULL DEFAULT 'N' CHECK (ekspandert IN ('Y', 'N')),
  katalogtype varchar(30) REFERENCES lister.katalogtyper,
  oppretta timestamp(0) NOT NULL DEFAULT date_trunc('second', statement_timestamp())::timestamp(0),
  endra timestamp(0) NOT NULL DEFAULT date_trunc('second', statement_timestamp())::timestamp(0),
  forelder_ref integer GENERATED ALWAYS AS (nullif(forelder_id, 0)) STORED
    REFERENCES lister.katalog DEFERRABLE INITIALLY IMMEDIATE
);
-- The parent as the views show it (a row that is its own parent stands at the top).
CREATE INDEX IF NOT EXISTS katalog_forelder_i
  ON lister.katalog ((CASE WHEN forelder_id = katalog_id THEN 0 ELSE forelder_id END));
CREATE INDEX IF NOT EXISTS katalog_usr_i ON lister.katalog (usr);
CREATE INDEX IF NOT EXISTS katalog_forelder_ref_i ON lister.katalog (forelder_ref);

-- Lists: pick lists (sporring empty), SQL lists, stored queries ("<Query>" XML) and shortcuts.
CREATE TABLE IF NOT EXISTS lister.liste (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  liste_id integer PRIMARY KEY DEFAULT nextval('lister.liste_seq'),
  katalog_id integer NOT NULL DEFAULT 0,
  namn varchar(200),
  usr varchar(128) NOT NULL,
  gruppe_id integer REFERENCES lister.grupper ON DELETE SET NULL,
  modus integer NOT NULL DEFAULT 0 REFERENCES lister.modus,
  tabell_id integer,
  sporring text,
  kommentar varchar(4000),
  snarvegtype varchar(30) CHECK (snarvegtype IN ('LISTE', 'KATALOG', 'SOKJESKJEMA')),
  -- a shortcut goes when what it points to goes
  snarveg_til_liste_id integer REFERENCES lister.liste ON DELETE CASCADE,
  snarveg_til_katalog_id integer REFERENCES lister.katalog ON DELETE CASCADE,
  oppretta timestamp(0) NOT NULL DEFAULT date_trunc('second', statement_timestamp())::timestamp(0),
  endra timestamp(0) NOT NULL DEFAULT date_trunc('second', statement_timestamp())::timestamp(0),
  brukardata varchar(4000),
  katalog_ref integer GENERATED ALWAYS AS (nullif(katalog_id, 0)) STORED
    REFERENCES lister.katalog DEFERRABLE INITIALLY IMMEDIATE,
  CHECK (snarvegtype IS NOT NULL OR (namn IS NOT NULL AND snarveg_til_liste_id IS NULL AND snarveg_til_katalog_id IS NULL)),
  CHECK (snarvegtype <> 'LISTE' OR snarveg_til_liste_id IS NOT NULL),
  CHECK (snarvegtype <> 'KATALOG' OR snarveg_til_katalog_id IS NOT NULL),
  CHECK (snarvegtype <> 'SOKJESKJEMA' OR tabell_id IS NOT NULL)
);
CREATE INDEX IF NOT EXISTS liste_katalog_i ON lister.liste (katalog_id);
CREATE INDEX IF NOT EXISTS liste_katalog_ref_i ON lister.liste (katalog_ref);
CREATE INDEX IF NOT EXISTS liste_snarveg_liste_i ON lister.liste (snarveg_til_liste_id);
CREATE INDEX IF NOT EXISTS liste_snarveg_katalog_i ON lister.liste (snarveg_til_katalog_id);

-- The members of pick lists.
CREATE TABLE IF NOT EXISTS lister.listedata (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  liste_id integer NOT NULL REFERENCES lister.liste ON DELETE CASCADE,
  tabell_id integer NOT NULL,
  objekt_id integer NOT NULL,
  PRIMARY KEY (liste_id, tabell_id, objekt_id)
);

-- Stored reports placed in the directories (item_name names the report of the metadata, whose
-- objects are rows of skjema_navn.tabell_navn).
CREATE TABLE IF NOT EXISTS lister.rapport (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  item_id integer PRIMARY KEY DEFAULT nextval('lister.rapport_seq'),
  folder_id integer NOT NULL DEFAULT 0,
  item_name varchar(200) NOT NULL,
  skjema_navn varchar(100),
  tabell_navn varchar(100),
  usr varchar(128) NOT NULL,
  modus integer NOT NULL DEFAULT 0 REFERENCES lister.modus,
  gruppe_id integer REFERENCES lister.grupper ON DELETE SET NULL,
  folder_ref integer GENERATED ALWAYS AS (nullif(folder_id, 0)) STORED
    REFERENCES lister.katalog DEFERRABLE INITIALLY IMMEDIATE
);
CREATE INDEX IF NOT EXISTS rapport_folder_i ON lister.rapport (folder_id);
CREATE INDEX IF NOT EXISTS rapport_folder_ref_i ON lister.rapport (folder_ref);

-- The change time follows every change that does not set it itself.
CREATE OR REPLACE FUNCTION lister.naa() RETURNS timestamp(0) LANGUAGE sql STABLE AS
$$ SELECT date_trunc('second', statement_timestamp())::timestamp(0) $$;

CREATE OR REPLACE FUNCTION lister.sett_endra() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.endra IS NOT DISTINCT FROM OLD.endra THEN
    NEW.endra := lister.naa();
  END IF;
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS katalog_endra ON lister.katalog;
CREATE TRIGGER katalog_endra BEFORE UPDATE ON lister.katalog FOR EACH ROW EXECUTE FUNCTION lister.sett_endra();
DROP TRIGGER IF EXISTS liste_endra ON lister.liste;
CREATE TRIGGER liste_endra BEFORE UPDATE ON lister.liste FOR EACH ROW EXECUTE FUNCTION lister.sett_endra();

INSERT INTO lister.modus (modus_id, modus, gruppe_les, gruppe_skriv, alle_les, alle_skriv) VALUES
  (0, 'Privat', false, false, false, false),
  (1, 'Gruppa kan lese', true, false, false, false),
  (2, 'Gruppa kan endre', true, true, false, false),
  (3, 'Alle kan lese', true, false, true, false),
  (4, 'Alle kan lese, gruppa kan endre', true, true, true, false),
  (5, 'Alle kan endre', true, true, true, true)
ON CONFLICT (modus_id) DO UPDATE SET modus = EXCLUDED.modus, gruppe_les = EXCLUDED.gruppe_les,
  gruppe_skriv = EXCLUDED.gruppe_skriv, alle_les = EXCLUDED.alle_les, alle_skriv = EXCLUDED.alle_skriv;

INSERT INTO lister.katalogtyper (katalogtype) VALUES ('NAVIGATOR'), ('SIST_AKSESSERT'), ('STANDARDNAVIGATOR')
ON CONFLICT DO NOTHING;

-- Views the client reads (public synonyms) ------------------------------------------------------
-- What the session's user may see: own rows, rows the mode opens to everybody, and rows the mode
-- opens to a group the user belongs to.
CREATE OR REPLACE VIEW qiv_support.lister__katalog WITH (security_barrier) AS
  SELECT k.rowid, k.katalog_id, CASE WHEN k.forelder_id = k.katalog_id THEN 0 ELSE k.forelder_id END AS forelder_id,
         k.namn, k.usr, k.gruppe_id, k.modus, k.ekspandert, k.katalogtype, k.oppretta, k.endra
    FROM lister.katalog k
   WHERE k.usr = session_user
      OR EXISTS (SELECT 1 FROM lister.modus m
                  WHERE m.modus_id = k.modus
                    AND (m.alle_les
                         OR (m.gruppe_les AND k.gruppe_id IN (SELECT bg.gruppe_id FROM lister.brukar_gruppe bg
                                                                WHERE bg.usr = session_user))));

-- The top directories of the user: visible directories at the top level or below a directory the
-- user cannot see. The user's own top directory (the home directory) comes last.
CREATE OR REPLACE VIEW qiv_support.lister__rotkatalogar WITH (security_barrier) AS
  SELECT k.rowid, k.katalog_id, k.forelder_id, k.namn, k.usr, k.gruppe_id, k.modus, k.ekspandert, k.katalogtype,
         k.oppretta, k.endra
    FROM qiv_support.lister__katalog k
   WHERE k.forelder_id = 0
      OR NOT EXISTS (SELECT 1 FROM qiv_support.lister__katalog p WHERE p.katalog_id = k.forelder_id)
   ORDER BY (k.usr = session_user AND k.forelder_id = 0), k.katalog_id;

CREATE OR REPLACE VIEW qiv_support.lister__liste WITH (security_barrier) AS
  SELECT l.rowid, l.liste_id, l.katalog_id, l.namn, l.usr, l.gruppe_id, l.modus, l.tabell_id, l.sporring, l.kommentar,
         l.snarvegtype, l.snarveg_til_liste_id, l.snarveg_til_katalog_id, l.oppretta, l.endra, l.brukardata
    FROM lister.liste l
   WHERE l.usr = session_user
      OR EXISTS (SELECT 1 FROM lister.modus m
                  WHERE m.modus_id = l.modus
                    AND (m.alle_les
                         OR (m.gruppe_les AND l.gruppe_id IN (SELECT bg.gruppe_id FROM lister.brukar_gruppe bg
                                                                WHERE bg.usr = session_user))));

CREATE OR REPLACE VIEW qiv_support.lister__listedata WITH (security_barrier) AS
  SELECT d.rowid, d.liste_id, d.tabell_id, d.objekt_id
    FROM lister.listedata d
   WHERE EXISTS (SELECT 1 FROM qiv_support.lister__liste l WHERE l.liste_id = d.liste_id);

CREATE OR REPLACE VIEW qiv_support.lister__brukarar AS SELECT rowid, usr, namn FROM lister.brukarar;
CREATE OR REPLACE VIEW qiv_support.lister__grupper AS SELECT rowid, gruppe_id, gruppe FROM lister.grupper;
-- The user's own memberships: nobody needs to know the others'.
CREATE OR REPLACE VIEW qiv_support.lister__brukar_gruppe WITH (security_barrier) AS
  SELECT rowid, usr, gruppe_id FROM lister.brukar_gruppe WHERE usr = session_user;
CREATE OR REPLACE VIEW qiv_support.lister__modus AS SELECT rowid, modus_id, modus FROM lister.modus;
CREATE OR REPLACE VIEW qiv_support.lister__katalogtyper AS SELECT rowid, katalogtype FROM lister.katalogtyper;

-- Reports the user may see. Delete and move (folder_id) go through the triggers below, which
-- check the rights; nothing else of a report changes here.
CREATE OR REPLACE VIEW qiv_support.rapporter__rapport WITH (security_barrier) AS
  SELECT r.rowid, r.item_id, r.folder_id, r.item_name, r.skjema_navn, r.tabell_navn, r.usr, r.modus, r.gruppe_id
    FROM lister.rapport r
   WHERE r.usr = session_user
      OR EXISTS (SELECT 1 FROM lister.modus m
                  WHERE m.modus_id = r.modus
                    AND (m.alle_les
                         OR (m.gruppe_les AND r.gruppe_id IN (SELECT bg.gruppe_id FROM lister.brukar_gruppe bg
                                                                WHERE bg.usr = session_user))));

GRANT SELECT ON qiv_support.lister__katalog, qiv_support.lister__rotkatalogar, qiv_support.lister__liste,
  qiv_support.lister__listedata, qiv_support.lister__brukarar, qiv_support.lister__grupper,
  qiv_support.lister__brukar_gruppe, qiv_support.lister__modus, qiv_support.lister__katalogtyper,
  qiv_support.rapporter__rapport TO PUBLIC;
GRANT UPDATE (folder_id), DELETE ON qiv_support.rapporter__rapport TO PUBLIC;

-- Rights (used by the package; run as the package's owner) -------------------------------------
CREATE OR REPLACE FUNCTION lister.feil(p_kode integer, p_tekst text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qiv_support.raise_application_error(p_kode, p_tekst);
END $$;

CREATE OR REPLACE FUNCTION lister.er_medlem(p_gruppe_id integer) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM lister.brukar_gruppe WHERE usr = session_user AND gruppe_id = p_gruppe_id)
$$;

CREATE OR REPLACE FUNCTION lister.kan_lese(p_usr text, p_gruppe_id integer, p_modus integer) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT p_usr = session_user
      OR EXISTS (SELECT 1 FROM lister.modus m
                  WHERE m.modus_id = p_modus
                    AND (m.alle_les OR (m.gruppe_les AND lister.er_medlem(p_gruppe_id))))
$$;

CREATE OR REPLACE FUNCTION lister.kan_skrive(p_usr text, p_gruppe_id integer, p_modus integer) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT p_usr = session_user
      OR EXISTS (SELECT 1 FROM lister.modus m
                  WHERE m.modus_id = p_modus
                    AND (m.alle_skriv OR (m.gruppe_skriv AND lister.er_medlem(p_gruppe_id))))
$$;

CREATE OR REPLACE FUNCTION lister.er_admin() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'QIV_ADMIN')
     AND pg_has_role(session_user, 'QIV_ADMIN', 'MEMBER')
$$;

-- A directory the user may see, or an error; for a change (p_laas) one the user may also change,
-- locked against its deletion (and other changes) until the transaction ends: whatever is created
-- or moved in it then waits for a deletion to end, and finds it gone. A user without the right never
-- waits for the lock.
CREATE OR REPLACE FUNCTION lister.katalog_rad(p_katalog_id integer, p_laas boolean DEFAULT false)
RETURNS lister.katalog LANGUAGE plpgsql AS $$
DECLARE
  k lister.katalog;
BEGIN
  FOR pass IN 1 .. CASE WHEN p_laas THEN 2 ELSE 1 END LOOP
    IF pass = 1 THEN
      SELECT * INTO k FROM lister.katalog WHERE katalog_id = p_katalog_id;
    ELSE
      SELECT * INTO k FROM lister.katalog WHERE katalog_id = p_katalog_id FOR NO KEY UPDATE;
    END IF;
    IF NOT FOUND OR NOT lister.kan_lese(k.usr, k.gruppe_id, k.modus) THEN
      PERFORM lister.feil(-20101, format('Katalogen finst ikkje: %s', coalesce(p_katalog_id::text, '(tom)')));
    END IF;
    IF p_laas AND NOT lister.kan_skrive(k.usr, k.gruppe_id, k.modus) THEN
      PERFORM lister.feil(-20103, format('Du har ikkje rett til å endre katalogen «%s»', k.namn));
    END IF;
  END LOOP;
  RETURN k;
END $$;

CREATE OR REPLACE FUNCTION lister.liste_rad(p_liste_id integer, p_laas boolean DEFAULT false)
RETURNS lister.liste LANGUAGE plpgsql AS $$
DECLARE
  l lister.liste;
BEGIN
  FOR pass IN 1 .. CASE WHEN p_laas THEN 2 ELSE 1 END LOOP
    IF pass = 1 THEN
      SELECT * INTO l FROM lister.liste WHERE liste_id = p_liste_id;
    ELSE
      SELECT * INTO l FROM lister.liste WHERE liste_id = p_liste_id FOR UPDATE;
    END IF;
    IF NOT FOUND OR NOT lister.kan_lese(l.usr, l.gruppe_id, l.modus) THEN
      PERFORM lister.feil(-20102, format('Lista finst ikkje: %s', coalesce(p_liste_id::text, '(tom)')));
    END IF;
    IF p_laas AND NOT lister.kan_skrive(l.usr, l.gruppe_id, l.modus) THEN
      PERFORM lister.feil(-20104, format('Du har ikkje rett til å endre lista «%s»', coalesce(l.namn, 'utan namn')));
    END IF;
  END LOOP;
  RETURN l;
END $$;

-- May the user put content into this directory (or take it out)? Never at the top level.
CREATE OR REPLACE FUNCTION lister.katalog_skrivbar(p_katalog_id integer) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT lister.kan_lese(k.usr, k.gruppe_id, k.modus) AND lister.kan_skrive(k.usr, k.gruppe_id, k.modus)
                     FROM lister.katalog k WHERE k.katalog_id = p_katalog_id), false)
$$;

-- A directory content is created in, moved to or taken from: one the user may change, locked
-- (katalog_rad).
CREATE OR REPLACE FUNCTION lister.krev_skrivbar_katalog(p_katalog_id integer) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_katalog_id IS NULL OR p_katalog_id = 0 THEN
    PERFORM lister.feil(-20103, 'Du har ikkje rett til å leggje noko på toppnivået');
  END IF;
  PERFORM lister.katalog_rad(p_katalog_id, true);
END $$;

CREATE OR REPLACE FUNCTION lister.krev_skrivbar_liste(l lister.liste) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT lister.kan_skrive(l.usr, l.gruppe_id, l.modus) THEN
    PERFORM lister.feil(-20104, format('Du har ikkje rett til å endre lista «%s»', coalesce(l.namn, 'utan namn')));
  END IF;
END $$;

CREATE OR REPLACE FUNCTION lister.krev_eigar(p_usr text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF p_usr IS DISTINCT FROM session_user THEN
    PERFORM lister.feil(-20105, 'Berre eigaren kan endre eigar, gruppe, modus og type');
  END IF;
END $$;

-- Checked values: a name, a text, a user, a group, a mode, a category, a table.
CREATE OR REPLACE FUNCTION lister.sjekk_namn(p_namn text, p_kan_vere_tomt boolean DEFAULT false) RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
  IF p_namn IS NULL OR btrim(p_namn) = '' THEN
    IF p_kan_vere_tomt THEN
      RETURN NULL;
    END IF;
    PERFORM lister.feil(-20112, 'Namnet kan ikkje vere tomt');
  END IF;
  IF length(p_namn) > 200 THEN
    PERFORM lister.feil(-20112, 'Namnet kan ha høgst 200 teikn');
  END IF;
  RETURN p_namn;
END $$;

-- A text of at most p_maks characters (an empty one is null). The query of a list is held to
-- lister.maks_sporring: it is read and run whenever the list is opened.
CREATE OR REPLACE FUNCTION lister.sjekk_tekst(p_tekst text, p_maks integer, p_kva text) RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
  IF length(p_tekst) > p_maks THEN
    PERFORM lister.feil(-20112, format('%s kan ha høgst %s teikn', p_kva, p_maks));
  END IF;
  RETURN nullif(p_tekst, '');
END $$;

CREATE OR REPLACE FUNCTION lister.maks_sporring() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 100000 $$;

CREATE OR REPLACE FUNCTION lister.sjekk_brukar(p_usr text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
  v_usr text;
BEGIN
  SELECT usr INTO v_usr FROM lister.brukarar WHERE upper(usr) = upper(p_usr);
  IF v_usr IS NULL THEN
    PERFORM lister.feil(-20106, format('Ukjend brukar: %s', coalesce(p_usr, '(tom)')));
  END IF;
  RETURN v_usr;
END $$;

CREATE OR REPLACE FUNCTION lister.sjekk_gruppe(p_gruppe_id integer) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_gruppe text;
BEGIN
  IF p_gruppe_id IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT gruppe INTO v_gruppe FROM lister.grupper WHERE gruppe_id = p_gruppe_id;
  IF v_gruppe IS NULL THEN
    PERFORM lister.feil(-20107, format('Ukjend gruppe: %s', p_gruppe_id));
  END IF;
  IF NOT lister.er_medlem(p_gruppe_id) THEN
    PERFORM lister.feil(-20107, format('Du er ikkje medlem av gruppa «%s»', v_gruppe));
  END IF;
  RETURN p_gruppe_id;
END $$;

CREATE OR REPLACE FUNCTION lister.sjekk_modus(p_modus integer) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
  IF p_modus IS NULL OR NOT EXISTS (SELECT 1 FROM lister.modus WHERE modus_id = p_modus) THEN
    PERFORM lister.feil(-20108, format('Ukjend modus: %s', coalesce(p_modus::text, '(tom)')));
  END IF;
  RETURN p_modus;
END $$;

CREATE OR REPLACE FUNCTION lister.sjekk_katalogtype(p_type text) RETURNS text
LANGUAGE plpgsql AS $$
BEGIN
  IF p_type IS NULL OR p_type = '' THEN
    RETURN NULL;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM lister.katalogtyper WHERE katalogtype = p_type) THEN
    PERFORM lister.feil(-20109, format('Ukjend katalogtype: %s', p_type));
  END IF;
  IF p_type = 'STANDARDNAVIGATOR' AND NOT lister.er_admin() THEN
    PERFORM lister.feil(-20110, 'Berre administratorar kan gjere ein katalog til standardnavigator');
  END IF;
  RETURN p_type;
END $$;

-- Null or 0 stand for objects of several tables; other ids must be tables of the metadata.
CREATE OR REPLACE FUNCTION lister.sjekk_tabell(p_tabell_id integer) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
  IF p_tabell_id IS NOT NULL AND p_tabell_id <> 0
     AND NOT EXISTS (SELECT 1 FROM qiv_metadata.skjema__tabell WHERE tabell_id = p_tabell_id) THEN
    PERFORM lister.feil(-20115, format('Ukjend tabell-id: %s', p_tabell_id));
  END IF;
  RETURN p_tabell_id;
END $$;

-- A text as an integer id, null when it is none.
CREATE OR REPLACE FUNCTION lister.heiltal(p_tekst text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN btrim(p_tekst) ~ '^-?[0-9]{1,10}$' THEN
           CASE WHEN btrim(p_tekst)::bigint BETWEEN -2147483648 AND 2147483647 THEN btrim(p_tekst)::integer END
         END
$$;

-- The directory and every directory below it (a loop in old data ends the walk).
CREATE OR REPLACE FUNCTION lister.undertre(p_katalog_id integer) RETURNS TABLE (katalog_id integer)
LANGUAGE sql STABLE AS $$
  WITH RECURSIVE t(id) AS (
    SELECT p_katalog_id
    UNION
    SELECT k.katalog_id FROM lister.katalog k JOIN t ON k.forelder_id = t.id WHERE k.katalog_id <> k.forelder_id
  )
  SELECT id FROM t
$$;

CREATE OR REPLACE PROCEDURE lister.stemple_katalog(p_katalog_id integer)
LANGUAGE sql AS $$
  UPDATE lister.katalog SET endra = lister.naa() WHERE katalog_id = p_katalog_id
$$;

-- A new list in a directory the user may change; returns its id. A shortcut points at a list or
-- directory the user may see: one he may not is refused as if it did not exist.
CREATE OR REPLACE FUNCTION lister.ny_liste(p_katalog_id integer, p_tabell_id integer, p_namn text, p_usr text,
                                          p_gruppe_id integer, p_modus integer, p_sporring text, p_kommentar text,
                                          p_snarvegtype text, p_snarveg_til_liste_id integer,
                                          p_snarveg_til_katalog_id integer) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  k lister.katalog;
  v_id integer;
  v_namn text;
  v_finst boolean;
BEGIN
  PERFORM lister.krev_skrivbar_katalog(p_katalog_id);
  k := lister.katalog_rad(p_katalog_id);
  IF p_usr IS NOT NULL AND p_usr <> '' AND upper(p_usr) <> session_user THEN
    PERFORM lister.feil(-20119, 'Du kan berre opprette lister som du sjølv eig');
  END IF;
  PERFORM lister.sjekk_tabell(p_tabell_id);
  IF p_snarvegtype IS NULL OR p_snarvegtype = '' THEN
    IF p_snarveg_til_liste_id IS NOT NULL OR p_snarveg_til_katalog_id IS NOT NULL THEN
      PERFORM lister.feil(-20118, 'Berre ein snarveg kan peike på ei liste eller ein katalog');
    END IF;
    v_namn := coalesce(lister.sjekk_namn(p_namn, true), 'Ny liste');
  ELSE
    v_namn := lister.sjekk_namn(p_namn, true);
    IF p_snarvegtype NOT IN ('LISTE', 'KATALOG', 'SOKJESKJEMA') THEN
      PERFORM lister.feil(-20118, format('Ukjend snarvegtype: %s', p_snarvegtype));
    END IF;
    -- the target is kept from going while the shortcut is made
    IF p_snarvegtype = 'LISTE' THEN
      PERFORM FROM lister.liste l
        WHERE l.liste_id = p_snarveg_til_liste_id AND lister.kan_lese(l.usr, l.gruppe_id, l.modus) FOR KEY SHARE;
      v_finst := FOUND;
    ELSIF p_snarvegtype = 'KATALOG' THEN
      PERFORM FROM lister.katalog t
        WHERE t.katalog_id = p_snarveg_til_katalog_id AND lister.kan_lese(t.usr, t.gruppe_id, t.modus) FOR KEY SHARE;
      v_finst := FOUND;
    ELSE
      v_finst := coalesce(p_tabell_id, 0) <> 0;
    END IF;
    IF NOT v_finst THEN
      PERFORM lister.feil(-20118, 'Snarvegen peiker ikkje på noko som finst');
    END IF;
  END IF;
  INSERT INTO lister.liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar,
                            snarvegtype, snarveg_til_liste_id, snarveg_til_katalog_id)
  VALUES (p_katalog_id, v_namn, session_user,
          CASE WHEN p_gruppe_id IS NULL THEN k.gruppe_id ELSE lister.sjekk_gruppe(p_gruppe_id) END,
          CASE WHEN p_modus IS NULL THEN k.modus ELSE lister.sjekk_modus(p_modus) END,
          p_tabell_id, lister.sjekk_tekst(p_sporring, lister.maks_sporring(), 'Spørringa'),
          lister.sjekk_tekst(p_kommentar, 4000, 'Kommentaren'), nullif(p_snarvegtype, ''),
          CASE WHEN p_snarvegtype = 'LISTE' THEN p_snarveg_til_liste_id END,
          CASE WHEN p_snarvegtype = 'KATALOG' THEN p_snarveg_til_katalog_id END)
  RETURNING liste_id INTO v_id;
  CALL lister.stemple_katalog(p_katalog_id);
  RETURN v_id;
END $$;

-- A pick list the user may change, for adding or removing objects of a table; gives the table
-- the members are stored under.
CREATE OR REPLACE FUNCTION lister.plukkliste_tabell(l lister.liste, p_tabell_id integer) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM lister.krev_skrivbar_liste(l);
  IF l.snarvegtype IS NOT NULL OR l.sporring IS NOT NULL THEN
    PERFORM lister.feil(-20116, 'Berre plukklister kan få objekt lagde til eller tekne ut');
  END IF;
  IF coalesce(l.tabell_id, 0) = 0 THEN
    IF coalesce(p_tabell_id, 0) = 0 THEN
      PERFORM lister.feil(-20121, 'Tabell-id manglar for objekta');
    END IF;
    RETURN p_tabell_id;
  END IF;
  IF coalesce(p_tabell_id, 0) <> 0 AND p_tabell_id <> l.tabell_id THEN
    PERFORM lister.feil(-20117, format('Objekta høyrer til tabell %s, men lista gjeld tabell %s', p_tabell_id, l.tabell_id));
  END IF;
  RETURN l.tabell_id;
END $$;

-- Administration (not for the client): a user of the lists with groups and a home directory.
CREATE OR REPLACE FUNCTION lister.ny_brukar(p_usr text, p_namn text, p_grupper integer[]) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
  v_heim integer;
BEGIN
  INSERT INTO lister.brukarar (usr, namn) VALUES (p_usr, p_namn)
  ON CONFLICT (usr) DO UPDATE SET namn = EXCLUDED.namn;
  INSERT INTO lister.brukar_gruppe (usr, gruppe_id) SELECT p_usr, g FROM unnest(p_grupper) g ON CONFLICT DO NOTHING;
  SELECT katalog_id INTO v_heim FROM lister.katalog WHERE usr = p_usr AND forelder_id = 0 ORDER BY katalog_id LIMIT 1;
  IF v_heim IS NULL THEN
    INSERT INTO lister.katalog (forelder_id, namn, usr, gruppe_id, modus)
    VALUES (0, p_namn, p_usr, p_grupper[1], 0) RETURNING katalog_id INTO v_heim;
  END IF;
  RETURN v_heim;
END $$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA lister FROM PUBLIC;
REVOKE ALL ON ALL PROCEDURES IN SCHEMA lister FROM PUBLIC;

-- The package ------------------------------------------------------------------------------------
-- Each routine runs as the package's owner and asks the session's user's rights itself.
-- Out arguments are INOUT; the booleans are PL/SQL booleans (sys.diutil.bool_to_int converts).
CREATE SCHEMA IF NOT EXISTS lister__pakke;
GRANT USAGE ON SCHEMA lister__pakke TO PUBLIC;

-- Directories --

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_ny(INOUT p_katalog_id integer, p_namn text, p_forelder_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  f lister.katalog;
BEGIN
  PERFORM lister.krev_skrivbar_katalog(p_forelder_id);
  f := lister.katalog_rad(p_forelder_id);
  INSERT INTO lister.katalog (forelder_id, namn, usr, gruppe_id, modus)
  VALUES (p_forelder_id, lister.sjekk_namn(p_namn), session_user, f.gruppe_id, f.modus)
  RETURNING katalog_id INTO p_katalog_id;
  CALL lister.stemple_katalog(p_forelder_id);
END $$;

-- Deletes the directory with everything below it: directories, lists, their members, the reports
-- placed there, and the shortcuts that point to any of it. The directories below are locked before
-- their content is looked at, so that nothing is created in them or moved into them meanwhile: such
-- a change waits, and then finds the directory gone; one made before is deleted with the rest (or
-- keeps the directory when the user may not delete it).
CREATE OR REPLACE PROCEDURE lister__pakke.katalog_slett(p_katalog_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  k lister.katalog;
  v_forelder integer;
  v_ider integer[];
  v_laaste integer[];
BEGIN
  k := lister.katalog_rad(p_katalog_id, true);
  v_forelder := CASE WHEN k.forelder_id = k.katalog_id THEN 0 ELSE k.forelder_id END;
  IF v_forelder = 0 AND NOT lister.er_admin() THEN
    PERFORM lister.feil(-20114, format('Toppkatalogen «%s» kan ikkje slettast', k.namn));
  END IF;
  -- lock the tree until no directory came below it meanwhile
  v_laaste := '{}';
  LOOP
    SELECT array_agg(katalog_id ORDER BY katalog_id) INTO v_ider FROM lister.undertre(p_katalog_id);
    EXIT WHEN v_ider <@ v_laaste;
    PERFORM FROM lister.katalog WHERE katalog_id = ANY (v_ider) ORDER BY katalog_id FOR UPDATE;
    v_laaste := v_laaste || v_ider;
  END LOOP;
  PERFORM FROM lister.liste WHERE katalog_id = ANY (v_ider) ORDER BY liste_id FOR UPDATE;
  PERFORM FROM lister.rapport WHERE folder_id = ANY (v_ider) ORDER BY item_id FOR UPDATE;
  IF EXISTS (SELECT 1 FROM lister.katalog WHERE katalog_id = ANY (v_ider) AND NOT lister.kan_skrive(usr, gruppe_id, modus))
     OR EXISTS (SELECT 1 FROM lister.liste WHERE katalog_id = ANY (v_ider) AND NOT lister.kan_skrive(usr, gruppe_id, modus))
     OR EXISTS (SELECT 1 FROM lister.rapport WHERE folder_id = ANY (v_ider) AND NOT lister.kan_skrive(usr, gruppe_id, modus)) THEN
    PERFORM lister.feil(-20113, format('Katalogen «%s» inneheld noko du ikkje har rett til å slette', k.namn));
  END IF;
  DELETE FROM lister.rapport WHERE folder_id = ANY (v_ider);
  DELETE FROM lister.liste WHERE katalog_id = ANY (v_ider);
  DELETE FROM lister.katalog WHERE katalog_id = ANY (v_ider);
  IF v_forelder <> 0 THEN
    CALL lister.stemple_katalog(v_forelder);
  END IF;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_namn(p_katalog_id integer, p_namn text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  k lister.katalog;
BEGIN
  k := lister.katalog_rad(p_katalog_id, true);
  IF NOT lister.kan_skrive(k.usr, k.gruppe_id, k.modus) THEN
    PERFORM lister.feil(-20103, format('Du har ikkje rett til å endre katalogen «%s»', k.namn));
  END IF;
  UPDATE lister.katalog SET namn = lister.sjekk_namn(p_namn) WHERE katalog_id = p_katalog_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_eigar(p_katalog_id integer, p_usr text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.katalog_rad(p_katalog_id, true)).usr);
  UPDATE lister.katalog SET usr = lister.sjekk_brukar(p_usr) WHERE katalog_id = p_katalog_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_gruppe(p_katalog_id integer, p_gruppe_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.katalog_rad(p_katalog_id, true)).usr);
  UPDATE lister.katalog SET gruppe_id = lister.sjekk_gruppe(p_gruppe_id) WHERE katalog_id = p_katalog_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_modus(p_katalog_id integer, p_modus integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.katalog_rad(p_katalog_id, true)).usr);
  UPDATE lister.katalog SET modus = lister.sjekk_modus(p_modus) WHERE katalog_id = p_katalog_id;
END $$;

-- Moves the directory below another one (never into itself or below itself).
CREATE OR REPLACE PROCEDURE lister__pakke.katalog_forelder(p_katalog_id integer, p_forelder_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  k lister.katalog;
  v_gammal integer;
BEGIN
  k := lister.katalog_rad(p_katalog_id, true);
  v_gammal := CASE WHEN k.forelder_id = k.katalog_id THEN 0 ELSE k.forelder_id END;
  IF NOT lister.kan_skrive(k.usr, k.gruppe_id, k.modus) THEN
    PERFORM lister.feil(-20103, format('Du har ikkje rett til å endre katalogen «%s»', k.namn));
  END IF;
  IF p_forelder_id IS NOT DISTINCT FROM v_gammal THEN
    RETURN;
  END IF;
  IF p_forelder_id IN (SELECT katalog_id FROM lister.undertre(p_katalog_id)) THEN
    PERFORM lister.feil(-20111, 'Ein katalog kan ikkje flyttast inn i seg sjølv eller ein av underkatalogane sine');
  END IF;
  PERFORM lister.krev_skrivbar_katalog(v_gammal);
  PERFORM lister.krev_skrivbar_katalog(p_forelder_id);
  UPDATE lister.katalog SET forelder_id = p_forelder_id WHERE katalog_id = p_katalog_id;
  CALL lister.stemple_katalog(v_gammal);
  CALL lister.stemple_katalog(p_forelder_id);
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_type(p_katalog_id integer, p_katalogtype text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.katalog_rad(p_katalog_id, true)).usr);
  UPDATE lister.katalog SET katalogtype = lister.sjekk_katalogtype(p_katalogtype) WHERE katalog_id = p_katalog_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.katalog_modifisert(p_katalog_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  k lister.katalog;
BEGIN
  k := lister.katalog_rad(p_katalog_id, true);
  IF NOT lister.kan_skrive(k.usr, k.gruppe_id, k.modus) THEN
    PERFORM lister.feil(-20103, format('Du har ikkje rett til å endre katalogen «%s»', k.namn));
  END IF;
  UPDATE lister.katalog SET endra = lister.naa() WHERE katalog_id = p_katalog_id;
END $$;

-- Whether the user may change the directory: rename it and create, move and delete content in it.
CREATE OR REPLACE FUNCTION lister__pakke.katalog_skrivbar(p_katalog_id integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT lister.katalog_skrivbar(p_katalog_id)
$$;

-- "id#parent id#...#0": the directory and its ancestors up to the top level (null when the user
-- cannot see the directory). A row that is its own parent, or a loop, ends the path at 0, and so
-- does a parent the user cannot see: the directory is then one of his top directories, as in
-- lister__rotkatalogar, and the ids of what he may not see stay unknown to him.
CREATE OR REPLACE FUNCTION lister__pakke.katalog_sti(p_katalog_id integer) RETURNS varchar
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_sti text;
BEGIN
  IF p_katalog_id = 0 THEN
    RETURN '0';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM lister.katalog k
                  WHERE k.katalog_id = p_katalog_id AND lister.kan_lese(k.usr, k.gruppe_id, k.modus)) THEN
    RETURN NULL;
  END IF;
  WITH RECURSIVE s(id, forelder, nr, sett) AS (
    SELECT k.katalog_id, CASE WHEN k.forelder_id = k.katalog_id THEN 0 ELSE k.forelder_id END, 1, ARRAY[k.katalog_id]
      FROM lister.katalog k WHERE k.katalog_id = p_katalog_id
    UNION ALL
    SELECT k.katalog_id, CASE WHEN k.forelder_id = k.katalog_id THEN 0 ELSE k.forelder_id END, s.nr + 1,
           s.sett || k.katalog_id
      FROM s JOIN lister.katalog k ON k.katalog_id = s.forelder
     WHERE s.forelder <> 0 AND NOT k.katalog_id = ANY (s.sett) AND lister.kan_lese(k.usr, k.gruppe_id, k.modus)
  )
  SELECT string_agg(id::text, '#' ORDER BY nr) INTO v_sti FROM s;
  RETURN v_sti || '#0';
END $$;

-- Lists --

CREATE OR REPLACE PROCEDURE lister__pakke.liste_ny(INOUT p_liste_id integer, p_katalog_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  p_liste_id := lister.ny_liste(p_katalog_id, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_ny(INOUT p_liste_id integer, p_katalog_id integer, p_tabell_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  p_liste_id := lister.ny_liste(p_katalog_id, p_tabell_id, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
END $$;

-- The full form, also for shortcuts. A null group or mode takes the directory's; the owner is the
-- session's user (null or that name).
CREATE OR REPLACE PROCEDURE lister__pakke.liste_ny(INOUT p_liste_id integer, p_katalog_id integer, p_tabell_id integer,
                                                   p_namn text, p_usr text, p_gruppe_id integer, p_modus integer,
                                                   p_sporring text, p_kommentar text, p_snarvegtype text,
                                                   p_snarveg_til_liste_id integer, p_snarveg_til_katalog_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  p_liste_id := lister.ny_liste(p_katalog_id, p_tabell_id, p_namn, p_usr, p_gruppe_id, p_modus, p_sporring, p_kommentar,
                                p_snarvegtype, p_snarveg_til_liste_id, p_snarveg_til_katalog_id);
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_slett(p_liste_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  PERFORM lister.krev_skrivbar_liste(l);
  DELETE FROM lister.liste WHERE liste_id = p_liste_id;
  CALL lister.stemple_katalog(l.katalog_id);
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_namn(p_liste_id integer, p_namn text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  PERFORM lister.krev_skrivbar_liste(l);
  UPDATE lister.liste SET namn = lister.sjekk_namn(p_namn, l.snarvegtype IS NOT NULL) WHERE liste_id = p_liste_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_sporring(p_liste_id integer, p_sporring text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  PERFORM lister.krev_skrivbar_liste(l);
  IF l.snarvegtype IS NOT NULL AND coalesce(p_sporring, '') <> '' THEN
    PERFORM lister.feil(-20116, 'Ein snarveg har inga spørring');
  END IF;
  UPDATE lister.liste SET sporring = lister.sjekk_tekst(p_sporring, lister.maks_sporring(), 'Spørringa')
   WHERE liste_id = p_liste_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_kommentar(p_liste_id integer, p_kommentar text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_skrivbar_liste(lister.liste_rad(p_liste_id, true));
  UPDATE lister.liste SET kommentar = lister.sjekk_tekst(p_kommentar, 4000, 'Kommentaren') WHERE liste_id = p_liste_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_brukardata(p_liste_id integer, p_brukardata text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_skrivbar_liste(lister.liste_rad(p_liste_id, true));
  UPDATE lister.liste SET brukardata = lister.sjekk_tekst(p_brukardata, 4000, 'Brukardata') WHERE liste_id = p_liste_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_eigar(p_liste_id integer, p_usr text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.liste_rad(p_liste_id, true)).usr);
  UPDATE lister.liste SET usr = lister.sjekk_brukar(p_usr) WHERE liste_id = p_liste_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_gruppe(p_liste_id integer, p_gruppe_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.liste_rad(p_liste_id, true)).usr);
  UPDATE lister.liste SET gruppe_id = lister.sjekk_gruppe(p_gruppe_id) WHERE liste_id = p_liste_id;
END $$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_modus(p_liste_id integer, p_modus integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_eigar((lister.liste_rad(p_liste_id, true)).usr);
  UPDATE lister.liste SET modus = lister.sjekk_modus(p_modus) WHERE liste_id = p_liste_id;
END $$;

-- Sets the table of the list's objects (null or 0: several tables); refused when the list holds
-- objects of another table.
CREATE OR REPLACE PROCEDURE lister__pakke.liste_tabell(p_liste_id integer, p_tabell_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  PERFORM lister.krev_skrivbar_liste(l);
  PERFORM lister.sjekk_tabell(p_tabell_id);
  IF l.snarvegtype = 'SOKJESKJEMA' AND coalesce(p_tabell_id, 0) = 0 THEN
    PERFORM lister.feil(-20118, 'Ein snarveg til eit søkjeskjema må ha ein tabell');
  END IF;
  IF coalesce(p_tabell_id, 0) <> 0
     AND EXISTS (SELECT 1 FROM lister.listedata WHERE liste_id = p_liste_id AND tabell_id <> p_tabell_id) THEN
    PERFORM lister.feil(-20120, 'Lista har objekt frå ein annan tabell');
  END IF;
  UPDATE lister.liste SET tabell_id = p_tabell_id WHERE liste_id = p_liste_id;
END $$;

-- Moves the list to another directory.
CREATE OR REPLACE PROCEDURE lister__pakke.liste_katalog(p_liste_id integer, p_katalog_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  PERFORM lister.krev_skrivbar_liste(l);
  IF p_katalog_id IS NOT DISTINCT FROM l.katalog_id THEN
    RETURN;
  END IF;
  PERFORM lister.krev_skrivbar_katalog(l.katalog_id);
  PERFORM lister.krev_skrivbar_katalog(p_katalog_id);
  UPDATE lister.liste SET katalog_id = p_katalog_id WHERE liste_id = p_liste_id;
  CALL lister.stemple_katalog(l.katalog_id);
  CALL lister.stemple_katalog(p_katalog_id);
END $$;

-- The directory of the list (0 when the user cannot see the list).
CREATE OR REPLACE FUNCTION lister__pakke.liste_katalog(p_liste_id integer) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT l.katalog_id FROM lister.liste l
                    WHERE l.liste_id = p_liste_id AND lister.kan_lese(l.usr, l.gruppe_id, l.modus)), 0)
$$;

CREATE OR REPLACE PROCEDURE lister__pakke.liste_modifisert(p_liste_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM lister.krev_skrivbar_liste(lister.liste_rad(p_liste_id, true));
  UPDATE lister.liste SET endra = lister.naa() WHERE liste_id = p_liste_id;
END $$;

-- Whether the user may change the list: rename it, edit its query and comment, add and remove
-- objects, move and delete it.
CREATE OR REPLACE FUNCTION lister__pakke.liste_skrivbar(p_liste_id integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT lister.kan_lese(l.usr, l.gruppe_id, l.modus) AND lister.kan_skrive(l.usr, l.gruppe_id, l.modus)
                     FROM lister.liste l WHERE l.liste_id = p_liste_id), false)
$$;

-- Adds objects to a pick list; gives back the ids that were not there before, in the order given
-- (each once; null ids are skipped).
CREATE OR REPLACE PROCEDURE lister__pakke.liste_sett_inn(p_liste_id integer, p_tabell_id integer, p_ider integer[],
                                                         INOUT p_lagt_til integer[])
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
  v_tabell integer;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  v_tabell := lister.plukkliste_tabell(l, p_tabell_id);
  WITH inn AS (
    SELECT DISTINCT ON (u.id) u.id, u.nr FROM unnest(p_ider) WITH ORDINALITY AS u(id, nr)
     WHERE u.id IS NOT NULL ORDER BY u.id, u.nr
  ), ny AS (
    INSERT INTO lister.listedata (liste_id, tabell_id, objekt_id)
    SELECT p_liste_id, v_tabell, inn.id FROM inn ORDER BY inn.nr
    ON CONFLICT DO NOTHING
    RETURNING objekt_id
  )
  SELECT coalesce(array_agg(ny.objekt_id ORDER BY inn.nr), '{}') INTO p_lagt_til
    FROM ny JOIN inn ON inn.id = ny.objekt_id;
  IF cardinality(p_lagt_til) > 0 THEN
    UPDATE lister.liste SET endra = lister.naa() WHERE liste_id = p_liste_id;
  END IF;
END $$;

-- Takes one object out of a pick list (nothing when it is not there).
CREATE OR REPLACE PROCEDURE lister__pakke.liste_ta_ut(p_liste_id integer, p_tabell_id integer, p_objekt_id integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  l lister.liste;
  v_tabell integer;
BEGIN
  l := lister.liste_rad(p_liste_id, true);
  IF coalesce(l.tabell_id, 0) = 0 AND coalesce(p_tabell_id, 0) = 0 THEN
    -- a list of several tables, asked without a table: the object of any table
    PERFORM lister.krev_skrivbar_liste(l);
    IF l.snarvegtype IS NOT NULL OR l.sporring IS NOT NULL THEN
      PERFORM lister.feil(-20116, 'Berre plukklister kan få objekt lagde til eller tekne ut');
    END IF;
    DELETE FROM lister.listedata WHERE liste_id = p_liste_id AND objekt_id = p_objekt_id;
  ELSE
    v_tabell := lister.plukkliste_tabell(l, p_tabell_id);
    DELETE FROM lister.listedata WHERE liste_id = p_liste_id AND tabell_id = v_tabell AND objekt_id = p_objekt_id;
  END IF;
  IF FOUND THEN
    UPDATE lister.liste SET endra = lister.naa() WHERE liste_id = p_liste_id;
  END IF;
END $$;

-- Merging objects (metoder.merge_entities) moves the members that are merged objects of the table
-- to the kept object, in the pick lists the user may change; a member that would then be there
-- twice goes. Lists the user cannot see or change keep their members as they are. Ids that are no
-- integers are in no list.
CREATE OR REPLACE FUNCTION lister__pakke.flytt_objekt(p_tabell_id numeric, p_ider text[], p_til text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_tabell integer;
  v_til integer;
  v_ider integer[];
  v_lister integer[];
BEGIN
  v_tabell := lister.heiltal(p_tabell_id::text);
  v_til := lister.heiltal(p_til);
  IF v_tabell IS NULL OR v_til IS NULL THEN
    RETURN;
  END IF;
  SELECT coalesce(array_agg(DISTINCT lister.heiltal(x)), '{}') INTO v_ider
    FROM unnest(p_ider) x WHERE lister.heiltal(x) IS NOT NULL AND lister.heiltal(x) <> v_til;
  IF cardinality(v_ider) = 0 THEN
    RETURN;
  END IF;
  SELECT coalesce(array_agg(t.liste_id), '{}') INTO v_lister
    FROM (SELECT l.liste_id FROM lister.liste l
           WHERE l.liste_id IN (SELECT d.liste_id FROM lister.listedata d
                                 WHERE d.tabell_id = v_tabell AND d.objekt_id = ANY (v_ider))
             AND lister.kan_lese(l.usr, l.gruppe_id, l.modus) AND lister.kan_skrive(l.usr, l.gruppe_id, l.modus)
           ORDER BY l.liste_id FOR UPDATE) t;
  IF cardinality(v_lister) = 0 THEN
    RETURN;
  END IF;
  DELETE FROM lister.listedata d
   WHERE d.liste_id = ANY (v_lister) AND d.tabell_id = v_tabell AND d.objekt_id = ANY (v_ider)
     AND EXISTS (SELECT 1 FROM lister.listedata k
                  WHERE k.liste_id = d.liste_id AND k.tabell_id = d.tabell_id
                    AND (k.objekt_id = v_til OR (k.objekt_id = ANY (v_ider) AND k.objekt_id < d.objekt_id)));
  UPDATE lister.listedata SET objekt_id = v_til
   WHERE liste_id = ANY (v_lister) AND tabell_id = v_tabell AND objekt_id = ANY (v_ider);
  UPDATE lister.liste SET endra = lister.naa() WHERE liste_id = ANY (v_lister);
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA lister__pakke TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA lister__pakke TO PUBLIC;

-- The list views take no writes, whatever is granted on them later: the package makes the changes.
CREATE OR REPLACE FUNCTION lister.berre_gjennom_pakka() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM qiv_support.raise_application_error(-20123, 'Lister og katalogar vert berre endra gjennom lister__pakke');
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION lister.berre_gjennom_pakka() FROM PUBLIC;
DO $$
DECLARE
  v text;
BEGIN
  FOREACH v IN ARRAY ARRAY['lister__katalog', 'lister__rotkatalogar', 'lister__liste', 'lister__listedata',
                           'lister__brukarar', 'lister__grupper', 'lister__brukar_gruppe', 'lister__modus',
                           'lister__katalogtyper'] LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS berre_gjennom_pakka ON qiv_support.%I', v);
    EXECUTE format('CREATE TRIGGER berre_gjennom_pakka INSTEAD OF INSERT OR UPDATE OR DELETE ON qiv_support.%I '
                   'FOR EACH ROW EXECUTE FUNCTION lister.berre_gjennom_pakka()', v);
  END LOOP;
END $$;

-- Reports: delete and move through the view ------------------------------------------------------
CREATE OR REPLACE FUNCTION lister.rapport_endring() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r lister.rapport;
BEGIN
  SELECT * INTO r FROM lister.rapport WHERE item_id = OLD.item_id FOR UPDATE;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  IF NOT lister.kan_skrive(r.usr, r.gruppe_id, r.modus) THEN
    PERFORM lister.feil(-20122, format('Du har ikkje rett til å endre rapporten «%s»', r.item_name));
  END IF;
  IF TG_OP = 'DELETE' THEN
    DELETE FROM lister.rapport WHERE item_id = r.item_id;
    IF r.folder_id <> 0 THEN
      CALL lister.stemple_katalog(r.folder_id);
    END IF;
    RETURN OLD;
  END IF;
  IF NEW.folder_id IS DISTINCT FROM r.folder_id THEN
    PERFORM lister.krev_skrivbar_katalog(r.folder_id);
    PERFORM lister.krev_skrivbar_katalog(NEW.folder_id);
    UPDATE lister.rapport SET folder_id = NEW.folder_id WHERE item_id = r.item_id;
    CALL lister.stemple_katalog(r.folder_id);
    CALL lister.stemple_katalog(NEW.folder_id);
  END IF;
  RETURN NEW;
END $$;
REVOKE ALL ON FUNCTION lister.rapport_endring() FROM PUBLIC;

DROP TRIGGER IF EXISTS rapport_endring ON qiv_support.rapporter__rapport;
CREATE TRIGGER rapport_endring INSTEAD OF UPDATE OR DELETE ON qiv_support.rapporter__rapport
  FOR EACH ROW EXECUTE FUNCTION lister.rapport_endring();

-- The members of the lists are moved by the lists' own mover when objects are merged.
INSERT INTO metoder.objektreferanse (tabell, tabell_id_felt, objekt_id_felt, flytter)
VALUES ('lister.listedata', 'tabell_id', 'objekt_id', 'lister__pakke.flytt_objekt')
ON CONFLICT (tabell, tabell_id_felt, objekt_id_felt) DO UPDATE SET flytter = EXCLUDED.flytter;
