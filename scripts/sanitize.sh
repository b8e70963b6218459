#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (or $ZQ_SANITIZE_BUILD_DIR) and runs every ctest entry there, the self-check suite through
# UnitTestMain included, with leak detection on. Any sanitizer report fails its test.
#   ZQ_JOBS      parallel build and test jobs (default: the number of processors)
#   CXX, CC      compiler (default g++ and gcc; clang++ and clang work too)
#   ZQ_SANITIZE_EXTRA_FLAGS  more compiler flags; with clang, "-fsanitize=fuzzer-no-link" and
#                the CMake option -DZQ_BUILD_FUZZERS=ON in ZQ_SANITIZE_CMAKE_ARGS let the same
#                build hold the libFuzzer harnesses; their corpus replays in ctest still run
#                through zq_fuzz_replay_<name>, which names the input a sanitizer stopped at
# Extra arguments go to ctest (for example -R test_params).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZQ_SANITIZE_BUILD_DIR:-$root/build-asan}"
jobs="${ZQ_JOBS:-$(nproc)}"
export CXX="${CXX:-g++}" CC="${CC:-gcc}"

sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
compile="$sanitize ${ZQ_SANITIZE_EXTRA_FLAGS:-}"
# The runner links the sanitizer runtime too, so the plug-in library it dlopens finds it loaded.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$compile" -DCMAKE_C_FLAGS="$compile" ${ZQ_SANITIZE_CMAKE_ARGS:-} \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_odr_violation=1:strict_init_order=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="report_objects=1${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
