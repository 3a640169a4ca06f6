#!/usr/bin/env bash
# Builds the unit tests of the core layers with AddressSanitizer and UndefinedBehaviorSanitizer in
# a build folder of their own (build-asan) and runs them there. An error or a leak fails its test:
# halt_on_error stays at its default, and undefined behaviour is not recovered from.
#
# Which tests: those of platform/, models/, services/, l10n/, startup/ and the application state
# (tests/app/tst_*.cpp): the code where memory is handled and coroutines outlive their callers.
# Left out, to keep the whole test command within the CI budget on two cores: the screen tests
# (tests/app/ui/, the workspace and gallery code) and the host's tests (tests/host/), whose widgets
# make them the slowest to build and to run; a few heavy programs named in `skip` below, which
# alone would take minutes under the sanitizers; and the fuzz targets, which fuzz.sh already
# runs under the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORLIND_SANITIZE_BUILD_DIR:-$root/build-asan}"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVORLIND_TEST_TIMEOUT=120 -DVORLIND_SLOW_TEST_TIMEOUT=240
fi

skip=" tst_platform_draft_store tst_backend_export_supabase "
tests=()
while IFS= read -r src; do
  name="$(basename "$src" .cpp)"
  case "$skip" in *" $name "*) continue ;; esac
  tests+=("$name")
done < <(cd "$root" && {
  find tests/platform tests/app/models tests/app/services tests/app/l10n tests/app/startup -name 'tst_*.cpp'
  find tests/app -maxdepth 1 -name 'tst_*.cpp'
} | sort)

cmake --build "$build" --target "${tests[@]}"

# OpenSSL's per-thread random generator of a Qt pool thread is lost at exit without any project
# code; its stack reaches RAND_get0_public only through the full unwinder.
export ASAN_OPTIONS="${ASAN_OPTIONS:-fast_unwind_on_malloc=0:detect_stack_use_after_return=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -R "$regex"
