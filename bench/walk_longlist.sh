#!/usr/bin/env bash
# Walks the real program as a user would while it opens a long SubRip file,
# and prints the longest time a click waited for its answer on screen.
#
# On a private Xvfb display with openbox, against the local stand-in service,
# each run starts the program (the one scripts/run starts) with a throw-away
# data folder, logs in, goes to the editing page, opens a short media file,
# then opens the file through 打开字幕文件 and its file chooser. From the
# moment the path is entered, walk_probe clicks the 媒体 and 字幕 page buttons
# in turn and times each page switch on screen, until some seconds after the
# list is shown. QUVEXA_BUILD picks the build folder (default: build),
# QUVEXA_WALK_RUNS the runs (3), QUVEXA_WALK_LINES the subtitles (1000000);
# QUVEXA_WALK_SHOTS names a folder for screenshots of each step (ImageMagick;
# a screenshot holds the X server for a moment, so timings suffer).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUVEXA_BUILD:-build}
runs=${QUVEXA_WALK_RUNS:-3}
lines=${QUVEXA_WALK_LINES:-1000000}
shots=${QUVEXA_WALK_SHOTS:-}
target_ms=100
for tool in Xvfb openbox xdotool ffmpeg; do
  command -v "$tool" >/dev/null || { echo "walk_longlist: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target quvexa quvexa-standin walk_probe walk_subrip >/dev/null
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d /tmp/quvexa-walk.XXXXXX)
pids=()
stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
load() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }

# Prints the id of a visible window of that exact name once there is one;
# waits up to 30 s (or the tenths of a second given). xdotool fails now and
# then on a window that goes away while it looks: such a look is retried.
window_named() {
  local id
  for _ in $(seq "${2:-300}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -z "$id" ] || { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "walk_longlist: no window $1" >&2
  return 1
}
window_gone() {
  for _ in $(seq 300); do
    [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ] || return 0
    sleep 0.1
  done
  echo "walk_longlist: window $1 stays open" >&2
  return 1
}
# "X Y" of a window's top left corner.
place_of() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { printf "%s ", $2 }'; }
# A click at a place of the main window, which sits at (wx, wy).
click_at() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
shot() { [ -z "$shots" ] || import -window root "$shots/run$run-$1.png"; }
# Types a path into the file chooser of that title and takes it.
choose_file() {
  window_named "$1" >/dev/null
  xdotool type --delay 2 "$2"
  shot "$3"
  xdotool key Return
}

"$bin/walk_subrip" "$work/long.srt" "$lines"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=20" -f lavfi -i "color=c=blue:s=320x240:d=20" \
  -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/media.mp4"

Xvfb -displayfd 5 -screen 0 1600x900x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(cat "$work/display")
export DISPLAY=":$display"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
mkdir -m 700 "$work/standin"
"$bin/quvexa-standin" --port 0 --http-port 0 --data "$work/standin" \
  --users <(printf 'demo:demo1234:36000\n') >"$work/standin.out" 2>"$work/standin.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening' "$work/standin.out" && break; sleep 0.1; done
read -r _ _ service_port http_port <"$work/standin.out"

longest=() medians=() all_clicks=0
echo "walk_longlist: real program, $lines lines, $runs runs"
for run in $(seq "$runs"); do
  appdata="$work/appdata-$run"
  mkdir -m 700 "$appdata" "$appdata/Quvexa" "$work/tmp-$run"
  printf '[BaseSet]\nServicePort=%s\nRedeemPort=%s\nUpdatePort=%s\nWebSiteHost=127.0.0.1:%s\nPayHost=127.0.0.1:%s\n' \
    "$service_port" "$http_port" "$http_port" "$http_port" "$http_port" >"$appdata/Quvexa/Config.ini"
  # Its work folder (a converted copy of the file) goes with the walk's.
  (cd "$work" && exec env APPDATA="$appdata" TMPDIR="$work/tmp-$run" "$bin/quvexa" >"$work/quvexa-$run.log" 2>&1) &
  program=$!
  pids+=("$program")
  # The window centres itself after it is shown: wait until it stays put.
  main=$(window_named Quvexa)
  place=""
  until [ "$place" = "$(place_of "$main")" ]; do
    place=$(place_of "$main")
    sleep 1
  done
  read -r wx wy <<<"$place"
  # The start tip of a first start, then the login through the title bar.
  if tip=$(window_named SystemTipWidget 50 2>/dev/null); then
    read -r tx ty <<<"$(place_of "$tip")"
    xdotool mousemove $((tx + 394)) $((ty + 113)) click 1
  fi
  click_at 1026 26
  window_named 登录 >/dev/null
  xdotool type demo
  xdotool key Tab
  xdotool type demo1234
  xdotool key Return
  window_gone 登录
  click_at 563 695
  click_at 165 26
  choose_file 打开音视频文件 "$work/media.mp4" 1-media-chooser
  window_gone 打开音视频文件
  sleep 3
  shot 2-media
  # The probe clicks 媒体 and 字幕, watches the title bar between them, and
  # the list's header and rows for the end of the open.
  rm -f "$work/go"
  mkfifo "$work/go"
  "$bin/walk_probe" --click-a $((wx + 435)),$((wy + 695)) --click-b $((wx + 563)),$((wy + 695)) \
    --answer $((wx + 110)),$((wy + 8)),650,38 --header $((wx + 645)),$((wy + 56)),220,26 \
    --list $((wx + 660)),$((wy + 100)),600,320 --limit-s 300 <"$work/go" >"$work/probe-$run.out" 2>"$work/slow-$run.out" &
  probe=$!
  exec 6>"$work/go"
  for _ in $(seq 100); do grep -q ready "$work/probe-$run.out" && break; sleep 0.1; done
  grep -q ready "$work/probe-$run.out" || { cat "$work/slow-$run.out"; exit 1; }
  click_at 285 26
  choose_file 打开文本文件 "$work/long.srt" 3-list-chooser
  echo go >&6
  sleep 0.5
  shot 4-reading
  wait "$probe" || true
  exec 6>&-
  shot 5-shown
  result=$(tail -1 "$work/probe-$run.out")
  # clicks N failed F median M longest L at T shown S
  read -r _ clicks _ failed _ median _ most _ at _ shown <<<"$result"
  echo "  run $run: $clicks clicks, $failed failed, answer median $median ms, longest $most ms" \
    "(sent $at s after the path was entered), list shown after $shown s; $(load)"
  [ ! -s "$work/slow-$run.out" ] || echo "    answers over 100 ms: $(paste -sd, "$work/slow-$run.out" | sed 's/,/, /g')"
  if [ "$failed" != 0 ] || [ "$shown" = -1.00 ]; then most=-1; fi
  longest+=("$most")
  medians+=("$median")
  all_clicks=$((all_clicks + clicks))
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  unset 'pids[${#pids[@]}-1]'
done

median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Median and range of the runs' longest answers; a failed run (-1) misses.
low=$(printf '%s\n' "${longest[@]}" | sort -g | head -1)
high=$(printf '%s\n' "${longest[@]}" | sort -g | tail -1)
met=MISSED
awk -v low="$low" -v high="$high" -v target="$target_ms" 'BEGIN { exit !(low >= 0 && high <= target) }' && met=met
printf '  %s lines, real program, click answered within: longest %.0f ms (median of %d runs, range %.0f-%.0f), median answer %.0f ms, %d clicks (target <= %d ms: %s)\n' \
  "$lines" "$(median_of "${longest[@]}")" "$runs" "$low" "$high" "$(median_of "${medians[@]}")" "$all_clicks" "$target_ms" "$met"
