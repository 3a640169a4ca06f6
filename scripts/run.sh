#!/usr/bin/env bash
# Builds the Vorlind program and starts it. Arguments go to the program.
#
# By default it runs the whole road on this machine: it builds the local development server and a
# program configured for it (in build-dev/), starts the server, starts the program and stops the
# server when the program ends. With --no-server it builds and starts the program of build/ as it
# is configured (without settings it can only say that it is not fully set up).
#
# The program keeps its sign-in and the keys of the documents waiting on this device in the
# desktop's Secret Service. When none answers on the session bus (a fresh machine, a bare X
# session), the run gets a private session bus with an unlocked keyring of its own, kept per home
# as a desktop's keyring is (${XDG_DATA_HOME:-~/.local/share}/vorlind-dev-keyring, or
# VORLIND_DEV_KEYRING), and both stop when the program ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

cleanups=()
cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
}
trap cleanup EXIT

# Whether a name is owned on the session bus the program would use. Without an address and
# without the user bus socket nothing is asked, so that libdbus never launches a bus of its own.
bus_has_owner() {
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/bus" ]; then
    return 1
  fi
  dbus-send --session --print-reply=literal --reply-timeout=3000 --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

# QtKeychain talks to the Secret Service, or to KWallet on a KDE desktop.
secret_service_answers() {
  local name
  for name in org.freedesktop.secrets org.kde.kwalletd5 org.kde.kwalletd; do
    if bus_has_owner "$name"; then return 0; fi
  done
  return 1
}

use_private_keyring() {
  local keyring="${VORLIND_DEV_KEYRING:-${XDG_DATA_HOME:-$HOME/.local/share}/vorlind-dev-keyring}" run bus
  mkdir -p "$keyring/data"
  chmod 700 "$keyring" "$keyring/data"
  # The daemon's sockets go to a short folder of its own, never into the desktop's runtime folder.
  run="$(mktemp -d)"
  cleanups+=("rm -rf '$run'")
  bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
  cleanups+=("kill ${bus##*$'\n'} 2>/dev/null")
  export DBUS_SESSION_BUS_ADDRESS="${bus%%$'\n'*}"
  # The keyring holds this development run's data alone; its password is a setting, not a secret.
  printf '%s' "${VORLIND_DEV_KEYRING_PASSWORD:-vorlind-dev}" | XDG_RUNTIME_DIR="$run" XDG_DATA_HOME="$keyring/data" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$keyring/daemon.log" 2>&1 &
  local daemon=$!
  cleanups+=("kill $daemon 2>/dev/null; wait $daemon 2>/dev/null")
  local tries=0
  until bus_has_owner org.freedesktop.secrets; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
      echo "The keyring daemon did not start; see $keyring/daemon.log." >&2
      exit 1
    fi
    sleep 0.05
  done
  echo "No Secret Service answers on the session bus: this run uses a private session bus and an unlocked keyring in $keyring, stopped when the program ends."
}

# Build jobs: ninja's own default (the cores this process may use, plus two), fewer where the
# memory available would not hold about 1.5 GiB per compiler. VORLIND_BUILD_JOBS sets it.
build_jobs() {
  if [ -n "${VORLIND_BUILD_JOBS:-}" ]; then echo "$VORLIND_BUILD_JOBS"; return; fi
  local cores jobs available
  cores="$(nproc)"
  jobs=$((cores > 2 ? cores + 2 : cores + 1))
  available="$(awk '/^MemAvailable:/ { print int($2 / (1536 * 1024)) }' /proc/meminfo 2>/dev/null || echo 0)"
  if [ "${available:-0}" -ge 1 ] && [ "$available" -lt "$jobs" ]; then jobs="$available"; fi
  echo "$jobs"
}

# Builds targets of a build folder with ninja's own progress line, and before a cold build (the
# program not built yet) says in one line how long it will take: each compile at what such a
# compile took on average in a cold build without ccache (docs/performance.md): a batch of a
# layer's sources (cmake/VorlindUnity.cmake) 10 s of one core, a precompiled header 11 s, any
# other file 4 s; shared by the jobs, at most one per core. The steps that compile nothing (code
# generators, archives, links) are counted too, as ninja's progress line counts them, but not
# timed: together they take a few seconds.
build_targets() {
  local build="$1" jobs batches=0 headers=0 files=0 steps=0 seconds minutes commands compiles
  shift
  jobs="$(build_jobs)"
  if [ ! -e "$build/host/Vorlind" ]; then
    commands="$(ninja -C "$build" -t commands "$@" 2>/dev/null || true)"
    steps="$(grep -c . <<<"$commands" || true)"
    compiles="$(grep -- ' -c ' <<<"$commands" || true)"
    batches="$(grep -c -- '/unity/[^ ]*\.cpp$' <<<"$compiles" || true)"
    headers="$(grep -c -- 'cmake_pch\.hxx\.cxx$' <<<"$compiles" || true)"
    files=$(($(grep -c . <<<"$compiles" || true) - batches - headers))
  fi
  if [ $((batches + headers + files)) -gt 0 ]; then
    seconds=$(((batches * 10 + headers * 11 + files * 4) / (jobs < $(nproc) ? jobs : $(nproc))))
    minutes=$(((seconds + 59) / 60))
    echo "Cold build: $steps steps, $((batches + headers + files)) of them compiles ($batches batches), with $jobs jobs on $(nproc) cores, about $minutes min on an idle machine (less for what ccache holds, more while other builds run)."
  fi
  export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %p %es] }"
  cmake --build "$build" -j "$jobs" --target "$@"
}

if [ "${1:-}" = "--no-server" ]; then
  shift
  build="${VORLIND_BUILD_DIR:-$root/build}"
  "$root/scripts/deps.sh"
  "$root/scripts/configure.sh"
  build_targets "$build" Vorlind
  if ! secret_service_answers; then use_private_keyring; fi
  status=0
  "$build/host/Vorlind" "$@" || status=$?
  exit "$status"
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
echo "Building the development server and the program ..."
build_targets "$build" vorlind-devserver Vorlind

# Another development server (someone else's run, a test) may hold the port already.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "Port $port is in use. A second development server needs a port and a build folder of its own:" >&2
  echo "  VORLIND_DEV_PORT=$((port + 1)) VORLIND_DEV_BUILD_DIR=$root/build-dev-$((port + 1)) scripts/run.sh" >&2
  exit 1
fi
mkdir -p "$data"
"$build/tools/devserver/vorlind-devserver" --data "$data" --port "$port" --key "$key" \
  > >(sed -u 's/^/[devserver] /') 2>&1 &
server=$!
cleanups+=("kill $server 2>/dev/null; wait $server 2>/dev/null")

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
  in a line "[devserver] Sign-in code for <address>: <code>" (before an account is
  deleted: "[devserver] Account-deletion code for <address>: <code>").
  The server stops when the program ends.

INFO
if ! secret_service_answers; then use_private_keyring; fi
status=0
"$build/host/Vorlind" "$@" || status=$?
exit "$status"
