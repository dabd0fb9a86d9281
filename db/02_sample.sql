-- The users' own schemas and small sample tables for the database layer.
CREATE SCHEMA IF NOT EXISTS kolvane;
CREATE SCHEMA IF NOT EXISTS qiv_felles;
GRANT USAGE, CREATE ON SCHEMA kolvane TO "KOLVANE", "KOLVANE_ADMIN";
GRANT USAGE ON SCHEMA qiv_felles TO PUBLIC;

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
