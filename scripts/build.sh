#!/usr/bin/env bash
# Configures (once) and builds the reader, its tests and benchmarks into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILL_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  # A compiler cache, where the machine has one, lets several work trees share object files.
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
