#!/usr/bin/env bash
# Runs tests under AddressSanitizer and UndefinedBehaviorSanitizer, each pass in a build folder
# of its own. A memory error or undefined behaviour fails its test: halt_on_error stays at its
# default, and undefined behaviour is not recovered from.
#
#   scripts/sanitize.sh            the platform layer's tests (build-asan): only the platform
#                                  library and its 8 tests are instrumented; the HTTPS stand-in
#                                  comes from ccache as the main build compiled it
#   scripts/sanitize.sh --screens  the whole project instrumented (build-asan-all), then the
#                                  tests of the screens (tests/app/ui) and of the application
#                                  state (tests/app/tst_*)
#   scripts/sanitize.sh --all      the whole project instrumented (build-asan-all), then every
#                                  test program
#
# A leak fails its test too. What lies in Qt or the system alone is suppressed, each with its
# reason: sanitize.supp (leaks) and sanitize-ubsan.supp (undefined behaviour).
# VORLIND_SANITIZE_JOBS sets how many tests run at once (default: all cores);
# VORLIND_SANITIZE_BUILD_JOBS how many files compile at once (default: Ninja's own choice).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode=platform
case "${1:-}" in
  "") ;;
  --all) mode=all ;;
  --screens) mode=screens ;;
  *) echo "usage: $0 [--all | --screens]" >&2; exit 2 ;;
esac

build_jobs=()
if [ -n "${VORLIND_SANITIZE_BUILD_JOBS:-}" ]; then
  build_jobs=(-j "$VORLIND_SANITIZE_BUILD_JOBS")
fi

tests=()
if [ "$mode" = platform ]; then
  build="${VORLIND_SANITIZE_BUILD_DIR:-$root/build-asan}"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIND_SANITIZE=address,undefined \
      -DVORLIND_TEST_TIMEOUT=120 -DVORLIND_SLOW_TEST_TIMEOUT=240
  fi
  while IFS= read -r src; do
    tests+=("$(basename "$src" .cpp)")
  done < <(cd "$root" && find tests/platform -name 'tst_*.cpp' | sort)
  cmake --build "$build" "${build_jobs[@]}" --target "${tests[@]}"
else
  # Every file of the project, the stand-in and the tools included, is compiled with the
  # sanitizers; Qt and the system's libraries are not. -O1 with line tables: the stacks stay
  # readable and a file compiles faster than at -O2.
  build="${VORLIND_SANITIZE_ALL_BUILD_DIR:-$root/build-asan-all}"
  if [ ! -f "$build/build.ninja" ]; then
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DVORLIND_TEST_TIMEOUT=180 -DVORLIND_SLOW_TEST_TIMEOUT=360
  fi
  if [ "$mode" = all ]; then
    cmake --build "$build" "${build_jobs[@]}"
  else
    while IFS= read -r src; do
      tests+=("$(basename "$src" .cpp)")
    done < <(cd "$root" && { find tests/app/ui -name 'tst_*.cpp'; find tests/app -maxdepth 1 -name 'tst_*.cpp'; } | sort)
    cmake --build "$build" "${build_jobs[@]}" --target "${tests[@]}"
  fi
fi

# The full unwinder: leaks of OpenSSL's per-thread state reach their suppressed frame only
# through it. A stack that returns is not kept (detect_stack_use_after_return): coroutine frames
# live on the heap, and the fake stacks would double the tests' memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-fast_unwind_on_malloc=0:detect_stack_use_after_return=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitize-ubsan.supp}"
export QT_QPA_PLATFORM=offscreen
jobs="${VORLIND_SANITIZE_JOBS:-$(nproc)}"
if [ "$mode" = all ]; then
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
else
  regex="^($(IFS='|'; echo "${tests[*]}"))\$"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$regex"
fi
