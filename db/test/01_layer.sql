-- The tables the tests of the database layer and the framework work on. Loaded only into the
-- tests' database (./test, scripts/devdb), never into the demo database: the everyday user may
-- write them.

-- Sequences, CLOB, BLOB and BFILE columns, and a table of the shared schema.
CREATE SEQUENCE IF NOT EXISTS kolvane.test_seq START 1000;
GRANT USAGE, SELECT ON SEQUENCE kolvane.test_seq TO "KOLVANE", "KOLVANE_ADMIN";

CREATE TABLE IF NOT EXISTS kolvane.lob_test (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(100),
  tekst text,         -- CLOB
  data bytea,         -- BLOB
  fil qiv_support.bfile
);
GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.lob_test TO "KOLVANE", "KOLVANE_ADMIN";

CREATE TABLE IF NOT EXISTS qiv_felles.felles_info (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  tekst varchar(200)
);
GRANT SELECT ON qiv_felles.felles_info TO PUBLIC;
INSERT INTO qiv_felles.felles_info (id, tekst) VALUES (1, 'Felles skjema') ON CONFLICT DO NOTHING;

-- Datasets: a master and its details, keys from a sequence, a CLOB and a BLOB.
CREATE SEQUENCE IF NOT EXISTS kolvane.ds_seq START 1000;
GRANT USAGE, SELECT ON SEQUENCE kolvane.ds_seq TO "KOLVANE", "KOLVANE_ADMIN";
CREATE TABLE IF NOT EXISTS kolvane.ds_mester (
  id integer PRIMARY KEY,
  navn varchar(50),
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE
);
CREATE TABLE IF NOT EXISTS kolvane.ds_detalj (
  id integer PRIMARY KEY,
  mester_id integer REFERENCES kolvane.ds_mester(id),
  tekst varchar(50),
  notat text,     -- CLOB
  bilde bytea,    -- BLOB
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE
);
GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.ds_mester, kolvane.ds_detalj TO "KOLVANE", "KOLVANE_ADMIN";

-- BLOB locators: the column holds a large object, which goes with its row.
CREATE TABLE IF NOT EXISTS kolvane.lob_locator_test (
  rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  id integer PRIMARY KEY,
  navn varchar(100),
  data qiv_support.blob
);
GRANT SELECT, INSERT, UPDATE, DELETE ON kolvane.lob_locator_test TO "KOLVANE", "KOLVANE_ADMIN";
DROP TRIGGER IF EXISTS lob_locator_test_unlink ON kolvane.lob_locator_test;
CREATE TRIGGER lob_locator_test_unlink AFTER INSERT OR UPDATE OF data OR DELETE ON kolvane.lob_locator_test
  FOR EACH ROW EXECUTE FUNCTION qiv_support.blob_unlink('data');
