-- Roles are cluster-wide; this script may run once per database, so every step checks first.
-- Names are upper case, as Oracle reports them; the layer logs on with the upper-cased name.
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT * FROM (VALUES
      ('QIV_BRUKER', false, NULL), ('QIV_ADMIN', false, NULL), ('FOTO_BRUKER', false, NULL),
      ('TOPARK_BRUKER', false, NULL),
      ('DEVELOPER', false, NULL), ('QIVR_LOKALADM', false, NULL), -- administration (broadcast messages)
      ('KOLVANE', true, 'kolvane'),            -- the museum's everyday user (demo and tests)
      ('KOLVANE_ADMIN', true, 'kolvane'),      -- an administrator
      ('KOLVANE_NOROLE', true, 'kolvane')      -- a user without any roles
    ) AS t(name, login, pw)
  LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r.name) THEN
      IF r.login THEN
        EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r.name, r.pw);
      ELSE
        EXECUTE format('CREATE ROLE %I NOLOGIN', r.name);
      END IF;
    END IF;
  END LOOP;
END $$;

GRANT "QIV_BRUKER", "FOTO_BRUKER", "TOPARK_BRUKER" TO "KOLVANE";
GRANT "QIV_BRUKER", "QIV_ADMIN", "FOTO_BRUKER", "TOPARK_BRUKER", "QIVR_LOKALADM" TO "KOLVANE_ADMIN";
-- Server files (BFILE columns) are read through qiv_support.bfile_read, which runs as its owner.
-- A reader of the archive: an everyday user without TOPARK_BRUKER (he reads, the archive refuses his changes).
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'KOLVANE_LESER') THEN
    CREATE ROLE "KOLVANE_LESER" LOGIN PASSWORD 'kolvane';
  END IF;
END $$;
GRANT "QIV_BRUKER", "FOTO_BRUKER" TO "KOLVANE_LESER";
-- The demo's users of the natural-history collection and of the archive: each application has a
-- user of its own, whose navigator holds the shortcuts of that application's group.
DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['KOLVANE_NH', 'KOLVANE_ARKIV'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
      EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', r, 'kolvane');
    END IF;
  END LOOP;
END $$;
GRANT "QIV_BRUKER", "FOTO_BRUKER" TO "KOLVANE_NH";
GRANT "QIV_BRUKER", "TOPARK_BRUKER" TO "KOLVANE_ARKIV";
