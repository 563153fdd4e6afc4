#!/usr/bin/env bash
# The network rows of the performance suite: the headless scan of a library behind the latency
# layer (latency_fs, a FUSE pass-through that waits a set time per request and counts them),
# first scan and unchanged rescan, at no wait and at a set wait per request, with the requests
# each made and the requests in flight that the times imply; and the one-thread reference
# program over the same mounts. bench/run.sh runs it after its own rows; it also runs alone.
#
#   bench/network.sh [--runs N] [--albums N] [--latency-ms MS] [--slow ALBUMS:MS]
#                    [--scan BIN] [--against BIN] [--dir DIR] [--build DIR]
#
# --albums: the library (default 1000 albums); --latency-ms: the wait of the slow mount
# (default 1); --slow: one more, smaller library at a longer wait (default 150:5; "none" leaves
# it out). --scan: the quavette-scan to measure (default the build's); --against: a second one
# measured in the same rounds, taking turns with the first (say, a build of main), whose rows
# are printed beside. --runs: measured rounds (default 3; medians are printed).
#
# Effective requests in flight = requests × wait ÷ (wall at the wait − wall at no wait): how
# many requests the program kept waiting at once, on average, for the time the waits added.
# Needs root (or a user allowed to mount FUSE) and /dev/fuse. Every mount is undone on exit.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUAVETTE_PERF_BUILD_DIR:-$here/build-perf}
runs=3
albums=1000
latency=1
slow=150:5
scan=""
against=""
base=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --albums) albums=$2; shift 2 ;;
    --latency-ms) latency=$2; shift 2 ;;
    --slow) slow=$2; shift 2 ;;
    --scan) scan=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --dir) base=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/network.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ && "$albums" =~ ^[1-9][0-9]*$ && "$latency" =~ ^[1-9][0-9]*$ ]] ||
  { echo "bench/network.sh: --runs, --albums and --latency-ms need positive numbers" >&2; exit 2; }
[ "$slow" = none ] || [[ "$slow" =~ ^[1-9][0-9]*:[1-9][0-9]*$ ]] ||
  { echo "bench/network.sh: --slow needs ALBUMS:MS or none" >&2; exit 2; }
bin="$build/bench"
scan=${scan:-$build/quavette-scan}
for p in "$scan" "$bin/latency_fs" "$bin/make_library" "$bin/make_catalogue" "$bin/scan_reference"; do
  [ -x "$p" ] || { echo "bench/network.sh: $p is missing (build it, or run bench/run.sh)" >&2; exit 1; }
done
[ -z "$against" ] || [ -x "$against" ] || { echo "bench/network.sh: $against is not a program" >&2; exit 1; }
[ -e /dev/fuse ] || { echo "bench/network.sh: no /dev/fuse here" >&2; exit 1; }

if [ -z "$base" ]; then
  base=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
fi
work=$(mktemp -d "$base/quavette-net-XXXXXX")
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do fusermount3 -u "$m" 2>/dev/null || fusermount3 -uz "$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

declare -A layer_pid counts_of
# mount NAME BACKING MS: the layer over BACKING at $work/NAME, waiting MS per request.
mount_layer() {
  mkdir -p "$work/$1"
  "$bin/latency_fs" "$2" "$work/$1" --latency-us $(($3 * 1000)) --threads 32 --counts "$work/$1.counts"
  mounts+=("$work/$1")
  local i
  for i in $(seq 50); do mountpoint -q "$work/$1" && break; sleep 0.1; done
  mountpoint -q "$work/$1" || { echo "bench/network.sh: could not mount $work/$1" >&2; exit 1; }
  layer_pid[$1]=$(pgrep -n -f "latency_fs $2 $work/$1 ")
}
# requests NAME: the requests the layer at NAME has served so far.
requests() {
  rm -f "$work/$1.counts"
  kill -USR1 "${layer_pid[$1]}"
  local i
  for i in $(seq 100); do [ -e "$work/$1.counts" ] && break; sleep 0.02; done
  awk '$1 == "total" { print $2 }' "$work/$1.counts"
}

times="$work/times.csv"  # name,seconds,requests per measured run
: >"$times"
# timed NAME LAYER COMMAND...: one run, its wall time and the requests it made through LAYER.
timed() {
  local name=$1 layer=$2; shift 2
  local before after t0 t1
  before=$(requests "$layer")
  t0=$(date +%s.%N)
  "$@" >/dev/null || { echo "bench/network.sh: failed: $*" >&2; exit 1; }
  t1=$(date +%s.%N)
  after=$(requests "$layer")
  echo "$name,$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'),$((after - before))" >>"$times"
}
median() {  # median of column C (2: seconds, 3: requests) of the runs named NAME
  awk -F, -v n="$1" -v c="${2:-2}" '$1 == n { print $c }' "$times" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

programs=(new)
declare -A program=([new]=$scan)
[ -z "$against" ] || { programs+=(old); program[old]=$against; }

# setup SIZE MS...: a library of SIZE albums for each program and for the reference, each
# behind a layer per wait (a playlist names its folder through the mount, so each mount has a
# library of its own).
setup() {
  local size=$1 ms p; shift
  "$bin/make_library" "$work/gen$size" "$size" >"$work/gen$size.shape"
  for ms in "$@"; do
    for p in "${programs[@]}" ref; do
      cp -a "$work/gen$size" "$work/lib-$p-$size-$ms"
      mount_layer "m-$p-$size-$ms" "$work/lib-$p-$size-$ms" "$ms"
      [ "$p" = ref ] && continue
      mkdir "$work/ini-$p-$size-$ms"
      "$bin/make_catalogue" "$work/ini-$p-$size-$ms/fresh.ini" 0 0 0
      printf '[Dirs]\r\nDir0=%s\r\n' "$work/m-$p-$size-$ms" >>"$work/ini-$p-$size-$ms/fresh.ini"
    done
  done
}
# round SIZE MS...: each program's first scan and rescan, then the reference, at each wait.
round() {
  local size=$1 ms p d; shift
  for ms in "$@"; do
    for p in "${programs[@]}"; do
      d="$work/ini-$p-$size-$ms"
      cp "$d/fresh.ini" "$d/set.ini"
      find "$work/lib-$p-$size-$ms" -name PlayList.m3u -delete  # on the backing folder: no request
      timed "first-$p-$size-$ms" "m-$p-$size-$ms" "${program[$p]}" --ini "$d/set.ini" "$work/m-$p-$size-$ms"
      timed "rescan-$p-$size-$ms" "m-$p-$size-$ms" "${program[$p]}" --ini "$d/set.ini" "$work/m-$p-$size-$ms"
    done
    timed "ref-$size-$ms" "m-ref-$size-$ms" "$bin/scan_reference" "$work/m-ref-$size-$ms"
  done
}

sets=("$albums:$latency")
[ "$slow" = none ] || sets+=("$slow")
for set in "${sets[@]}"; do
  echo "Library of ${set%%:*} albums behind the latency layer at 0 and ${set#*:} ms ..." >&2
  setup "${set%%:*}" 0 "${set#*:}"
done
echo "Measuring: a warm-up round, then $runs rounds ..." >&2
for r in $(seq 0 "$runs"); do
  for set in "${sets[@]}"; do round "${set%%:*}" 0 "${set#*:}"; done
  [ "$r" -gt 0 ] || { cp "$times" "$work/warmup.csv"; : >"$times"; }
done

# A rescan that found its playlists unchanged wrote none: the rounds' last rescans left them as
# the first scans made them. Checked on the backing folders, as any program would see them.
same="yes"
for set in "${sets[@]}"; do
  size=${set%%:*}; ms=${set#*:}
  [ -n "$against" ] || continue
  for ms in 0 "$ms"; do
    # The playlists and set.ini of the two programs, each naming its own mount: alike once
    # the mounts' names are alike. set.ini's Scanned entries are compared in their order.
    for p in new old; do
      (cd "$work/lib-$p-$size-$ms" && find . -name PlayList.m3u | LC_ALL=C sort | xargs -d '\n' cat
       cat "$work/ini-$p-$size-$ms/set.ini") | sed "s#/m-$p-#/m-X-#g" | md5sum >"$work/sum-$p"
    done
    cmp -s "$work/sum-new" "$work/sum-old" || same="no"
  done
done

s() { awk -v v="$1" 'BEGIN { printf "%.3f s", v }'; }
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
inflight() {  # requests, wait in ms, wall at the wait, wall at no wait
  awk -v n="$1" -v ms="$2" -v a="$3" -v b="$4" 'BEGIN { if (a - b <= 0) print "-"; else printf "%.1f", n * ms / 1000 / (a - b) }'
}
echo
echo "Network rows, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the end; latency_fs with 32 threads, entry and attribute caching off; medians of $runs rounds"
for set in "${sets[@]}"; do
  echo "Library of ${set%%:*} albums: $(cat "$work/gen${set%%:*}.shape")"
done
[ -z "$against" ] || echo "new: $scan; old: $against; libraries of both alike after the rounds: $same"
echo
row "run" "requests" "wall at 0 ms" "wall at the wait" "effective requests in flight" "target"
row "---" "---" "---" "---" "---" "---"
for set in "${sets[@]}"; do
  size=${set%%:*}; ms=${set#*:}
  for kind in first rescan; do
    for p in "${programs[@]}"; do
      n=$(median "$kind-$p-$size-$ms" 3); w0=$(median "$kind-$p-$size-0"); w1=$(median "$kind-$p-$size-$ms")
      f=$(inflight "$n" "$ms" "$w1" "$w0")
      what="$([ "$kind" = first ] && echo "first scan" || echo "unchanged rescan"), $size albums, $ms ms ($p)"
      target=""
      [ "$p" = new ] && [ "$size" = "$albums" ] && target="≥ 8: $(awk -v f="$f" 'BEGIN { print (f + 0 >= 8 ? "met" : "missed") }')"
      row "$what" "$n" "$(s "$w0")" "$(s "$w1")" "$f" "$target"
    done
  done
  n=$(median "ref-$size-$ms" 3); w0=$(median "ref-$size-0"); w1=$(median "ref-$size-$ms")
  row "reference program (one thread), $size albums, $ms ms" "$n" "$(s "$w0")" "$(s "$w1")" "$(inflight "$n" "$ms" "$w1" "$w0")" ""
done
if [ -n "$against" ]; then
  for set in "${sets[@]}"; do
    size=${set%%:*}; ms=${set#*:}
    for kind in first rescan; do
      a=$(median "$kind-new-$size-$ms" 3); b=$(median "$kind-old-$size-$ms" 3)
      row "requests of the $kind, $size albums, new against old" "$a / $b" "" "" "" \
          "≤ 1.10×: $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f× %s", a / b, (a <= 1.1 * b ? "met" : "missed") }')"
    done
  done
fi
