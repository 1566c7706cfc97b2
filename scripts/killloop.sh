#!/usr/bin/env bash
# Kills the real reader with SIGKILL at random moments around its close, when
# it saves "Options.ini", "Files.his", "Folders.his" and "Data/Mark.dat", and
# checks after every kill that each file is whole: the old version or the new
# one, never torn or empty. Then runs it on a full disk (a small tmpfs, 0 and
# 4 KiB free) and on a read-only state folder, where every file must stay as
# it was and the reader must still close. Needs root (mount) and a built
# build/program.
#   scripts/killloop.sh [KILLS]      (default 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kills=${1:-200}
program=${QUILL_BUILD_DIR:-$root/build}/program
[ -x "$program/quillmere" ] || { echo "killloop: build first (scripts/build.sh)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "killloop: needs root to mount the test folders" >&2; exit 1; }

work=$(mktemp -d /tmp/quill-killloop.XXXXXX)
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
# The reader closes itself normally once it has drawn its first screen; the
# delay lets the book finish opening first on a busy machine.
export QUILLMERE_SCREENSHOT=$work/shot.png QUILLMERE_SCREENSHOT_DELAY_MS=${QUILL_CLOSE_AFTER_MS:-1500}

cp -r "$program" "$work/program"
state=$work/program
rm -rf "$state/Data" "$state"/*.his "$state/Options.ini"
mkdir -p "$work/books"
book=$work/books/book.txt
python3 - "$book" <<'PY'
import sys
lines = [("第%d章 风起\r\n" % (k + 1) + "　　" + "山高水长，" * 30 + "\r\n") for k in range(3000)]
open(sys.argv[1], "wb").write("".join(lines).encode("gbk"))
PY
key=$(md5sum "$book" | cut -c1-32 | tr a-f A-F)
files=(Options.ini Files.his Folders.his Data/Mark.dat)

run_reader() { # dir-of-exe [timeout]; fails when the reader did not close by itself
  local status=0
  timeout -s KILL "${2:-30}" "$1/quillmere" "$book" >/dev/null 2>&1 || status=$?
  if [ "$status" -eq 137 ]; then echo "killloop: the reader did not close by itself" >&2; return 1; fi
}

write_old_state() { # folder
  local dir=$1
  mkdir -p "$dir/Data"
  cp "$work/ref-options" "$dir/Options.ini"
  printf '; kept from the old version\r\n' >>"$dir/Options.ini"
  printf '/srv/books/older.txt\r\n/srv/books/oldest.txt\r\n' >"$dir/Files.his"
  printf '/srv/books/\r\n' >"$dir/Folders.his"
  # Years of bookmarks: 200 other books, and this book's line with a mark on
  # a page that no longer exists, so closing rewrites it.
  python3 - "$dir/Data/Mark.dat" "$key" <<'PY'
import hashlib, sys
out = [("%s=0/%d|0/%d^0/%d\r\n" % (hashlib.md5(str(k).encode()).hexdigest().upper(), 40 * k, 80 * k, 120 * k))
       for k in range(200)]
out.insert(100, "%s=0/41|999/99999\r\n" % sys.argv[2])
open(sys.argv[1], "w").write("".join(out))
PY
}

snapshot() { # folder destination
  mkdir -p "$2/Data"
  for f in "${files[@]}"; do
    if [ -f "$1/$f" ]; then cp "$1/$f" "$2/$f"; else rm -f "$2/$f"; fi
  done
}

# A first run gives a realistic "Options.ini"; then the old state is laid
# down and one undisturbed run from it gives the new versions.
run_reader "$work/program"
cp "$state/Options.ini" "$work/ref-options"
rm -rf "$state/Data" "$state"/*.his "$state/Options.ini"
write_old_state "$state"
snapshot "$state" "$work/old"
start=$(date +%s%N)
run_reader "$work/program"
full_ms=$((($(date +%s%N) - start) / 1000000))
snapshot "$state" "$work/new"
for f in "${files[@]}"; do
  if cmp -s "$work/old/$f" "$work/new/$f"; then echo "note: $f does not change on this close"; fi
  [ -s "$work/new/$f" ] || { echo "killloop: $f is empty after a normal close" >&2; exit 1; }
done
echo "a full run takes $full_ms ms"

whole=0 torn=0 killed=0 exited=0 oldcount=0 newcount=0
for ((n = 1; n <= kills; n++)); do
  rm -rf "$state/Data" "$state"/*.his "$state/Options.ini"
  snapshot "$work/old" "$state"
  # Half the kills anywhere in the run, half in its last 200 ms, where the saves are.
  if ((RANDOM % 2)); then delay=$((RANDOM % (full_ms + 50))); else delay=$((full_ms - 200 + RANDOM % 250)); fi
  ((delay < 0)) && delay=0
  "$state/quillmere" "$book" >/dev/null 2>&1 &
  pid=$!
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  if kill -KILL "$pid" 2>/dev/null; then killed=$((killed + 1)); else exited=$((exited + 1)); fi
  wait "$pid" 2>/dev/null || true
  bad=""
  for f in "${files[@]}"; do
    if cmp -s "$state/$f" "$work/old/$f"; then oldcount=$((oldcount + 1))
    elif cmp -s "$state/$f" "$work/new/$f"; then newcount=$((newcount + 1))
    else bad+=" $f($(stat -c %s "$state/$f" 2>/dev/null || echo missing))"; fi
  done
  if [ -n "$bad" ]; then
    torn=$((torn + 1))
    echo "kill $n after $delay ms: torn or empty:$bad" >&2
    mkdir -p "$root/build/killloop-torn/$n" && snapshot "$state" "$root/build/killloop-torn/$n"
  else
    whole=$((whole + 1))
  fi
done
leftovers=$(find "$state" -maxdepth 2 -type f \( -name '*.??????' -o -name 'write-probe-*' -o -name '*.lock' \) -printf '%P ')
echo "kill loop: $killed killed, $exited closed before the kill; $whole of $kills left every file whole" \
  "($oldcount old, $newcount new file versions), $torn torn; left over: ${leftovers:-nothing}"

# Full disk and read-only folder: the program folder is made read-only, so
# the state goes to the user's data folder, here a tiny tmpfs.
mount --bind "$work/program" "$work/program" && mounts+=("$work/program")
mount -o remount,ro,bind "$work/program"
export XDG_DATA_HOME=$work/xdg
mkdir -p "$XDG_DATA_HOME"
mount -t tmpfs -o size=256k quill-killloop "$XDG_DATA_HOME" && mounts+=("$XDG_DATA_HOME")
userstate=$XDG_DATA_HOME/Quillmere
failures=0
# Each file must be whole: the old version, or the new one where it fitted.
check_whole() { # label [files that must stay old...]
  local label=$1 f bad="" kept=""
  shift
  for f in "${files[@]}"; do
    if cmp -s "$userstate/$f" "$work/old/$f"; then kept+=" $f"
    elif ! cmp -s "$userstate/$f" "$work/new/$f" || [[ " $* " == *" $f "* ]]; then
      bad+=" $f($(stat -c %s "$userstate/$f" 2>/dev/null || echo missing))"
    fi
  done
  if [ -n "$bad" ]; then echo "$label: torn, empty or wrongly written:$bad" >&2; failures=$((failures + 1))
  else echo "$label: every file whole; kept old:${kept:- none}"; fi
}
for free in 0 4096; do
  rm -rf "$userstate" "$XDG_DATA_HOME/filler"
  mkdir -p "$userstate" && snapshot "$work/old" "$userstate"
  dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=4096 2>/dev/null || true
  [ "$free" -gt 0 ] && truncate -s "-$free" "$XDG_DATA_HOME/filler"
  start=$(date +%s%N)
  run_reader "$work/program" 60 || failures=$((failures + 1))
  echo "full disk, $free bytes free: closed after $((($(date +%s%N) - start) / 1000000)) ms"
  # "Data/Mark.dat" (201 books) cannot fit in 4 KiB.
  check_whole "full disk, $free bytes free" Data/Mark.dat
done
rm -f "$XDG_DATA_HOME/filler"
rm -rf "$userstate" && mkdir -p "$userstate" && snapshot "$work/old" "$userstate"
mount -o remount,ro "$XDG_DATA_HOME"
start=$(date +%s%N)
run_reader "$work/program" 60 || failures=$((failures + 1))
echo "read-only state folder: closed after $((($(date +%s%N) - start) / 1000000)) ms"
check_whole "read-only state folder" "${files[@]}"

[ "$torn" -eq 0 ] && [ "$failures" -eq 0 ]
