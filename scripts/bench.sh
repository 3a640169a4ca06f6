#!/usr/bin/env bash
# Builds and runs every benchmark once, one after another, with the machine's load before and
# after, so a table of figures can say how busy the machine was. Fails when a benchmark reports
# a figure over its limit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_BUILD_DIR:-$root/build}"
"$root/scripts/configure.sh"
names=()
for src in "$root"/bench/bench_*.cpp; do names+=("$(basename "$src" .cpp)"); done
cmake --build "$build" --target "${names[@]}"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
status=0
for name in "${names[@]}"; do
  echo "== $name"
  "$build/bench/$name" || status=1
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
exit $status
