-- The users' own schema and the shared schema qiv_felles. The layer's test tables are in
-- db/test/, which only the tests' database loads.
CREATE SCHEMA IF NOT EXISTS kolvane;
CREATE SCHEMA IF NOT EXISTS qiv_felles;
-- The schema is the everyday user's own: he may create in it. Nobody else may, since it comes
-- first in his sessions' search path, before the support schemas and pg_catalog.
GRANT USAGE, CREATE ON SCHEMA kolvane TO "KOLVANE";
GRANT USAGE ON SCHEMA kolvane TO "KOLVANE_ADMIN";
GRANT USAGE ON SCHEMA qiv_felles TO PUBLIC;
