#!/usr/bin/env bash
# Start-up figures of the real program: time from process start to the first painted page, and
# resident memory (the program plus its web processes) once the page is up. No gate: it prints.
#   perf/arranque.sh [path to kestrun] [runs]
# Runs under Xvfb when there is no display. Each run gets fresh data and cache folders.
set -euo pipefail

programa="${1:-$(dirname "$0")/../build/debug/kestrun}"
vueltas="${2:-5}"
programa="$(realpath "$programa")"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$programa" "$vueltas"
fi

# Memory of a process and all its descendants, in KiB: "rss" counts shared pages in every
# process, "pss" shares them out (the fairer total).
memoria_arbol() {
  local campo="$2" total=0 pid hijo kib
  local pendientes=("$1")
  while [ ${#pendientes[@]} -gt 0 ]; do
    pid="${pendientes[0]}"
    pendientes=("${pendientes[@]:1}")
    if [ "$campo" = rss ]; then
      kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    else
      kib=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    fi
    total=$((total + ${kib:-0}))
    for hijo in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do pendientes+=("$hijo"); done
  done
  echo "$total"
}

echo "programa: $programa"
printf "%-6s %18s %12s %12s\n" vuelta "primera_pintura_ms" "rss_MiB" "pss_MiB"
for i in $(seq 1 "$vueltas"); do
  tmp="$(mktemp -d)"
  salida="$tmp/salida.txt"
  t0=$(date +%s%3N)
  APPDATA="$tmp/appdata" LOCALAPPDATA="$tmp/local" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/appdata" \
    XDG_DATA_HOME="$tmp/local" XDG_CACHE_HOME="$tmp/cache" KESTRUN_PRUEBA_VENTANA=1 NO_AT_BRIDGE=1 \
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    "$programa" >"$salida" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 600); do
    grep -q '"paso":"listo"' "$salida" 2>/dev/null && break
    grep -q '"paso":"\(error\|tiempo_agotado\)"' "$salida" 2>/dev/null && break
    sleep 0.1
  done
  # Paint timing when the engine reports it; otherwise two frames after load.
  pintura=$(grep -o '"pintura_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
  [ -n "$pintura" ] || pintura=$(grep -o '"cuadro_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
  rss=$(memoria_arbol "$pid" rss)
  pss=$(memoria_arbol "$pid" pss)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$pintura" ]; then
    ms=$(awk -v p="$pintura" -v t="$t0" 'BEGIN { printf "%.0f", p - t }')
  else
    ms="-"
  fi
  printf "%-6s %18s %12s %12s\n" "$i" "$ms" "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="$pss" 'BEGIN { printf "%.1f", k / 1024 }')"
  rm -rf "$tmp"
done
