#!/usr/bin/env bash
# Builds the Vorlind program and starts it. Arguments go to the program.
#
# By default it runs the whole road on this machine: it builds the local development server and a
# program configured for it (in build-dev/), starts the server, starts the program and stops the
# server when the program ends. With --no-server it builds and starts the program of build/ as it
# is configured (without settings it can only say that it is not fully set up).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = "--no-server" ]; then
  shift
  build="${VORLIND_BUILD_DIR:-$root/build}"
  "$root/scripts/deps.sh"
  "$root/scripts/configure.sh"
  cmake --build "$build" -j2 --target Vorlind
  exec "$build/host/Vorlind" "$@"
fi

build="${VORLIND_DEV_BUILD_DIR:-$root/build-dev}"
data="${VORLIND_DEV_DATA:-$build/devserver-data}"
port="${VORLIND_DEV_PORT:-54321}"
origin="https://127.0.0.1:$port"
key="vorlind-dev-publishable-key"

"$root/scripts/deps.sh"
echo "Configuring a development build in $build (server $origin) ..."
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VORLIND_BUILD_TYPE:-Release}" \
  -DVORLIND_BUILD_TESTS=OFF \
  -DSUPABASE_URL="$origin" -DSUPABASE_PUBLISHABLE_KEY="$key" -DWEBSITE_URL="$origin" \
  -DVORLIND_CUSTOMER_TERMS_VERSION="customer-2026-11-27.1" \
  -DVORLIND_DEV_CA_FILE="$data/tls/ca.pem" >/dev/null
echo "Building the development server and the program (the first build takes a while) ..."
cmake --build "$build" -j2 --target vorlind-devserver Vorlind

mkdir -p "$data"
"$build/tools/devserver/vorlind-devserver" --data "$data" --port "$port" --key "$key" \
  > >(sed -u 's/^/[devserver] /') 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The development server did not start (see the lines above)." >&2
    exit 1
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done

cat <<INFO

The development server runs on $origin.
  Its data (state.sqlite, objects/, tls/ca.pem) lives in $data;
  delete that folder to start from nothing.
  Sign in with any e-mail address: the code is not mailed but appears in this terminal,
  in a line "[devserver] Sign-in code for <address>: <code>".
  The server stops when the program ends.

INFO
status=0
"$build/host/Vorlind" "$@" || status=$?
exit "$status"
