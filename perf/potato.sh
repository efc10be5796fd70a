#!/usr/bin/env bash
# The user's comparison: the normal interface against POTATO MODE, idle. The real program starts
# on a fresh machine whose Steam folder holds a library, once normally (main process and its web
# processes) and once with --potato (main process and the potato interface process); after it has
# settled, the resident and proportional memory of each process and the processor time each uses
# over the next 60 s are printed. No gate: it prints.
#   perf/potato.sh [path to kestrun] [games in the library] [seconds measured]
# Runs under Xvfb when there is no display. Each run gets fresh data and cache folders.
set -euo pipefail

programa="${1:-$(dirname "$0")/../build/release/kestrun}"
juegos="${2:-200}"
medida="${3:-60}"
programa="$(realpath "$programa")"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$programa" "$juegos" "$medida"
fi

# Time for the library listing, the first pages and the engine's start-up work to be over.
asiento=20
hz=$(getconf CLK_TCK)

# shellcheck source=apoyo/procesos.sh
. "$(dirname "$0")/apoyo/procesos.sh"

# The group a process counts in: the main process, the web engine's, the potato interface, other.
grupo() {  # pid name main-pid
  if [ "$1" = "$3" ]; then echo principal; return; fi
  case "$2" in
    WebKit*) echo web ;;
    kestrun) if tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q -- '--potato-ui'; then echo potato_ui; else echo otro; fi ;;
    *) echo otro ;;
  esac
}

# User plus system clock ticks of one process (fields 14 and 15, after the parenthesised name).
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# A Steam folder with `n` installed games, where Steam keeps its library on Linux.
biblioteca_de_prueba() {
  local casa="$1" n="$2" steam i id
  steam="$casa/.local/share/Steam/steamapps"
  mkdir -p "$steam/common"
  for i in $(seq 1 "$n"); do
    id=$((10000 + i))
    mkdir -p "$steam/common/Juego$id"
    printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"Universe"\t\t"1"\n\t"name"\t\t"Juego de prueba %s"\n\t"StateFlags"\t\t"4"\n\t"installdir"\t\t"Juego%s"\n\t"LastPlayed"\t\t"%s"\n}\n' \
      "$id" "$i" "$id" "$((1765000000 + i * 600))" >"$steam/appmanifest_$id.acf"
  done
}

una_vuelta() {  # label, extra arguments...
  local etiqueta="$1" tmp pid g nombre p
  shift
  tmp="$(mktemp -d)"
  mkdir -p "$tmp/home/.config/com.vornelle.kestrun" "$tmp/run"
  chmod 700 "$tmp/run"
  biblioteca_de_prueba "$tmp/home" "$juegos"
  # The welcome done, so both runs show the library.
  echo '{"bienvenida": true, "idioma": "en"}' >"$tmp/home/.config/com.vornelle.kestrun/general.json"
  HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
    XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/run" NO_AT_BRIDGE=1 \
    KESTRUN_DESCARGAS_URL="http://127.0.0.1:1/" WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    "$programa" "$@" >"$tmp/salida.txt" 2>&1 &
  pid=$!
  sleep "$asiento"
  if ! kill -0 "$pid" 2>/dev/null; then
    printf "%-8s the program ended early\n" "$etiqueta"
    rm -rf "$tmp"
    return
  fi
  declare -A antes=() rss=() pss=() n=() cpu=()
  while read -r p nombre; do antes[$p]=$(ticks "$p"); done < <(arbol "$pid")
  sleep "$medida"
  while read -r p nombre; do
    g=$(grupo "$p" "$nombre" "$pid")
    n[$g]=$(( ${n[$g]:-0} + 1 ))
    rss[$g]=$(( ${rss[$g]:-0} + $(awk '/^Rss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0) ))
    pss[$g]=$(( ${pss[$g]:-0} + $(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0) ))
    antes[$p]=$(( $(ticks "$p") - ${antes[$p]:-0} ))
    cpu[$g]=$(( ${cpu[$g]:-0} + ${antes[$p]} ))
  done < <(arbol "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local tr=0 tp=0 tc=0
  for g in principal web potato_ui otro; do
    [ -n "${n[$g]:-}" ] || continue
    printf "%-8s %-10s %5s %9s %9s %10s\n" "$etiqueta" "$g" "${n[$g]}" "$(kib_a_mib "${rss[$g]}")" \
      "$(kib_a_mib "${pss[$g]}")" "$(awk -v t="${cpu[$g]}" -v h="$hz" 'BEGIN { printf "%.2f", t / h }')"
    tr=$((tr + rss[$g])) tp=$((tp + pss[$g])) tc=$((tc + cpu[$g]))
  done
  printf "%-8s %-10s %5s %9s %9s %10s\n" "$etiqueta" total "" "$(kib_a_mib "$tr")" "$(kib_a_mib "$tp")" \
    "$(awk -v t="$tc" -v h="$hz" 'BEGIN { printf "%.2f", t / h }')"
  rm -rf "$tmp"
}

echo "programa: $programa"
echo "carga: $(uptime)"
echo "juegos: $juegos; RSS y PSS en MiB; CPU en segundos durante ${medida} s en reposo"
printf "%-8s %-10s %5s %9s %9s %10s\n" modo grupo proc rss pss cpu_s
una_vuelta normal
una_vuelta potato --potato
