#!/usr/bin/env bash
# The performance suite: builds the programs in release mode (build-perf/), generates music
# libraries of the given sizes in a temporary folder, measures the scan and the window program
# side by side against references, prints one table of figures and ratios, and removes the
# libraries again.
#
#   bench/run.sh [--runs N] [--dir DIR] [--scale ALBUMS] [--network N] [--extended N] [ALBUMS...]
#
# ALBUMS: library sizes in album folders (default 2500 10000). The largest is the main library;
# the smallest, when there are two or more, gives the scaling row. --runs: measured rounds per
# figure (default 5; medians are printed). --dir: where the libraries go (default: a memory file
# system, /dev/shm, when it has room, else $TMPDIR or /tmp); give a folder on a disk to include
# the disk's own costs, which on a shared disk vary far more from run to run than the programs.
# --scale: one more library (default 40000 albums; 0 for none) whose first scan and rescan are
# set against the main library's, with the peak memory of its scan. --network: rounds of the
# network rows (bench/network.sh: the scan behind a FUSE layer that waits per request; default
# 3, 0 for none; they need /dev/fuse and root). --extended: rounds of the extended-lines rows
# (bench/extended.sh: first scan and rescan with "#EXTINF" lines from real tags against the
# plain form, on a library of the main size; default 3, 0 for none).
#
# Times come from hyperfine, peak memory from /usr/bin/time -v. Each round runs every command of
# a comparison once, one after the other, so a change in the machine's load meets both sides
# alike; a first round warms the caches and is not counted.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUAVETTE_PERF_BUILD_DIR:-$here/build-perf}
runs=5
base=""
scale=40000
network_runs=3
extended_runs=3
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --runs=*) runs=${1#--runs=}; shift ;;
    --dir) base=$2; shift 2 ;;
    --dir=*) base=${1#--dir=}; shift ;;
    --scale) scale=$2; shift 2 ;;
    --scale=*) scale=${1#--scale=}; shift ;;
    --network) network_runs=$2; shift 2 ;;
    --network=*) network_runs=${1#--network=}; shift ;;
    --extended) extended_runs=$2; shift 2 ;;
    --extended=*) extended_runs=${1#--extended=}; shift ;;
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench/run.sh: unknown option $1" >&2; exit 2 ;;
    *) [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "bench/run.sh: not a number of albums: $1" >&2; exit 2; }
       sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(2500 10000)
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench/run.sh: --runs needs a positive number" >&2; exit 2; }
[[ "$scale" =~ ^[0-9]+$ ]] || { echo "bench/run.sh: --scale needs a number of albums" >&2; exit 2; }
[[ "$network_runs" =~ ^[0-9]+$ ]] || { echo "bench/run.sh: --network needs a number of rounds" >&2; exit 2; }
[[ "$extended_runs" =~ ^[0-9]+$ ]] || { echo "bench/run.sh: --extended needs a number of rounds" >&2; exit 2; }
mapfile -t sizes < <(printf '%s\n' "${sizes[@]}" | sort -n -u)
small=${sizes[0]}
large=${sizes[${#sizes[@]}-1]}
entries=10000  # catalogue entries per side for the start-up and Delete selected rows
big=100000     # catalogue entries per side for the large start-up row

# --- tools -------------------------------------------------------------------------------------
packages=(cmake ninja-build g++ qt6-base-dev libbenchmark-dev hyperfine time findutils xvfb pkg-config libfuse3-dev fuse3)
. "$here/scripts/ensure-packages.sh"
ensure_packages "${packages[@]}"

# --- build -------------------------------------------------------------------------------------
echo "Building (release) in $build ..."
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAVETTE_BUILD_GUI=ON \
      -DQUAVETTE_BUILD_TESTS=OFF -DQUAVETTE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"${QUAVETTE_JOBS:-2}" \
      --target quavette-scan make_library make_catalogue scan_reference window_bench latency_fs >/dev/null
scan="$build/quavette-scan"
bin="$build/bench"

# --- the temporary folder ----------------------------------------------------------------------
if [ -z "$base" ]; then
  base=${TMPDIR:-/tmp}
  if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ] &&
     [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt $((3 * 1024 * 1024)) ]; then
    base=/dev/shm
  fi
fi
work=$(mktemp -d "$base/quavette-perf-XXXXXX")
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="*.warning=false"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A window is shown only where there is a window system: the start-up row runs on an X server of
# its own (Xvfb), the scans offscreen. The server must not reset when its last client leaves
# (-noreset): a desktop's server never does, as its window manager stays connected, and a reset
# runs while the next client connects, so the start-up measured right after another X client
# (3 x 10,000 after the empty one) waited for it and the one after an offscreen run did not.
display=""
for d in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ] || { display=":$d"; break; }
done
if [ -n "$display" ] && command -v Xvfb >/dev/null; then
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "bench/run.sh: could not start Xvfb" >&2; exit 1; }
on_x="env QT_QPA_PLATFORM=xcb DISPLAY=$display"

kinds_ini() {  # the file kinds ticked and the library as the one folder to scan
  "$bin/make_catalogue" "$1/set.ini" 0 0 0
  printf '[Dirs]\r\nDir0=%s\r\n' "$2" >>"$1/set.ini"
}

declare -A files folders music
libraries=("${sizes[@]}")
[ "$scale" -eq 0 ] || [[ " ${sizes[*]} " == *" $scale "* ]] || libraries+=("$scale")
for n in "${libraries[@]}"; do
  echo "Generating a library of $n albums ..."
  read -r folders[$n] _ files[$n] _ music[$n] _ < <("$bin/make_library" "$work/lib$n" "$n")
  mkdir "$work/exe$n"
  kinds_ini "$work/exe$n" "$work/lib$n"
done
# A first scan, as on a library never scanned: before each run (untimed) a set.ini without
# Scanned entries and no playlist in the library. exe$n, used by every other scan row, keeps
# its entries from run to run: each of its runs after the first is a rescan of an unchanged
# library.
firsts=("$large")
[ "$scale" -eq 0 ] || [ "$scale" = "$large" ] || firsts+=("$scale")
for n in "${firsts[@]}"; do
  mkdir "$work/first$n"
  kinds_ini "$work/first$n" "$work/lib$n"
  cp "$work/first$n/set.ini" "$work/first$n/set.ini.fresh"
  printf 'cp %q %q\nfind %q -name PlayList.m3u -delete\n' "$work/first$n/set.ini.fresh" \
    "$work/first$n/set.ini" "$work/lib$n" >"$work/first$n/prepare.sh"
done
for n in 0 "$entries" "$big"; do
  mkdir "$work/start$n"
  "$bin/make_catalogue" "$work/start$n/set.ini" "$n" "$n" "$n"
done

# --- measuring ---------------------------------------------------------------------------------
# The median of its arguments (numbers).
mid() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
times="$work/times.csv"  # name,seconds per measured run
cpu="$work/cpu.csv"      # name,processor seconds (user + system) per measured run
: >"$times"
: >"$cpu"
declare -A prepare  # NAME -> a shell script run (untimed) before each run of that command

# round NAME=COMMAND... : one run of each command through hyperfine, in the order given.
round() {
  local args=() spec name
  for spec in "$@"; do
    name=${spec%%=*}
    args+=(--command-name "$name" --prepare "sh ${prepare[$name]:-/dev/null}" "${spec#*=}")
  done
  hyperfine -N --runs 1 --style none --export-csv "$work/round.csv" "${args[@]}" >/dev/null 2>&1 ||
    { echo "bench/run.sh: a measured command failed:" >&2; printf '  %s\n' "$@" >&2; exit 1; }
  # command,mean,stddev,median,user,system,min,max
  tail -n +2 "$work/round.csv" | cut -d, -f1,2 >>"$times"
  tail -n +2 "$work/round.csv" | awk -F, '{ printf "%s,%.6f\n", $1, $5 + $6 }' >>"$cpu"
}

median() {  # median of the values recorded under NAME (in FILE, default the times)
  awk -F, -v n="$1" '$1 == n { print $2 }' "${2:-$times}" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

find_cmd() {
  printf 'find %s -type f ( -iname *.mp3 -o -iname *.wma -o -iname *.wav -o -iname *.mid -o -iname *.midi -o -iname *.kar -o -iname *.voc -o -iname *.snd )' "$1"
}

comparisons=()
for n in "${sizes[@]}"; do
  comparisons+=("ref$n=$bin/scan_reference $work/lib$n")
  if [ "$n" = "$large" ]; then
    comparisons+=("first$n=$scan --ini $work/first$n/set.ini $work/lib$n")
    prepare[first$n]=$work/first$n/prepare.sh
  fi
  comparisons+=("scan$n=$scan --ini $work/exe$n/set.ini $work/lib$n")
done
if [ "$scale" -ne 0 ] && [ "$scale" != "$large" ]; then
  comparisons+=("first$scale=$scan --ini $work/first$scale/set.ini $work/lib$scale"
                "scan$scale=$scan --ini $work/exe$scale/set.ini $work/lib$scale")
  prepare[first$scale]=$work/first$scale/prepare.sh
fi
comparisons+=("find$large=$(find_cmd "$work/lib$large")" "window$large=$bin/window_bench scan $work/exe$large")
# The window's start-up with the same set.ini (the previous scan's entries), to tell the scan
# through the window from the start-up that comes before it.
comparisons+=("wstart$large=$bin/window_bench start $work/exe$large")
comparisons+=("start0=$bin/window_bench start $work/start0" "start$entries=$bin/window_bench start $work/start$entries")
comparisons+=("xstart0=$on_x $bin/window_bench start $work/start0" "xstart$entries=$on_x $bin/window_bench start $work/start$entries")
comparisons+=("xstart$big=$on_x $bin/window_bench start $work/start$big")

echo "Measuring: 1 warm-up round and $runs measured rounds ..."
round "${comparisons[@]}"
: >"$times"
for ((r = 1; r <= runs; r++)); do
  round "${comparisons[@]}"
  printf '  round %d of %d done\n' "$r" "$runs"
done

echo "Measuring peak memory and Delete selected ..."
peaks=()
for ((r = 1; r <= runs; r++)); do
  peaks+=("$(/usr/bin/time -v "$scan" --ini "$work/exe$large/set.ini" "$work/lib$large" 2>&1 >/dev/null |
             awk -F': ' '/Maximum resident set size/ { print $2 }')")
done
peak_kib=$(mid "${peaks[@]}")
scale_peak_kib=""
if [ "$scale" -ne 0 ] && [ "$scale" != "$large" ]; then
  peaks=()
  for ((r = 1; r <= runs; r++)); do
    sh "$work/first$scale/prepare.sh"
    peaks+=("$(/usr/bin/time -v "$scan" --ini "$work/first$scale/set.ini" "$work/lib$scale" 2>&1 >/dev/null |
               awk -F': ' '/Maximum resident set size/ { print $2 }')")
  done
  scale_peak_kib=$(mid "${peaks[@]}")
fi

# What a scan writes: the playlists that are new files or changed ones (another inode or
# modification time) after a first scan, and after a rescan that follows it, with their bytes.
# Counted on the files themselves, as a program that syncs the folders would see them
# (/proc/PID/io does not count writes to a memory file system).
echo "Counting the playlists written by a first scan and a rescan ..."
playlists() { find "$work/lib$large" -name PlayList.m3u -printf '%i %T@ %s %p\n' | sort; }
changed() { comm -13 "$1" "$2" | awk '{ n++; b += $3 } END { printf "%d %d\n", n, b }'; }
sh "$work/first$large/prepare.sh"
playlists >"$work/before"
"$scan" --ini "$work/first$large/set.ini" "$work/lib$large" >/dev/null
playlists >"$work/after-first"
"$scan" --ini "$work/first$large/set.ini" "$work/lib$large" >/dev/null
playlists >"$work/after-rescan"
read -r first_n first_b < <(changed "$work/before" "$work/after-first")
read -r re_n re_b < <(changed "$work/after-first" "$work/after-rescan")
all_n=$(wc -l <"$work/after-first")
bigpeaks=()
for ((r = 1; r <= runs; r++)); do
  bigpeaks+=("$(/usr/bin/time -v $on_x "$bin/window_bench" start "$work/start$big" 2>&1 >/dev/null |
                awk -F': ' '/Maximum resident set size/ { print $2 }')")
done
bigpeak_kib=$(mid "${bigpeaks[@]}")
gap_of() {  # longest|p99 OUTPUT: the figure of window_bench's gap line
  sed -n 's/.*longest gap between turns \([0-9.]*\) ms, 99th percentile \([0-9.]*\) ms.*/\1 \2/p' <<<"$2" |
    awk -v w="$1" '{ print (w == "longest" ? $1 : $2) }'
}
deletes=() delete_gaps=() delete_p99s=()
for ((r = 1; r <= runs; r++)); do
  rm -rf "$work/del" "$work/delfolders"
  mkdir "$work/del"
  "$bin/make_catalogue" "$work/del/set.ini" 0 0 "$entries" "$work/delfolders"
  out=$("$bin/window_bench" delete "$work/del")
  deletes+=("$(awk '/^Delete selected: [0-9.]+ ms/ { print $3 }' <<<"$out")")
  delete_gaps+=("$(gap_of longest "$out")")
  delete_p99s+=("$(gap_of p99 "$out")")
done
delete_ms=$(mid "${deletes[@]}")

echo "Measuring the event loop's longest gaps during a scan through the window ..."
scan_gaps=() scan_p99s=()
for ((r = 1; r <= runs; r++)); do
  out=$("$bin/window_bench" scan "$work/exe$large")
  scan_gaps+=("$(gap_of longest "$out")")
  scan_p99s+=("$(gap_of p99 "$out")")
done

# The reference program runs on one core, the scan on two: where the cores are not equally fast
# (a virtual machine's may not be), the reference's time depends on the core it lands on. Its
# processor time pinned to each core the suite may use (the first eight), the cores taking turns
# in each round as the commands above do, says how far.
echo "Timing the reference program on each core ..."
allowed=()
for part in $(awk '/^Cpus_allowed_list/ { gsub(",", " ", $2); print $2 }' /proc/self/status); do
  if [[ $part == *-* ]]; then
    for ((c = ${part%-*}; c <= ${part#*-}; c++)); do allowed+=("$c"); done
  else
    allowed+=("$part")
  fi
done
allowed=("${allowed[@]:0:8}")
cores="$work/cores.csv"  # coreN,processor seconds per run
: >"$cores"
if command -v taskset >/dev/null; then
  for ((r = 1; r <= runs; r++)); do
    for c in "${allowed[@]}"; do
      if hyperfine -N --runs 1 --style none --export-csv "$work/core.csv" \
           "taskset -c $c $bin/scan_reference $work/lib$large" >/dev/null 2>&1; then
        tail -n +2 "$work/core.csv" | awk -F, -v n="core$c" '{ printf "%s,%.6f\n", n, $5 + $6 }' >>"$cores"
      else
        echo "bench/run.sh: the reference program could not run on core $c" >&2
      fi
    done
  done
fi

# --- the table ---------------------------------------------------------------------------------
s() { awk -v v="$1" 'BEGIN { printf "%.3f s", v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }
verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { print (a / b <= t ? "met" : "missed") }'; }
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }

ref=$(median "ref$large"); sc=$(median "scan$large"); fnd=$(median "find$large"); win=$(median "window$large")
first=$(median "first$large"); ref_cpu=$(median "ref$large" "$cpu"); first_cpu=$(median "first$large" "$cpu")
sc_cpu=$(median "scan$large" "$cpu")
wst=$(median "wstart$large"); wscan=$(awk -v a="$win" -v b="$wst" 'BEGIN { print a - b }')
st0=$(median start0); stn=$(median "start$entries"); xst0=$(median xstart0); xstn=$(median "xstart$entries")
xstbig=$(median "xstart$big"); bigini_mb=$(awk -v b="$(stat -c %s "$work/start$big/set.ini")" 'BEGIN { printf "%.0f", b / 1e6 }')

echo
echo "Quavette performance suite, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "Machine: $(nproc) cores, $(lscpu | awk -F': +' '/^Model name/ { print $2; exit }'), $(free -g | awk '/^Mem:/ { print $2 }') GiB," \
     "load $(cut -d' ' -f1-3 /proc/loadavg) at the end; libraries on $(stat -f -c %T "$work") in $base" \
     "($(df -P "$work" | awk 'NR == 2 { print $1 }')); medians of $runs rounds"
pinned=()
for c in "${allowed[@]}"; do
  grep -q "^core$c," "$cores" && pinned+=("core $c $(s "$(median "core$c" "$cores")")")
done
[ "${#pinned[@]}" -gt 0 ] && (IFS=,; echo "Cores: the reference program's processor time pinned to each: ${pinned[*]}" | sed 's/,/, /g')
for n in "${libraries[@]}"; do
  echo "Library of $n albums: ${folders[$n]} folders, ${files[$n]} files, ${music[$n]} music files"
done
echo
row "measurement" "figure" "compared with" "ratio" "target" "target met"
row "---" "---" "---" "---" "---" "---"
row "headless first scan, $large albums (no playlist there, set.ini without Scanned entries)" "$(s "$first")" \
    "reference program $(s "$ref")" "$(ratio "$first" "$ref")" "≤ 1.20×" "$(verdict "$first" "$ref" 1.20)"
row "the same, processor time (user + system)" "$(s "$first_cpu")" "reference program $(s "$ref_cpu")" \
    "$(ratio "$first_cpu" "$ref_cpu")" "≤ 1.40×" "$(verdict "$first_cpu" "$ref_cpu" 1.40)"
row "headless rescan of the unchanged library, $large albums" "$(s "$sc")" "reference program $(s "$ref")" \
    "$(ratio "$sc" "$ref")" "≤ 0.80×" "$(verdict "$sc" "$ref" 0.80)"
row "the same, processor time (user + system)" "$(s "$sc_cpu")" "reference program $(s "$ref_cpu")" \
    "$(ratio "$sc_cpu" "$ref_cpu")" "" ""
kib() { awk -v b="$1" 'BEGIN { printf "%.0f KiB", b / 1024 }'; }
row "playlists written (new file or new time) by the first scan" "$first_n of $all_n, $(kib "$first_b")" "" "" "" ""
row "playlists written by the rescan that follows it" "$re_n of $all_n, $(kib "$re_b")" "" "" "0" \
    "$([ "$re_n" -eq 0 ] && echo met || echo missed)"
row "find -iname, same tree" "$(s "$fnd")" "reference program $(s "$ref")" "$(ratio "$fnd" "$ref")" "" ""
row "headless scan against find" "$(s "$sc")" "find $(s "$fnd")" "$(ratio "$sc" "$fnd")" "" ""
if [ "$small" != "$large" ]; then
  ssm=$(median "scan$small")
  target=$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", 1.1 * a / b }')
  row "scaling: headless scan, $small → $large albums ($(ratio "$large" "$small") the albums)" \
      "$(s "$ssm") → $(s "$sc")" "" "$(ratio "$sc" "$ssm")" "≤ ${target}×" "$(verdict "$sc" "$ssm" "$target")"
  rsm=$(median "ref$small")
  row "scaling: reference program, $small → $large albums" "$(s "$rsm") → $(s "$ref")" "" "$(ratio "$ref" "$rsm")" "" ""
fi
row "scan through the window (offscreen), $large albums: press to final message (whole run less the window's start-up)" \
    "$(s "$wscan")" "headless scan $(s "$sc")" "$(ratio "$wscan" "$sc")" "≤ 1.20×" "$(verdict "$wscan" "$sc" 1.20)"
row "the same, whole run: start-up $(s "$wst") and scan" "$(s "$win")" "headless scan $(s "$sc")" "$(ratio "$win" "$sc")" "" ""
row "window start-up to its first paint on an X server (Xvfb), 3 × $entries entries" "$(s "$xstn")" "empty catalogue $(s "$xst0")" "$(ratio "$xstn" "$xst0")" "≤ 1.50×" "$(verdict "$xstn" "$xst0" 1.50)"
row "the same start-up offscreen (no window system)" "$(s "$stn")" "empty catalogue $(s "$st0")" "$(ratio "$stn" "$st0")" "" ""
row "window start-up on Xvfb, 3 × $big entries (a $bigini_mb MB set.ini)" "$(s "$xstbig")" "empty catalogue $(s "$xst0")" "$(ratio "$xstbig" "$xst0")" "≤ 1.000 s" \
    "$(awk -v a="$xstbig" 'BEGIN { print (a <= 1.0 ? "met" : "missed") }')"
row "peak memory, the same start-up" "$(awk -v k="$bigpeak_kib" 'BEGIN { printf "%.1f MiB", k / 1024 }')" "" "" "≤ 128 MiB" \
    "$(awk -v k="$bigpeak_kib" 'BEGIN { print (k <= 128 * 1024 ? "met" : "missed") }')"
row "Delete selected, $entries entries, half ticked" "$delete_ms ms" "" "" "" ""
gap_row() {  # what, longest gaps, then 99th percentiles (one per round)
  local what=$1 n=$(( ($# - 1) / 2 )); shift
  local longest p99
  longest=$(mid "${@:1:n}"); p99=$(mid "${@:n+1:n}")
  row "$what: longest gap between turns of the event loop (99th percentile of the gaps)" "$longest ms ($p99 ms)" "" "" "≤ 50 ms" \
      "$(awk -v g="$longest" 'BEGIN { print (g <= 50 ? "met" : "missed") }')"
}
gap_row "window never stalls, scan of $large albums" "${scan_gaps[@]}" "${scan_p99s[@]}"
gap_row "window never stalls, Delete selected of $entries entries, half ticked" "${delete_gaps[@]}" "${delete_p99s[@]}"
row "peak memory, headless scan of $large albums" "$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f MiB", k / 1024 }')" "" "" "≤ 32 MiB" \
    "$(awk -v k="$peak_kib" 'BEGIN { print (k <= 32 * 1024 ? "met" : "missed") }')"
if [ -n "$scale_peak_kib" ]; then
  f4=$(median "first$scale"); s4=$(median "scan$scale")
  target=$(awk -v a="$scale" -v b="$large" 'BEGIN { printf "%.2f", 1.1 * a / b }')
  row "scaling: headless first scan, $large → $scale albums ($(ratio "$scale" "$large") the albums)" \
      "$(s "$first") → $(s "$f4")" "" "$(ratio "$f4" "$first")" "≤ ${target}×" "$(verdict "$f4" "$first" "$target")"
  row "scaling: headless rescan, $large → $scale albums" "$(s "$sc") → $(s "$s4")" "" "$(ratio "$s4" "$sc")" "" ""
  row "peak memory, headless first scan of $scale albums" \
      "$(awk -v k="$scale_peak_kib" 'BEGIN { printf "%.1f MiB", k / 1024 }')" "" "" "≤ 32 MiB" \
      "$(awk -v k="$scale_peak_kib" 'BEGIN { print (k <= 32 * 1024 ? "met" : "missed") }')"
fi

# --- the network rows --------------------------------------------------------------------------
# The same scan behind the latency layer (bench/network.sh prints its own table).
if [ "$network_runs" -gt 0 ]; then
  if [ -e /dev/fuse ] && [ -x "$bin/latency_fs" ]; then
    QUAVETTE_PERF_BUILD_DIR="$build" "$here/bench/network.sh" --runs "$network_runs" --dir "$base"
  else
    echo
    echo "Network rows left out: no /dev/fuse here, or latency_fs was not built (libfuse3-dev)."
  fi
fi

# --- the extended-lines rows -------------------------------------------------------------------
# The scan writing "#EXTINF" lines from real tags against the plain form (bench/extended.sh
# prints its own table; it needs TagLib and SQLite).
if [ "$extended_runs" -gt 0 ]; then
  echo
  QUAVETTE_PERF_BUILD_DIR="$build" "$here/bench/extended.sh" --runs "$extended_runs" --albums "$large" --dir "$base" ||
    echo "Extended-lines rows left out: bench/extended.sh failed (see above)."
fi
