#!/usr/bin/env bash
# Builds the platform layer's tests with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of their own (build-asan) and runs them there. An error or a leak fails its test:
# halt_on_error stays at its default, and undefined behaviour is not recovered from.
#
# Which tests: those of tests/platform/ (the coroutine tools, channels and their codec, crypto,
# the chunked secure store, the hosted-service client over HTTPS), which build from the platform
# library alone. Only the platform library and these tests are instrumented (VORLIND_SANITIZE,
# cmake/VorlindSanitize.cmake); the HTTPS stand-in they run against is compiled as in the main
# build, so ccache gives its objects back. Left out, to stay within the CI budget on two cores:
# every test of the application (tests/app/, tests/host/). Each links the whole application
# library, whose instrumented build alone would take over 20 minutes on two cores from cold; the
# parsers among it are run under the sanitizers by fuzz.sh, and the REST client's lifetime test by
# its own sanitized target in the main build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_SANITIZE_BUILD_DIR:-$root/build-asan}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIND_SANITIZE=address,undefined \
    -DVORLIND_TEST_TIMEOUT=120 -DVORLIND_SLOW_TEST_TIMEOUT=240
fi

tests=()
while IFS= read -r src; do
  tests+=("$(basename "$src" .cpp)")
done < <(cd "$root" && find tests/platform -name 'tst_*.cpp' | sort)

cmake --build "$build" --target "${tests[@]}"

# OpenSSL's per-thread random generator of a Qt pool thread is lost at exit without any project
# code; its stack reaches RAND_get0_public only through the full unwinder.
export ASAN_OPTIONS="${ASAN_OPTIONS:-fast_unwind_on_malloc=0:detect_stack_use_after_return=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -R "$regex"
