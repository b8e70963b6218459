#!/usr/bin/env bash
# Builds the tree with ThreadSanitizer into build-tsan/ (or $ZQ_TSAN_BUILD_DIR) and runs the
# ctest entries that drive the plug-in from several threads at once (the VST 3 and AAX thread
# stresses, the VST 3 editor's under Xvfb and the held note played in real time while the editor
# opens and states are taken and set, by default). Any race report fails its test.
#   ZQ_JOBS            parallel build and test jobs (default: the number of processors)
#   ZQ_TSAN_TARGETS    targets to build (default: test_host and the plug-in it loads)
#   ZQ_TSAN_CMAKE_ARGS more CMake arguments (a compiler launcher, for example)
#   CXX, CC            compiler (default g++ and gcc; clang++ and clang work too)
# Extra arguments go to ctest
# (default -R "vst3_thread_stress|aax_thread_stress|vst3_editor_thread_stress|vst3_held_note").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZQ_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${ZQ_JOBS:-$(nproc)}"
export CXX="${CXX:-g++}" CC="${CC:-gcc}"

sanitize="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" ${ZQ_TSAN_CMAKE_ARGS:-} \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
targets="${ZQ_TSAN_TARGETS:-test_host Zelquorin}"
for target in $targets; do
    cmake --build "$build" -j "$jobs" --target "$target"
done

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_signal_unsafe=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cd "$build"
if [ $# -eq 0 ]; then
    set -- -R "vst3_thread_stress|aax_thread_stress|vst3_editor_thread_stress|vst3_held_note"
fi
ctest --output-on-failure -j "$jobs" "$@"
