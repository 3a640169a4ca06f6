#!/usr/bin/env bash
# Builds the Vorlind program and starts it. Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
"$root/scripts/configure.sh"
cmake --build "$build" --target Vorlind
exec "$build/host/Vorlind" "$@"
