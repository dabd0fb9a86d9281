#!/usr/bin/env bash
# Shared set-up for ./run and ./test: packages, build, and the project's own PostgreSQL.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${KOLVANE_BUILD_DIR:-$ROOT/build}"
PG_BIN=/usr/lib/postgresql/15/bin

PACKAGES=(cmake g++ ninja-build ccache pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n libqt6sql6-psql
  libpoppler-qt6-dev libtiff-dev libjpeg-dev zlib1g-dev libminizip-dev libpq-dev libxlsxwriter-dev
  postgresql-15 postgresql-15-orafce
  googletest libgtest-dev libgmock-dev
  xvfb xauth imagemagick fonts-dejavu-core python3
  libtiff-tools)

say() { printf '\033[1m== %s\033[0m\n' "$*"; }
die() { printf '\033[31mfeil: %s\033[0m\n' "$*" >&2; exit 1; }

need_root() {
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null; then exec sudo -E "$0" "$@"; fi
    die "kjør som root eller med sudo"
  fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installerer: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || die "apt-get update feilet"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || die "apt-get install feilet"
  fi
}

# build [TARGET...]: configures and builds the given targets (everything without any).
build() {
  say "bygger ($BUILD_DIR)"
  local launcher=() targets=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${KOLVANE_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j"${KOLVANE_JOBS:-$(nproc)}" "${targets[@]}"
}

# The server's folder must be reachable by the postgres user; fall back to /var/tmp otherwise.
pg_base() {
  local base="$ROOT/var"
  mkdir -p "$base"
  if ! runuser -u postgres -- test -x "$base" 2>/dev/null; then
    base="/var/tmp/kolvane-$(printf '%s' "$ROOT" | md5sum | cut -c1-8)"
    mkdir -p "$base"
  fi
  chmod 755 "$base"
  printf '%s' "$base"
}

# pg_start NAME PORT [fsync]: start (after initdb when new) the cluster NAME on PORT. The port
# given always holds: a cluster made or running on another port is moved to this one. fsync "on"
# (the default) makes a server that keeps every commit it acknowledged, through a crash too;
# "off" a throw-away one that is quicker and may lose them (the test servers). The choice holds
# for a cluster made before as well.
pg_start() {
  local name=$1 port=$2 fsync=${3:-on} base data sock before
  base=$(pg_base)
  data="$base/pg-$name"; sock="$base/sock-$name"
  mkdir -p "$sock"; chown postgres:postgres "$sock"; chmod 755 "$sock"
  if [ ! -f "$data/PG_VERSION" ]; then
    say "initdb $data"
    mkdir -p "$data"; chown postgres:postgres "$data"; chmod 700 "$data"
    runuser -u postgres -- "$PG_BIN/initdb" -D "$data" -E UTF8 --locale=C.UTF-8 -A trust -U postgres >/dev/null \
      || die "initdb feilet"
    cat > "$data/pg_hba.conf" <<HBA
local   all   postgres                 trust
local   all   all                      scram-sha-256
host    all   all      127.0.0.1/32    scram-sha-256
host    all   all      ::1/128         scram-sha-256
HBA
    cat >> "$data/postgresql.conf" <<CONF
listen_addresses = 'localhost'
port = $port
unix_socket_directories = '$sock'
fsync = $fsync
synchronous_commit = $fsync
full_page_writes = $fsync
max_connections = 300
password_encryption = scram-sha-256
log_min_messages = warning
logging_collector = off
CONF
    chown postgres:postgres "$data/pg_hba.conf"
  fi
  # Registering media writes much (a photograph's bytes go through the WAL): room for a batch of
  # them between two checkpoints, so that a commit seldom waits for a checkpoint's flush to disk.
  # (initdb writes its own max_wal_size line; a line of ours goes at the end where there is none.)
  before=$(md5sum < "$data/postgresql.conf")
  local setting
  for setting in max_wal_size checkpoint_timeout; do
    grep -q "^$setting = " "$data/postgresql.conf" \
      || printf '%s = x\n' "$setting" | runuser -u postgres -- tee -a "$data/postgresql.conf" >/dev/null
  done
  runuser -u postgres -- sed -i -e "s/^port = .*/port = $port/" -e "s/^fsync = .*/fsync = $fsync/" \
    -e "s/^synchronous_commit = .*/synchronous_commit = $fsync/" -e "s/^full_page_writes = .*/full_page_writes = $fsync/" \
    -e "s/^max_wal_size = .*/max_wal_size = 8GB/" -e "s/^checkpoint_timeout = .*/checkpoint_timeout = 15min/" \
    "$data/postgresql.conf"
  if runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    # The fourth line of postmaster.pid is the port the server listens on.
    if [ "$(runuser -u postgres -- sed -n 4p "$data/postmaster.pid" 2>/dev/null)" = "$port" ]; then
      # The durability settings take effect on a reload.
      [ "$(md5sum < "$data/postgresql.conf")" = "$before" ] \
        || runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$data" reload >/dev/null || die "PostgreSQL tok ikke de nye innstillingene"
      return 0
    fi
    say "flytter PostgreSQL ($name) til port $port"
    runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$data" -m fast -w stop >/dev/null || die "PostgreSQL stoppet ikke"
  fi
  say "starter PostgreSQL ($name, port $port)"
  runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 start >/dev/null \
    || { tail -20 "$data/server.log" >&2; die "PostgreSQL startet ikke"; }
}

pg_stop() {
  local name=$1 base data
  base=$(pg_base); data="$base/pg-$name"
  [ -f "$data/PG_VERSION" ] || return 0
  runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
}

pg_destroy() {
  local name=$1 base
  pg_stop "$name"; base=$(pg_base)
  rm -rf "$base/pg-$name" "$base/sock-$name"
}

# psql as the superuser over the cluster's socket.
pg_psql() {
  local name=$1 port=$2; shift 2
  runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -h "$(pg_base)/sock-$name" -p "$port" "$@"
}

# Write a libpq service file naming the cluster, so the program can log on with @kolvane.
pg_service_file() {
  local name=$1 port=$2 db=$3 svc=$4 file
  file="$(pg_base)/pg_service.conf"
  cat > "$file" <<SVC
[$svc]
host=127.0.0.1
port=$port
dbname=$db
SVC
  chmod 644 "$file"
  printf '%s' "$file"
}

# demo_media COUNT: the demo's media files of COUNT photo cards (scripts/demo_media.py), made once
# and kept in var/; prints the manifest that db/51_media_demo.sql reads.
demo_media() {
  [ -f "$(pg_base)/demo-media/manifest-$1.tsv" ] \
    || say "lager bildene og dokumentene til demodatabasen ($1 fotokort; første gang tar det litt tid)" >&2
  python3 "$ROOT/scripts/demo_media.py" "$(pg_base)/demo-media" "$1" || die "demomediene ble ikke laget"
}

# db_create NAME PORT DBNAME [test]: a new database with every script of db/ loaded, in order;
# with "test" the scripts of db/test/ (the tests' own tables) after them, and the media of a
# dozen photo cards instead of a few hundred.
db_create() {
  local name=$1 port=$2 db=$3 f files manifest
  pg_psql "$name" "$port" -d postgres -c "DROP DATABASE IF EXISTS \"$db\" WITH (FORCE)" >/dev/null
  pg_psql "$name" "$port" -d postgres -c "CREATE DATABASE \"$db\"" >/dev/null
  files=("$ROOT"/db/[0-9]*.sql)
  [ "${4:-}" = test ] && files+=("$ROOT"/db/test/[0-9]*.sql)
  manifest=$(demo_media "$([ "${4:-}" = test ] && echo 12 || echo 300)")
  for f in "${files[@]}"; do
    pg_psql "$name" "$port" -d "$db" -v demo_media_manifest="$manifest" -f "$f" >/dev/null 2>"$(pg_base)/db-load.err" \
      || { cat "$(pg_base)/db-load.err" >&2; die "lasting av $(basename "$f") feilet"; }
  done
}

# test_template NAME PORT: the tests' template database (kolvane_test_tmpl, db/ with db/test/) on
# the cluster NAME, which has none yet.
test_template() {
  db_create "$1" "$2" kolvane_test_tmpl test
  pg_psql "$1" "$2" -d postgres -c "ALTER DATABASE kolvane_test_tmpl WITH IS_TEMPLATE true" >/dev/null
}

db_checksum() { cat "$ROOT"/db/[0-9]*.sql "$ROOT"/scripts/demo_media.py | md5sum | cut -c1-32; }
