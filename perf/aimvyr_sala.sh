#!/usr/bin/env bash
# The aim trainer's room in the real web engine under Xvfb (60 Hz): requestAnimationFrame's
# intervals over 10 s against the display's refresh, and the time from a mouse move (XTest, as
# xdotool sends it) to the changed canvas pixels against one refresh period, printed side by side.
#   perf/aimvyr_sala.sh [program]   (default build/release/perf_sala_webkit)
# Mesa's software GL stands in for a GPU. No gate: it prints.
set -euo pipefail
raiz="$(dirname "$0")/.."
programa="$(realpath "${1:-$raiz/build/release/perf_sala_webkit}")"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$programa"
fi
LIBGL_ALWAYS_SOFTWARE=1 timeout 120 "$programa"
