#!/usr/bin/env bash
# Start-up figures of the real program: time from process start to the first painted page, and
# proportional memory (PSS) of the program and each of its web processes, at the main view and
# at rest (the main window closed to the tray). The runs go on an empty machine, then on a
# machine whose Steam folder holds a library of 500 games. No gate: it prints.
#   perf/arranque.sh [path to the window tests' kestrun] [runs] [games in the library run]
# Runs under Xvfb when there is no display. Each run gets fresh data and cache folders.
set -euo pipefail

programa="${1:-$(dirname "$0")/../build/release/prueba_ventana/kestrun}"
vueltas="${2:-5}"
juegos="${3:-500}"
programa="$(realpath "$programa")"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$programa" "$vueltas" "$juegos"
fi

# Time for the page to settle after its first frames (the library listing arrives after them),
# and for the engine to act on a hidden view, before memory is read.
asiento=3
reposo=8

# shellcheck source=apoyo/procesos.sh
. "$(dirname "$0")/apoyo/procesos.sh"

# "total main web network count_web count_network", PSS in KiB: shared pages are shared out
# among the processes that map them, so the parts add up to the total.
memoria() {
  local total=0 principal=0 web=0 red=0 nweb=0 nred=0 pid nombre kib
  while read -r pid nombre; do
    kib=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    kib=${kib:-0}
    total=$((total + kib))
    case "$nombre" in
      WebKitWebProces*) web=$((web + kib)); nweb=$((nweb + 1)) ;;
      WebKitNetworkPr*) red=$((red + kib)); nred=$((nred + 1)) ;;
      *) [ "$pid" = "$2" ] && principal=$((principal + kib)) ;;
    esac
  done < <(arbol "$1")
  echo "$total $principal $web $red $nweb $nred"
}

linea_memoria() {
  local t p w r nw nr
  read -r t p w r nw nr <<<"$1"
  printf "%9s %9s %9s %9s %5s" "$(kib_a_mib "$t")" "$(kib_a_mib "$p")" "$(kib_a_mib "$w")" "$(kib_a_mib "$r")" "$nw/$nr"
}

esperar() {  # file, step, pid; false on error, timeout, an ended program or a drive that never got there
  for _ in $(seq 1 900); do
    kill -0 "$3" 2>/dev/null || return 1
    grep -q "\"paso\":\"$2\"" "$1" 2>/dev/null && return 0
    grep -q '"paso":"\(error\|tiempo_agotado\)"' "$1" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

# A Steam folder with `n` installed games, where the Linux stand-in looks for Steam.
biblioteca_de_prueba() {
  local casa="$1" n="$2" steam i id
  steam="$casa/.steam/steam"
  mkdir -p "$steam/steamapps/common"
  for i in $(seq 1 "$n"); do
    id=$((10000 + i))
    mkdir -p "$steam/steamapps/common/Juego$id"
    printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"Universe"\t\t"1"\n\t"name"\t\t"Juego de prueba %s"\n\t"StateFlags"\t\t"4"\n\t"installdir"\t\t"Juego%s"\n\t"SizeOnDisk"\t\t"%s"\n}\n' \
      "$id" "$i" "$id" "$((i * 1048576))" >"$steam/steamapps/appmanifest_$id.acf"
  done
}

una_vuelta() {  # label, games
  local tmp salida t0 pid pintura ms principal enreposo
  tmp="$(mktemp -d)"
  salida="$tmp/salida.txt"
  mkdir -p "$tmp/home" "$tmp/run"
  chmod 700 "$tmp/run"
  [ "$2" -gt 0 ] && biblioteca_de_prueba "$tmp/home" "$2"
  t0=$(date +%s%3N)
  APPDATA="$tmp/appdata" LOCALAPPDATA="$tmp/local" HOME="$tmp/home" USERPROFILE="$tmp/home" \
    XDG_CONFIG_HOME="$tmp/appdata" XDG_DATA_HOME="$tmp/local" XDG_CACHE_HOME="$tmp/cache" \
    XDG_RUNTIME_DIR="$tmp/run" KESTRUN_PRUEBA_VENTANA=1 KESTRUN_PRUEBA_REPOSO=1 NO_AT_BRIDGE=1 \
    KESTRUN_DESCARGAS_URL="http://127.0.0.1:1/" \
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    "$programa" >"$salida" 2>/dev/null &
  pid=$!
  principal="-" enreposo="-"
  if esperar "$salida" listo "$pid"; then
    sleep "$asiento"
    principal=$(memoria "$pid" "$pid")
    # The drive closes the main window to the tray and says when it is hidden. SIGUSR2: the web
    # engine's threads take SIGUSR1 for themselves.
    kill -USR2 "$pid" 2>/dev/null || true
    if esperar "$salida" en_reposo "$pid"; then
      sleep "$reposo"
      enreposo=$(memoria "$pid" "$pid")
    fi
  fi
  pintura=$(grep -o '"pintura_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
  [ -n "$pintura" ] || pintura=$(grep -o '"cuadro_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$pintura" ]; then
    ms=$(awk -v p="$pintura" -v t="$t0" 'BEGIN { printf "%.0f", p - t }')
  else
    ms="-"
  fi
  printf "%-10s %8s  " "$1" "$ms"
  if [ "$principal" = "-" ]; then printf "%45s" "-"; else linea_memoria "$principal"; fi
  printf "  "
  if [ "$enreposo" = "-" ]; then printf "%45s" "-"; else linea_memoria "$enreposo"; fi
  printf "\n"
  rm -rf "$tmp"
}

echo "programa: $programa"
echo "carga: $(uptime)"
echo "PSS en MiB; procesos: web/red"
printf "%-10s %8s  %9s %9s %9s %9s %5s  %9s %9s %9s %9s %5s\n" vuelta pintura_ms \
  total principal web red proc reposo principal web red proc
for i in $(seq 1 "$vueltas"); do una_vuelta "vacia-$i" 0; done
for i in $(seq 1 "$vueltas"); do una_vuelta "juegos-$i" "$juegos"; done
