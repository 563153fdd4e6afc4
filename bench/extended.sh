#!/usr/bin/env bash
# The extended-lines rows of the performance suite: the headless first scan and the rescan of an
# unchanged library with real tags, writing "#EXTINF" lines from the tags (read with TagLib, kept
# in the tag cache), against the same two scans in the plain form, in the same rounds. Also what
# the extended rescan writes: no playlist, not set.ini, not the tag cache. bench/run.sh runs it
# after its own rows; it also runs alone.
#
#   bench/extended.sh [--runs N] [--albums N] [--dir DIR] [--build DIR]
#
# --albums: the library (default 10000 albums, made by make_tagged_library: small MP3 files whose
# tags TagLib writes; about 125,000 files and 20 seconds on two cores); --runs: measured rounds
# (default 3; medians are printed); --dir: where the library goes (default /dev/shm when it has
# room, else $TMPDIR or /tmp). Each form scans a copy of its own, so the two never rewrite each
# other's playlists. A first scan starts, untimed, from a fresh set.ini, no playlist in the
# library and, for the extended form, no tag cache: every tag is read. The rescan that follows
# it in each round has the cache the first scan left.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUAVETTE_PERF_BUILD_DIR:-$here/build-perf}
runs=3
albums=10000
base=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --albums) albums=$2; shift 2 ;;
    --dir) base=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/extended.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench/extended.sh: --runs needs a positive number" >&2; exit 2; }
[[ "$albums" =~ ^[1-9][0-9]*$ ]] || { echo "bench/extended.sh: --albums needs a positive number" >&2; exit 2; }

. "$here/scripts/ensure-packages.sh"
ensure_packages cmake ninja-build g++ pkg-config libtag1-dev libsqlite3-dev hyperfine

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAVETTE_BUILD_TESTS=OFF \
        -DQUAVETTE_BUILD_BENCH=ON >/dev/null
fi
echo "Building (release) in $build ..."
cmake --build "$build" -j"${QUAVETTE_JOBS:-2}" --target quavette-scan make_tagged_library >/dev/null ||
  { echo "bench/extended.sh: the build failed (make_tagged_library needs TagLib and SQLite)" >&2; exit 1; }
scan="$build/quavette-scan"

if [ -z "$base" ]; then
  base=${TMPDIR:-/tmp}
  if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ] &&
     [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt $((albums * 500)) ]; then
    base=/dev/shm
  fi
fi
work=$(mktemp -d "$base/quavette-extended-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Generating a library of $albums albums with tags ..."
read -r folders _ files _ music _ _ tagged _ < <("$build/bench/make_tagged_library" "$work/plain" "$albums")
cp -a "$work/plain" "$work/extended"

# One folder per command: its set.ini, and for the first scans a fresh copy and the preparation.
: >"$work/fresh.ini"
for form in plain extended; do
  for kind in first rescan; do mkdir "$work/$form-$kind"; done
  printf 'cp %q %q\nfind %q -name PlayList.m3u -delete\nrm -rf %q\n' "$work/fresh.ini" \
    "$work/$form-first/set.ini" "$work/$form" "$work/cache-$form" >"$work/$form-first/prepare.sh"
done
command_of() {  # FORM KIND: the scan of that form with that folder's set.ini
  printf 'env XDG_CACHE_HOME=%s %s --ini %s --kinds mp3 --lines %s %s' "$work/cache-$1" "$scan" \
    "$work/$1-$2/set.ini" "$1" "$work/$1"
}

times="$work/times.csv"  # name,seconds per measured run
cpu="$work/cpu.csv"      # name,processor seconds (user + system) per measured run
round() {
  local args=() form kind
  for form in plain extended; do
    for kind in first rescan; do
      args+=(--command-name "$form-$kind")
      if [ "$kind" = first ]; then args+=(--prepare "sh $work/$form-first/prepare.sh"); else args+=(--prepare true); fi
      args+=("$(command_of "$form" "$kind")")
    done
  done
  hyperfine -N --runs 1 --style none --export-csv "$work/round.csv" "${args[@]}" >/dev/null 2>&1 ||
    { echo "bench/extended.sh: a measured command failed" >&2; exit 1; }
  tail -n +2 "$work/round.csv" | cut -d, -f1,2 >>"$times"
  tail -n +2 "$work/round.csv" | awk -F, '{ printf "%s,%.6f\n", $1, $5 + $6 }' >>"$cpu"
}
median() {
  awk -F, -v n="$1" '$1 == n { print $2 }' "${2:-$times}" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "Measuring: 1 warm-up round and $runs measured rounds ..."
round
: >"$times"
: >"$cpu"
for ((r = 1; r <= runs; r++)); do
  round
  printf '  round %d of %d done\n' "$r" "$runs"
done

# What each rescan writes, after a first scan of its form: playlists that are new files or have
# a new time, and whether set.ini or the tag cache (the database and its journal) changed.
echo "Counting what a rescan writes ..."
stamps() {  # FORM: every file a scan of that form may write, with its inode and time
  { find "$work/$1" -name PlayList.m3u -printf '%i %T@ %s %p\n'
    find "$work/$1-rescan" "$work/cache-$1" -type f -printf '%i %T@ %s %p\n' 2>/dev/null || true; } | sort
}
declare -A wrote playlists_n
for form in plain extended; do
  sh "$work/$form-first/prepare.sh"
  $(command_of "$form" first) >/dev/null
  $(command_of "$form" rescan) >/dev/null
  stamps "$form" >"$work/before"
  $(command_of "$form" rescan) >/dev/null
  stamps "$form" >"$work/after"
  wrote[$form]=$(comm -13 "$work/before" "$work/after" | awk '{ print $4 }' | sed "s|^$work/||" | paste -sd' ' -)
  playlists_n[$form]=$(find "$work/$form" -name PlayList.m3u | wc -l)
done
[ "$(grep -c '^#EXTINF:[0-9]' "$(find "$work/extended" -name PlayList.m3u | head -1)")" -gt 0 ] ||
  { echo "bench/extended.sh: the extended playlists hold no lengths from the tags" >&2; exit 1; }

s() { awk -v v="$1" 'BEGIN { printf "%.3f s", v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { print (a / b <= t ? "met" : "missed") }'; }
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
pf=$(median plain-first); ef=$(median extended-first); pr=$(median plain-rescan); er=$(median extended-rescan)
pfc=$(median plain-first "$cpu"); efc=$(median extended-first "$cpu")
prc=$(median plain-rescan "$cpu"); erc=$(median extended-rescan "$cpu")

echo
echo "Extended lines, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "Machine: $(nproc) cores, load $load_before before and $(cut -d' ' -f1-3 /proc/loadavg) after;" \
     "library on $(stat -f -c %T "$work") in $base; medians of $runs rounds"
echo "Library of $albums albums: $folders folders, $files files, $music music files (MP3), $tagged with tags;" \
     "${playlists_n[extended]} playlists"
echo
row "measurement" "figure" "compared with" "ratio" "target" "target met"
row "---" "---" "---" "---" "---" "---"
row "headless first scan, extended lines (every tag read, no cache)" "$(s "$ef")" "plain first scan $(s "$pf")" \
    "$(ratio "$ef" "$pf")" "≤ 4.00×" "$(verdict "$ef" "$pf" 4.00)"
row "the same, processor time (user + system)" "$(s "$efc")" "plain $(s "$pfc")" "$(ratio "$efc" "$pfc")" "" ""
row "headless rescan of the unchanged library, extended lines" "$(s "$er")" "plain rescan $(s "$pr")" \
    "$(ratio "$er" "$pr")" "≤ 1.30×" "$(verdict "$er" "$pr" 1.30)"
row "the same, processor time (user + system)" "$(s "$erc")" "plain $(s "$prc")" "$(ratio "$erc" "$prc")" "" ""
for form in plain extended; do
  row "files the $form rescan wrote (playlists, set.ini, tag cache)" "${wrote[$form]:-none}" "" "" "none" \
      "$([ -z "${wrote[$form]}" ] && echo met || echo missed)"
done
