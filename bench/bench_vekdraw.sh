#!/bin/sh
# Times vekdraw beside rsvg-convert (when installed), in the same run:
#
#  1. icons: every SVG file of docs/gallery/ and tests/vekdraw/svg/ drawn at
#     256 x 256, one process per file, ROUNDS times over; start-up and
#     parsing dominate, as for a batch of icons;
#  2. a closed path of 200 000 random vertices in 1024 x 1024, filled
#     even-odd and stroked (width 1), one process, bounded by LIMIT seconds.
#
#   bench/bench_vekdraw.sh [BUILD_DIR]      (default: build)
#
# Environment: ROUNDS (default 5), LIMIT (default 60).  Prints the times and
# the ratio vekdraw / rsvg-convert of each scene.  rsvg-convert is a peer for
# comparison only; nothing in the project depends on it.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
vekdraw=$build/tools/vekdraw/vekdraw
rounds=${ROUNDS:-5}
limit=${LIMIT:-60}
[ -x "$vekdraw" ] || { echo "bench_vekdraw.sh: $vekdraw not found; build first" >&2; exit 1; }
peer=$(command -v rsvg-convert || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

files=$(ls docs/gallery/*.svg tests/vekdraw/svg/*.svg)
count=$(echo "$files" | wc -l)

# Runs "$@" once per file and round; prints the seconds taken.
time_icons() {
  start=$(now)
  i=0
  while [ "$i" -lt "$rounds" ]; do
    for f in $files; do "$@" "$f" >/dev/null 2>&1 || true; done
    i=$((i + 1))
  done
  elapsed "$start" "$(now)"
}

vek_icon() { "$vekdraw" "$1" -o "$work/v.png" --width 256 --height 256 --quiet; }
peer_icon() { "$peer" -w 256 -h 256 "$1" -o "$work/p.png"; }

printf 'icons: %d files x %d rounds at 256 px, one process each\n' "$count" "$rounds"
v=$(time_icons vek_icon)
printf '  vekdraw       %8s s\n' "$v"
if [ -n "$peer" ]; then
  p=$(time_icons peer_icon)
  printf '  rsvg-convert  %8s s\n  ratio         %8s\n' "$p" "$(ratio "$v" "$p")"
fi

# The random path: the same seed every run.
awk 'BEGIN {
  srand(17);
  printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\">";
  printf "<path fill=\"#3060c0\" fill-rule=\"evenodd\" stroke=\"#000\" stroke-width=\"1\" d=\"M";
  for (i = 0; i < 200000; i++) printf "%.2f,%.2f ", rand() * 1024, rand() * 1024;
  printf "Z\"/></svg>\n";
}' >"$work/random.svg"

# Runs "$@" under the time limit; prints seconds, or ">LIMIT" when cut off.
time_limited() {
  start=$(now)
  if timeout "$limit" "$@" >/dev/null 2>&1; then
    elapsed "$start" "$(now)"
  else
    echo ">$limit"
  fi
}

printf 'random path: 200000 vertices, even-odd fill and stroke, 1024 px\n'
v=$(time_limited "$vekdraw" "$work/random.svg" -o "$work/v.png" --quiet)
printf '  vekdraw       %8s s\n' "$v"
if [ -n "$peer" ]; then
  p=$(time_limited "$peer" "$work/random.svg" -o "$work/p.png")
  printf '  rsvg-convert  %8s s\n' "$p"
  case "$v$p" in
    *'>'*) ;;
    *) printf '  ratio         %8s\n' "$(ratio "$v" "$p")" ;;
  esac
fi
