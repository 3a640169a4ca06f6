#!/usr/bin/env bash
# Builds everything, checks that the Windows code compiles, runs a short fuzzing pass over every
# parser, runs every test, then the core layers' tests once more under the sanitizers.
# Each phase prints its wall and CPU time, to see where the CI budget goes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_BUILD_DIR:-$root/build}"
TIMEFORMAT="phase %R s wall, %U s user, %S s sys"
phase() { echo "== $1"; shift; time "$@"; }
phase deps "$root/scripts/deps.sh"
phase configure "$root/scripts/configure.sh"
phase build cmake --build "$build"
if [ "${VORLIND_SKIP_WINDOWS:-0}" != "1" ]; then phase windows "$root/scripts/check-windows.sh"; fi
if [ "${VORLIND_SKIP_FUZZ:-0}" != "1" ]; then phase fuzz "$root/scripts/fuzz.sh"; fi
export QT_QPA_PLATFORM=offscreen
phase ctest ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ "${VORLIND_SKIP_SANITIZE:-0}" != "1" ]; then phase sanitize "$root/scripts/sanitize.sh"; fi
