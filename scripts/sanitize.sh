#!/usr/bin/env bash
# Builds the program and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there.
#   scripts/sanitize.sh [ctest arguments...]
# Slow on two cores (a full build without the compiler cache's help): run it
# with nice. Any report of either sanitizer fails the test it happens in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILL_ASAN_BUILD_DIR:-$root/build-asan}

bash "$root/scripts/setup.sh"

if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)"

# Qt and the system libraries are not instrumented; their caches at exit are no leaks of ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
