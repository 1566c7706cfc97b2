#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, AddressSanitizer + UBSan) into
# build-fuzz/ and runs each for SECONDS (default 60), one after another.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its seeds in fuzz/corpus/<target>/ (plus the pictures
# shipped in resources/program for the picture and cursor targets); what it
# finds goes to build-fuzz/corpus/<target>/, a failing input to
# build-fuzz/findings/. Keep a fixed finding by copying it into the seeds.
# Prints "<target>: <executions> executions" per target; exits non-zero when
# a target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${QUILL_FUZZ_BUILD_DIR:-$root/build-fuzz}

bash "$root/scripts/setup.sh" fuzz

if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQUILL_FUZZ=ON "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target fuzz_all -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(FuzzTextReader FuzzIniFile FuzzMarkFile FuzzHistoryFile FuzzAniCursor FuzzPictures FuzzAdList FuzzAdHeader FuzzAdPicture FuzzSyncDeviceFile)
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
mkdir -p "$build/findings"
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  seeds=("$root/fuzz/corpus/$t")
  case $t in
    FuzzPictures) seeds+=("$root/resources/program/PagePic") ;;
  esac
  log="$build/findings/$t.log"
  if "$build/fuzz/$t" "$work" "${seeds[@]}" -max_total_time="$seconds" -max_len=262144 -timeout=10 \
      -rss_limit_mb=3072 -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$log" 2>&1; then
    :
  else
    status=1
    echo "$t: FAILED, see $log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$t: ${runs:-0} executions in ${seconds} s"
done
exit $status
