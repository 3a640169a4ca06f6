#!/usr/bin/env bash
# Builds everything, checks that the Windows code compiles, runs a short fuzzing pass over every
# parser, runs every test, then the core layers' tests once more under the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
"$root/scripts/configure.sh"
cmake --build "$build"
if [ "${VORLIND_SKIP_WINDOWS:-0}" != "1" ]; then "$root/scripts/check-windows.sh"; fi
if [ "${VORLIND_SKIP_FUZZ:-0}" != "1" ]; then "$root/scripts/fuzz.sh"; fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ "${VORLIND_SKIP_SANITIZE:-0}" != "1" ]; then "$root/scripts/sanitize.sh"; fi
