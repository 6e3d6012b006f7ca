#!/usr/bin/env bash
# The real window under a virtual X server, driven through the e2e harness: first paint, and for
# each scenario the longest gap between animation frames and the time the page's main thread spent
# in long tasks (over 50 ms), measured inside the page (bench/window_probe.js).
#   bench/window.sh [BUILD_DIR]          (the build must hold velmora-e2e-harness)
# Environment: the kit, build and data folders as bench/common.sh finds them. The fixtures in the
#   data folder: meta1m (the 1 M-file tree, made by the bench kit's make-tree.py when missing),
#   flat200k-window (one folder of 200,000 files, made here when missing); a 200,000-file folder
#   to delete is made per run and removed. Each is made only for the scenarios that use it.
#   STARTUP_RUNS     start-ups measured (default 5); the median is printed with every run
#   SCENARIOS        which to run (default: startup processes scan explorer treemap delete)
#   PROCESS_SECONDS  how long the process view is watched (default 10)
#   VERBOSE          set: also where the longest gaps and tasks were, and the host main loop's stalls
# Each start-up is followed by one of the kit's window-floor (a bare WebKitGTK window) in the same X
# server and session bus, so the two are compared run by run: first paint from launch, and the
# memory (RSS and PSS summed over the process and its WebKit helpers) once each has painted. Then
# bench/frame-floor.c (built here) gives the longest frame gap a bare WebKit window has after its
# first paint, which the app's start-up gap cannot go below, and when a bare window's page starts
# its navigation from launch, which the app's page's request is compared with.
# Targets: first paint from launch at most 1.15 times the floor's in the same run, and under 500 ms from the
# page's first request; no frame gap over 100 ms after the first paint; the quick command answered
# within 50 ms while the delete runs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [ "${1:-}" != "--inside" ]; then
  bench_build "${1:-}"
  bench_kit_tools window-floor
  [ -x "$bin/window-floor" ] || { echo "error: the kit's window-floor was not built (WebKitGTK 4.1 development files?)" >&2; exit 1; }
  [ -x "$build/velmora-e2e-harness" ] || { echo "error: no $build/velmora-e2e-harness (build with VELMORA_BUILD_HOST=ON)" >&2; exit 1; }
  for tool in xvfb-run dbus-run-session python3 cc pkg-config; do
    command -v "$tool" >/dev/null || { echo "error: $tool is needed" >&2; exit 1; }
  done
  # The session bus's own chatter is left out.
  exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash "$0" --inside "$build" \
    2> >(grep -vE '^(dbus-daemon|SpiRegistry)' >&2)
fi

build="$2"
here="$repo/bench"
startup_runs="${STARTUP_RUNS:-5}"
scenarios="${SCENARIOS:-startup processes scan explorer treemap delete}"
process_seconds="${PROCESS_SECONDS:-10}"
work="$(mktemp -d "$data/window-run.XXXXXX")"
frame_floor="$work/frame-floor"
procs_pidfile="$work/procs.pgid"
cleanup() {
  [ -s "$procs_pidfile" ] && BENCH_PROCS_PIDFILE="$procs_pidfile" sh "$kit/make-procs.sh" stop >/dev/null 2>&1
  # WebKit's helper processes may still be writing their caches for a moment after the window ends.
  local i
  for i in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 1; done
}
trap cleanup EXIT

# --- fixtures ---------------------------------------------------------------------------------------
tree="$data/meta1m"
if [[ " $scenarios " =~ " "(scan|treemap)" " ]] && [ ! -f "$data/meta1m.manifest.json" ]; then
  echo "making the 1 M-file tree in $tree (a few minutes)"
  python3 "$kit/make-tree.py" meta --files 1000000 --out "$tree" >/dev/null
fi
folder="$data/flat200k-window"
# A folder of 200,000 files of assorted (sparse) sizes and a few subfolders, made once.
make_folder() {  # DIR FILES SUBDIRS
  python3 - "$@" <<'PY'
import os, random, sys
top, files, subdirs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(top, exist_ok=True)
rng = random.Random(7)
exts = ["txt", "log", "jpg", "png", "mp4", "c", "json", "tar.gz", "pdf", ""]
for d in range(subdirs):
    os.makedirs(os.path.join(top, f"sub{d:03d}"), exist_ok=True)
for i in range(files):
    ext = exts[i % len(exts)]
    name = f"file{i:06d}" + (f".{ext}" if ext else "")
    fd = os.open(os.path.join(top, name), os.O_CREAT | os.O_WRONLY, 0o644)
    os.ftruncate(fd, int(rng.lognormvariate(9, 2.5)))
    os.close(fd)
PY
}
if [[ " $scenarios " == *" explorer "* ]] && [ ! -f "$folder.done" ]; then
  echo "making a folder of 200,000 files in $folder"
  rm -rf "$folder"
  make_folder "$folder" 200000 20
  touch "$folder.done"
fi

# RSS and PSS (MiB) summed over a process and every process below it, and how many there are.
tree_memory() {  # PID
  python3 - "$1" <<'PY'
import os, sys
children = {}
for entry in os.listdir("/proc"):
    if not entry.isdigit():
        continue
    try:
        with open(f"/proc/{entry}/stat") as f:
            ppid = int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        continue
    children.setdefault(ppid, []).append(int(entry))
todo, rss, pss, count = [int(sys.argv[1])], 0, 0, 0
while todo:
    pid = todo.pop()
    todo += children.get(pid, [])
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss += int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss += int(line.split()[1])
        count += 1
    except OSError:
        pass
print(f"{rss / 1024:.0f} {pss / 1024:.0f} {count}")
PY
}

# --- one harness run per scenario -----------------------------------------------------------------
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

declare -A M   # "scenario/run metric" -> value

run_scenario() {  # SCENARIO RUN
  local scenario="$1" run="$2" probe="$work/probe-$1-$2.js" out="$work/$1-$2.out" err="$work/$1-$2.err"
  local delete_target="$work/delete-me"
  sed -e "s|__SCENARIO__|$scenario|" -e "s|__SCAN_TARGET__|$tree|" -e "s|__TREEMAP_TARGET__|$tree|" \
      -e "s|__FOLDER_TARGET__|$folder|" -e "s|__DELETE_TARGET__|$delete_target|" \
      -e "s|__PROCESS_SECONDS__|$process_seconds|" "$here/window_probe.js" >"$probe"
  local launch
  launch="$(date +%s%3N)"
  sed -i "s|__LAUNCH_MS__|$launch|" "$probe"
  VELMORA_HARNESS_STALLS="${VERBOSE:-}" VELMORA_HARNESS_SCRIPT="$probe" "$build/velmora-e2e-harness" >"$out" 2>"$err" &
  local app=$! i
  for ((i = 0; i < 3000; i++)); do
    grep -qE '^harness: done$' "$out" 2>/dev/null && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
  done
  if [ "$scenario" = startup ] && grep -qE '^harness: done$' "$out"; then
    read -r M["$scenario/$run rss"] M["$scenario/$run pss"] M["$scenario/$run processes"] < <(tree_memory "$app")
  fi
  # The window process's own peak (its WebKit helpers are apart): what the host held at most.
  M["$scenario/$run host-peak"]="$(awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$app/status" 2>/dev/null || true)"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  if grep -q '^harness: probe-error' "$out"; then
    echo "  $scenario run $run: $(grep -m1 '^harness: probe-error' "$out" | cut -c1-400)" >&2
  elif ! grep -q '^harness: done$' "$out"; then
    echo "  $scenario run $run: the page never finished; last lines of its stderr:" >&2
    tail -5 "$err" | sed 's/^/    /' >&2
  fi
  local key value
  while read -r _ _ key value; do M["$scenario/$run $key"]="$value"; done < <(grep '^harness: metric ' "$out")
  # Where the long gaps were, for whoever looks for their cause.
  if [ -n "${VERBOSE:-}" ]; then
    grep -E '^harness: metric .*-(gaps|long-tasks)-at ' "$out" | sed "s/^harness: metric /  [$scenario $run] /" || true
    echo "  [$scenario $run] navigation at $(get "$scenario/$run" navigation-from-launch) ms; host main-loop stalls (ms from start): $(grep -oP '^harness: host-stall \K.*' "$out" | tr '\n' ' ')"
  fi
  if [ "$scenario" = delete ]; then rm -rf "$delete_target" 2>/dev/null || true; fi
}

# The kit's bare window, started like the app: first paint from launch, then its memory a second
# after the paint (about when the app's is taken, once its overview has settled).
run_floor() {  # RUN
  local out="$work/floor-$1.out" launch floor i
  launch="$(date +%s%3N)"
  FLOOR_LAUNCH_MS="$launch" FLOOR_LINGER_S=10 "$bin/window-floor" >"$out" 2>"$work/floor-$1.err" &
  floor=$!
  for ((i = 0; i < 600; i++)); do
    grep -q '^floor ' "$out" 2>/dev/null && break
    kill -0 "$floor" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q '^floor ' "$out"; then
    sleep 1
    read -r M["floor/$1 rss"] M["floor/$1 pss"] M["floor/$1 processes"] < <(tree_memory "$floor")
    M["floor/$1 first-paint-from-launch"]="$(grep -oP '^floor .*paint_from_launch=\K[0-9.]+' "$out")"
  else
    echo "  floor run $1: no paint; last lines of its stderr:" >&2
    tail -5 "$work/floor-$1.err" | sed 's/^/    /' >&2
  fi
  kill "$floor" 2>/dev/null || true
  wait "$floor" 2>/dev/null || true
}

get() { echo "${M["$1 $2"]:--}"; }  # SCENARIO/RUN METRIC

median() {  # VALUES...
  printf '%s\n' "$@" | grep -E '^-?[0-9.]+$' | sort -n | awk '{v[NR]=$1} END {if (NR==0) print "-"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

verdict() {  # VALUE LIMIT
  awk -v v="$1" -v l="$2" 'BEGIN { if (v !~ /^-?[0-9.]+$/) print "?"; else if (v + 0 <= l + 0) print "ok"; else print "OVER" }'
}

# A bare window's frames after its first paint: the engine's own start-up gap on this machine; and
# when its navigation started, from launch.
run_frame_floor() {  # RUN
  local out="$work/frame-floor-$1.out" launch origin
  launch="$(date +%s%3N)"
  timeout 20 "$frame_floor" >"$out" 2>"$work/frame-floor-$1.err" || true
  M["floor/$1 frame-gap-max"]="$(grep -oP '^frames .*gap_max=\K[0-9.]+' "$out" || true)"
  origin="$(grep -oP '^frames .*nav=\K[0-9.]+' "$out" || true)"
  [ -n "$origin" ] && M["floor/$1 navigation-from-launch"]="$(awk -v o="$origin" -v l="$launch" 'BEGIN { printf "%.0f", o - l }')"
  return 0
}

# The folder to delete is made before anything is measured (200,000 file creations take minutes on
# a busy disk and would disturb the figures), and written out before the first start-up, so their
# writeback does not run beside it.
if [[ " $scenarios " == *" delete "* ]]; then
  echo "making a folder of 200,000 files to delete"
  make_folder "$work/delete-me" 200000 0
  sync -f "$work"
fi

echo "Velmora window benchmark: $(date -u +%FT%TZ), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "build: $build; fixtures: $data"
if [[ " $scenarios " == *" startup "* ]]; then
  cc -O2 -o "$frame_floor" "$here/frame-floor.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi

for scenario in $scenarios; do
  case "$scenario" in
    startup)
      # The first window of a new session starts the session's own services (the accessibility bus
      # among them) and waits for them; a bare window, not measured, does that for both.
      run_frame_floor warm-up
      for ((r = 1; r <= startup_runs; r++)); do run_scenario startup "$r"; run_floor "$r"; run_frame_floor "$r"; done ;;
    processes)
      BENCH_PROCS_PIDFILE="$procs_pidfile" sh "$kit/make-procs.sh" start 2000 >/dev/null
      run_scenario processes 1
      run_scenario processes 2
      BENCH_PROCS_PIDFILE="$procs_pidfile" sh "$kit/make-procs.sh" stop >/dev/null ;;
    scan | explorer | treemap)
      run_scenario "$scenario" 1
      run_scenario "$scenario" 2 ;;
    delete)
      run_scenario delete 1 ;;
    *) echo "unknown scenario $scenario" >&2 ;;
  esac
done

echo
echo "long tasks from: $(get startup/1 long-task-source) (first paint from: $(get startup/1 paint-source))"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b == 0) print "-"; else printf "%.2f", a / b }'; }
if [[ " $scenarios " == *" startup "* ]]; then
  launch=() request=() gaps=() fgaps=() held=() settled=() nav=() fnav=() later=() floor=() ratios=() rss=() pss=()
  frss=() fpss=()
  echo "== start-up to a settled overview, each run followed by window-floor ($startup_runs runs; ms, MiB)"
  printf '  %-4s %12s %11s %6s %13s %11s %8s %9s %9s %9s %6s %11s %11s\n' run "paint/launch" "floor paint" ratio \
    "paint/request" "nav/launch" "floor's" settled "max gap" "floor's" "long" "RSS/PSS" "floor's"
  for ((r = 1; r <= startup_runs; r++)); do
    launch+=("$(get "startup/$r" first-paint-from-launch)")
    floor+=("$(get "floor/$r" first-paint-from-launch)")
    ratios+=("$(ratio "${launch[-1]}" "${floor[-1]}")")
    request+=("$(get "startup/$r" first-paint-from-request)")
    nav+=("$(get "startup/$r" navigation-from-launch)")
    fnav+=("$(get "floor/$r" navigation-from-launch)")
    later+=("$(awk -v a="${nav[-1]}" -v b="${fnav[-1]}" 'BEGIN { if (a ~ /^[0-9.]+$/ && b ~ /^-?[0-9.]+$/) print a - b }')")
    settled+=("$(get "startup/$r" startup-settled-from-launch)")
    gaps+=("$(get "startup/$r" startup-frame-gap-max)")
    fgaps+=("$(get "floor/$r" frame-gap-max)")
    held+=("$(get "startup/$r" startup-long-task-total)")
    rss+=("$(get "startup/$r" rss)") pss+=("$(get "startup/$r" pss)")
    frss+=("$(get "floor/$r" rss)") fpss+=("$(get "floor/$r" pss)")
    printf '  %-4s %12s %11s %6s %13s %11s %8s %9s %9s %9s %6s %11s %11s\n' "$r" "${launch[-1]}" "${floor[-1]}" \
      "${ratios[-1]}" "${request[-1]}" "${nav[-1]}" "${fnav[-1]}" "${settled[-1]}" "${gaps[-1]}" "${fgaps[-1]}" \
      "${held[-1]}" "${rss[-1]}/${pss[-1]}" "${frss[-1]}/${fpss[-1]}"
  done
  ml="$(median "${launch[@]}")" mf="$(median "${floor[@]}")" mr="$(median "${request[@]}")" mg="$(median "${gaps[@]}")"
  mq="$(median "${ratios[@]}")" mfg="$(median "${fgaps[@]}")"
  printf '  %-4s %12s %11s %6s %13s %11s %8s %9s %9s %9s %6s %11s %11s\n' med "$ml" "$mf" "$mq" "$mr" \
    "$(median "${nav[@]}")" "$(median "${fnav[@]}")" "$(median "${settled[@]}")" "$mg" "$mfg" "$(median "${held[@]}")" \
    "$(median "${rss[@]}")/$(median "${pss[@]}")" \
    "$(median "${frss[@]}")/$(median "${fpss[@]}")"
  echo "  first paint from launch   $ml ms; floor $mf ms; paired ratio median $mq (target 1.15: $(verdict "$mq" 1.15)), of the medians $(ratio "$ml" "$mf")"
  echo "  first paint from request  $mr ms  (target 500: $(verdict "$mr" 500))"
  mlater="$(median "${later[@]}")"
  echo "  page's request from launch $(median "${nav[@]}") ms (its navigation's start); a bare WebKit window's" \
    "$(median "${fnav[@]}") ms; paired difference median $mlater ms (target: no later, $(verdict "$mlater" 0))"
  echo "  longest frame gap         $mg ms  (target 100: $(verdict "$mg" 100)); a bare WebKit window's own after its first paint: $mfg ms"
  echo "  memory (RSS/PSS, MiB)     app $(median "${rss[@]}")/$(median "${pss[@]}") after settling, $(get startup/1 processes) processes; floor $(median "${frss[@]}")/$(median "${fpss[@]}") after its paint, $(get floor/1 processes) processes"
  echo "  load at the end           $(cut -d' ' -f1-3 /proc/loadavg)"
fi

row() {  # SCENARIO LABEL EXTRA
  local gap held count again
  gap="$(get "$1/1" "$1-frame-gap-max")"
  held="$(get "$1/1" "$1-long-task-total")"
  count="$(get "$1/1" "$1-long-task-count")"
  again="$(get "$1/2" "$1-frame-gap-max")"
  printf '  %-44s %9s %5s %9s %5s %11s %4s  %s\n' "$2" "$gap" "$(verdict "$gap" 100)" "$again" \
    "$( [ "$again" = - ] && echo "" || verdict "$again" 100)" "$held" "$count" "$3"
}
# Each scenario but the delete runs twice in the same home and caches: the first run is a first use
# after installing (the graphics stack compiles what it draws with for the first time, which a
# window without a GPU does on the CPU), the second one is every later use.
echo "== scenarios after the first paint (ms): longest frame gap (target 100) at first use and again; long-task total and count at first use"
printf '  %-44s %9s %5s %9s %5s %11s %4s  %s\n' scenario "max gap" "" "again" "" "long tasks" "n" "notes"
for scenario in $scenarios; do
  case "$scenario" in
    processes) row processes "process view, 2,000 extra processes, ${process_seconds} s" \
      "listed: $(get processes/1 processes-count) processes" ;;
    scan) row scan "deep scan of the 1 M-file tree to its result" \
      "result shown after $(get scan/1 scan-result-shown-after) ms, $(get scan/1 scan-files) files" ;;
    explorer) row explorer "explorer: 200,000-entry folder, scroll to end" \
      "listed after $(get explorer/1 explorer-listed-after) ms (longest gap meanwhile $(get explorer/1 explorer-arrival-frame-gap-max), again $(get explorer/2 explorer-arrival-frame-gap-max)); host peak $(get explorer/1 host-peak) MiB; scrolled in $(get explorer/1 explorer-scroll-took) ms, at end: $(get explorer/1 explorer-scrolled-to-end); rows in page: $(get explorer/1 explorer-rows-in-page)" ;;
    treemap) row treemap "treemap of the 1 M-file tree" \
      "shown after $(get treemap/1 treemap-shown-after) ms, $(get treemap/1 treemap-cells) cells" ;;
    delete) row delete "quick command during a 200k-file delete" \
      "delete took $(get delete/1 delete-took) ms" ;;
  esac
done
if [[ " $scenarios " == *" delete "* ]]; then
  q="$(get delete/1 quick-answer-during-delete)"
  echo "  quick command (get_memory_usage) answered after $q ms during the delete (target 50: $(verdict "$q" 50)); before the delete ended: $(get delete/1 quick-answered-before-delete-ended)"
fi
