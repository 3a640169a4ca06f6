#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer and the sanitizers and runs each for a short,
# fixed time from its committed seeds. VORLIND_FUZZ_SECONDS sets the time per target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${VORLIND_FUZZ_SECONDS:-10}"
ls "$root"/fuzz/fuzz_*.cpp >/dev/null 2>&1 || exit 0
if [ ! -f "$build/build.ninja" ]; then
  # -O1 with line tables, as libFuzzer's own guide builds: the stacks of a finding stay readable
  # and a file compiles in about a sixth less time than with -O2 -g.
  CXX=clang++ CC=clang cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DVORLIND_FUZZ_ENGINE=ON -DVORLIND_BUILD_TESTS=ON
fi
cmake --build "$build" --target fuzz_all
# Each fuzzer runs on one core: VORLIND_JOBS of them (default: all cores) run at once.
jobs="${VORLIND_JOBS:-$(nproc)}"
fuzz_one() {
  local src="$1" root="$2" build="$3" seconds="$4"
  local name short corpus status=0
  name="$(basename "$src" .cpp)"
  short="${name#fuzz_}"
  corpus="$(mktemp -d)"
  echo "fuzzing $name for ${seconds}s"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/fuzz/$name-" "$corpus" "$root/fuzz/seeds/$short" >"$build/fuzz/$name.log" 2>&1; then
    echo "fuzz target $name failed; see $build/fuzz/$name.log"
    tail -n 40 "$build/fuzz/$name.log"
    status=1
  fi
  rm -rf "$corpus"
  return $status
}
export -f fuzz_one
printf '%s\0' "$root"/fuzz/fuzz_*.cpp |
  xargs -0 -P "$jobs" -I{} bash -c 'fuzz_one "$1" "$2" "$3" "$4"' _ {} "$root" "$build" "$seconds"
