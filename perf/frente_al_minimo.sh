#!/usr/bin/env bash
# The program against the bare web engine, side by side in one run: a minimal WebKitGTK program
# (one window, one view, a tiny page; perf/minimo/minimo_webkit.cpp) and the window-test build of
# the program, alternated pair by pair so a loaded machine weighs on both alike; in each pair the
# program also runs once in POTATO MODE (--potato), measured at rest. Figures are medians over the
# pairs, and the verdicts are ratios:
#   the library's first cards drawn (what a user waits for) ≤ 1.4× the minimal program's first paint
#   window visible and idle, over 30 s: processor time and wake-ups ≤ 1.25× the minimal program's
#   at rest (window hidden): processor time and wake-ups ≤ 1.25× the minimal program's
#   first paint (the brand alone) ≤ 1.2× the minimal program's
#   anonymous memory ≤ the minimal program's + 35 MiB (PSS beside it: it moves with every other
#   web-engine process on the machine)
#   POTATO MODE at rest below the full window at rest, in processor time and wake-ups
# Processor and wake-ups are summed over the whole process tree (web and network processes too);
# wake-ups are voluntary plus involuntary context switches of every thread. Every thread of the
# program's own processes (the main one and the potato interface) that woke more than once a
# second in a window is named with its rate.
#   perf/frente_al_minimo.sh [program] [minimal program] [pairs] [games in the program's library]
# With games, each of the program's runs is a player's usual start: a start before it on the same
# data folder lists the library and saves it, as the day before did, and the second start is the
# one measured. PRIMER_ARRANQUE=1 measures the very first start instead.
# Runs under Xvfb when there is no display, and on a session bus of its own when there is none. No
# gate: it prints, and says which goals hold.
set -euo pipefail

raiz="$(dirname "$0")/.."
programa="$(realpath "${1:-$raiz/build/perf/prueba_ventana/kestrun}")"
minimo="$(realpath "${2:-$raiz/build/perf/perf_minimo_webkit}")"
pares="${3:-5}"
juegos="${4:-500}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$programa" "$minimo" "$pares" "$juegos"
fi
# A desktop session always has its bus; without one, the first program to ask for it would start a
# bus of its own on the X display at every run, which no user's start pays.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$programa" "$minimo" "$pares" "$juegos"
fi

asiento=${ASIENTO:-20}  # for the page to settle once it has what it shows (for the program: its library, whose covers load after it)
reposo=8    # for the engine to act on a hidden view
# Seconds the visible figures are measured over: over a few seconds the program gets 0 or 1 clock
# tick, and the ratio means nothing.
ventana=${VENTANA_VISIBLE:-30}
# At rest both programs use a few processor ticks a minute: a short window rounds one of them to
# zero ticks and the ratio means nothing.
ventana_reposo=${VENTANA_REPOSO:-30}
hz=$(getconf CLK_TCK)

arbol() {  # every pid of the tree under $1
  local pendientes=("$1") pid hijo
  while [ ${#pendientes[@]} -gt 0 ]; do
    pid="${pendientes[0]}"
    pendientes=("${pendientes[@]:1}")
    [ -r "/proc/$pid/stat" ] || continue
    echo "$pid"
    for hijo in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do pendientes+=("$hijo"); done
  done
}

# One line per process, "P pid ticks" (user+system time of all its threads, ended ones included,
# from /proc/<pid>/stat), and one per thread, "T tid switches" (voluntary plus involuntary).
contadores() {
  local pid tarea
  for pid in $(arbol "$1"); do
    # The command name may hold spaces: fields counted after its closing parenthesis.
    sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk -v p="$pid" '{ print "P", p, $12 + $13 }' || true
    for tarea in /proc/"$pid"/task/*; do
      awk -v t="${tarea##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print "T", t, s + 0 }' \
        "$tarea/status" 2>/dev/null || true
    done
  done
}

# The threads of the program's own processes under $1 (not the engine's): one "tid name switches"
# a line, switches voluntary plus involuntary.
hilos_propios() {
  local pid tarea
  for pid in $(arbol "$1"); do
    [ "$pid" = "$1" ] || tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- '--potato-ui' || continue
    for tarea in /proc/"$pid"/task/*; do
      awk -v t="${tarea##*/}" '/^Name:/ { n = $2 } /^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 }
        END { print t, n, s + 0 }' "$tarea/status" 2>/dev/null || true
    done
  done
}

# "percent-of-a-core wakeups-per-second" over $2 seconds; the program's own threads that woke more
# than once a second go to file $3 as "name=rate" words. A thread's switches count from the first
# sample it appears in (threads come and go in the engine's pools), so a thread that ends inside
# the window is missed: wake-ups are a floor, alike for both programs.
medir_actividad() {
  local antes despues a b hilos_antes hilos_despues
  antes=$(contadores "$1")
  hilos_antes=$(hilos_propios "$1")
  a=$(date +%s%N)
  sleep "$2"
  despues=$(contadores "$1")
  hilos_despues=$(hilos_propios "$1")
  b=$(date +%s%N)
  awk -v ns=$((b - a)) '
    FNR == NR { v[$1] = $3; next }
    ($1 in v) { r = ($3 - v[$1]) / (ns / 1e9); if (r > 1) printf "%s=%.1f ", $2, r }' \
    <(echo "$hilos_antes") <(echo "$hilos_despues") >"$3"
  awk -v ns=$((b - a)) -v hz="$hz" '
    FNR == NR { v[$1, $2] = $3; next }
    { d = $3 - (($1, $2) in v ? v[$1, $2] : 0); if (d < 0) d = 0; if ($1 == "P") dt += d; else dc += d }
    END { s = ns / 1e9; printf "%.2f %.1f", 100 * dt / hz / s, dc / s }' <(echo "$antes") <(echo "$despues")
}

# "anonymous pss" of the tree, in MiB.
memoria() {
  local pid
  for pid in $(arbol "$1"); do cat "/proc/$pid/smaps_rollup" 2>/dev/null; done |
    awk '/^Anonymous:/ { a += $2 } /^Pss:/ { p += $2 } END { printf "%.1f %.1f", a / 1024, p / 1024 }'
}

# The program's library is written by its first listing, just before the page gets the answer:
# the visible-and-idle sample starts after it, so it measures the page at rest, not loading.
esperar_biblioteca() {  # home of the run, pid
  for _ in $(seq 1 1200); do
    kill -0 "$2" 2>/dev/null || return 1
    compgen -G "$1/appdata/*/biblioteca.json" >/dev/null && return 0
    sleep 0.1
  done
  return 1
}

esperar() {  # file, step, pid
  for _ in $(seq 1 900); do
    kill -0 "$3" 2>/dev/null || return 1
    grep -q "\"paso\":\"$2\"" "$1" 2>/dev/null && return 0
    grep -q '"paso":"\(error\|tiempo_agotado\)"' "$1" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

biblioteca_de_prueba() {  # home, games: a Steam folder where the Linux stand-in looks
  local steam="$1/.steam/steam" i id
  mkdir -p "$steam/steamapps/common"
  for i in $(seq 1 "$2"); do
    id=$((10000 + i))
    mkdir -p "$steam/steamapps/common/Juego$id"
    printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"Universe"\t\t"1"\n\t"name"\t\t"Juego de prueba %s"\n\t"StateFlags"\t\t"4"\n\t"installdir"\t\t"Juego%s"\n\t"SizeOnDisk"\t\t"%s"\n}\n' \
      "$id" "$i" "$id" "$((i * 1048576))" >"$steam/steamapps/appmanifest_$id.acf"
  done
}

resultados="$(mktemp)"
hilos="$(mktemp)"
trap 'rm -f "$resultados" "$hilos"' EXIT

# The start before the measured one, in the same folders: until it has saved its library.
arranque_previo() {
  local tmp="$1" pid
  APPDATA="$tmp/appdata" LOCALAPPDATA="$tmp/local" HOME="$tmp/home" USERPROFILE="$tmp/home" \
    XDG_CONFIG_HOME="$tmp/appdata" XDG_DATA_HOME="$tmp/local" XDG_CACHE_HOME="$tmp/cache" \
    XDG_RUNTIME_DIR="$tmp/run" KESTRUN_PRUEBA_VENTANA=1 KESTRUN_PRUEBA_REPOSO=1 NO_AT_BRIDGE=1 KESTRUN_PRUEBA_TARJETAS=1 \
    KESTRUN_DESCARGAS_URL="http://127.0.0.1:1/" \
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    "$programa" >"$tmp/previo.txt" 2>/dev/null &
  pid=$!
  esperar "$tmp/previo.txt" listo "$pid" && esperar_biblioteca "$tmp" "$pid" || echo "the start before did not save its library" >&2
  # Saved in the background after the listing: a moment for the file to be whole.
  sleep 2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# One run: label (programa|minimo). Appends the columns printed at the start.
una_vuelta() {
  local tmp salida t0 pid pintura ms tarjetas ms_tarjetas visible mem quieto ejecutable esperar_tarjetas=""
  tmp="$(mktemp -d)"
  salida="$tmp/salida.txt"
  mkdir -p "$tmp/home" "$tmp/run"
  chmod 700 "$tmp/run"
  if [ "$1" = programa ]; then
    ejecutable="$programa"
    if [ "$juegos" -gt 0 ]; then
      biblioteca_de_prueba "$tmp/home" "$juegos"
      esperar_tarjetas=1
    fi
  else
    ejecutable="$minimo"
  fi
  if [ "$1" = programa ] && [ -n "$esperar_tarjetas" ] && [ -z "${PRIMER_ARRANQUE:-}" ]; then
    arranque_previo "$tmp"
  fi
  t0=$(date +%s%3N)
  APPDATA="$tmp/appdata" LOCALAPPDATA="$tmp/local" HOME="$tmp/home" USERPROFILE="$tmp/home" \
    XDG_CONFIG_HOME="$tmp/appdata" XDG_DATA_HOME="$tmp/local" XDG_CACHE_HOME="$tmp/cache" \
    XDG_RUNTIME_DIR="$tmp/run" KESTRUN_PRUEBA_VENTANA=1 KESTRUN_PRUEBA_REPOSO=1 NO_AT_BRIDGE=1 \
    KESTRUN_PRUEBA_TARJETAS="$esperar_tarjetas" \
    KESTRUN_DESCARGAS_URL="http://127.0.0.1:1/" \
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    "$ejecutable" >"$salida" 2>/dev/null &
  pid=$!
  if esperar "$salida" listo "$pid"; then
    if [ "$1" = programa ] && [ "$juegos" -gt 0 ] && ! esperar_biblioteca "$tmp" "$pid"; then
      echo "programa never wrote its library" >&2
    fi
    sleep "$asiento"
    visible=$(medir_actividad "$pid" "$ventana" "$tmp/hilos_visible")
    mem=$(memoria "$pid")
    # SIGUSR2 hides the window (the program closes it to the tray); the engine's threads take
    # SIGUSR1 for themselves.
    kill -USR2 "$pid" 2>/dev/null || true
    if esperar "$salida" en_reposo "$pid"; then
      sleep "$reposo"
      quieto=$(medir_actividad "$pid" "$ventana_reposo" "$tmp/hilos_reposo")
    else
      quieto="- -"
    fi
    if [ "$1" = programa ]; then
      echo "programa visible: $(cat "$tmp/hilos_visible")" >>"$hilos"
      echo "programa reposo:  $(cat "$tmp/hilos_reposo" 2>/dev/null)" >>"$hilos"
    fi
    pintura=$(grep -o '"pintura_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
    [ -n "$pintura" ] || pintura=$(grep -o '"cuadro_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
    ms=$(awk -v p="${pintura:-0}" -v t="$t0" 'BEGIN { printf "%.0f", p - t }')
    # The minimal program draws no cards: its first paint is what the cards are held against.
    tarjetas=$(grep -o '"tarjetas_epoca_ms":[0-9.]*' "$salida" | head -1 | cut -d: -f2 || true)
    if [ "$1" = minimo ]; then ms_tarjetas=$ms
    elif [ -n "$tarjetas" ]; then ms_tarjetas=$(awk -v p="$tarjetas" -v t="$t0" 'BEGIN { printf "%.0f", p - t }')
    else ms_tarjetas="-"; echo "programa drew no cards" >&2
    fi
    echo "$1 $ms $ms_tarjetas $visible $mem $quieto" | tee -a "$resultados"
  else
    echo "$1 did not reach its first paint" >&2
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}

# POTATO MODE from the start: no web window, the potato interface process instead; measured at
# rest once it has settled. Its row carries memory and the rest figures only.
vuelta_potato() {
  local tmp pid mem quieto
  tmp="$(mktemp -d)"
  mkdir -p "$tmp/home" "$tmp/run" "$tmp/appdata/com.vornelle.kestrun"
  chmod 700 "$tmp/run"
  [ "$juegos" -gt 0 ] && biblioteca_de_prueba "$tmp/home" "$juegos"
  echo '{"bienvenida": true}' >"$tmp/appdata/com.vornelle.kestrun/general.json"
  APPDATA="$tmp/appdata" LOCALAPPDATA="$tmp/local" HOME="$tmp/home" USERPROFILE="$tmp/home" \
    XDG_CONFIG_HOME="$tmp/appdata" XDG_DATA_HOME="$tmp/local" XDG_CACHE_HOME="$tmp/cache" \
    XDG_RUNTIME_DIR="$tmp/run" NO_AT_BRIDGE=1 KESTRUN_DESCARGAS_URL="http://127.0.0.1:1/" \
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    "$programa" --potato >"$tmp/salida.txt" 2>/dev/null &
  pid=$!
  # Measured at the age the full window is measured at rest: a pass that every start makes (the
  # settings' first one, 20 s in) falls outside both windows alike.
  sleep $((asiento + ventana + reposo))
  if kill -0 "$pid" 2>/dev/null; then
    mem=$(memoria "$pid")
    quieto=$(medir_actividad "$pid" "$ventana_reposo" "$tmp/hilos_reposo")
    echo "potato - - - - $mem $quieto" | tee -a "$resultados"
    echo "potato reposo:    $(cat "$tmp/hilos_reposo")" >>"$hilos"
  else
    echo "potato ended early" >&2
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}

echo "programa: $programa"
echo "minimo:   $minimo"
echo "carga:    $(uptime)"
echo "columns: who first_paint_ms cards_ms cpu_visible_% wakeups_visible_per_s anon_MiB pss_MiB cpu_rest_% wakeups_rest_per_s"
for i in $(seq 1 "$pares"); do
  # Alternate who goes first, so a load that grows or shrinks during the run favours neither.
  if [ $((i % 2)) -eq 1 ]; then una_vuelta minimo; una_vuelta programa
  else una_vuelta programa; una_vuelta minimo; fi
  vuelta_potato
done

echo
echo "threads of ours above one wake-up a second (name=wake-ups/s), per run:"
cat "$hilos"

awk '
  function mediana(arr, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = arr[i]; for (j = i - 1; j > 0 && arr[j] > t; j--) arr[j + 1] = arr[j]; arr[j + 1] = t }
    return n % 2 ? arr[(n + 1) / 2] : (arr[n / 2] + arr[n / 2 + 1]) / 2
  }
  # A run that never reached rest, or drew no cards, is left out of every median.
  $1 == "potato" && $8 != "-" { np++; for (k = 6; k <= 9; k++) pv[k, np] = $k; next }
  $8 != "-" && $3 != "-" {
    q = $1; n[q]++
    for (k = 2; k <= 9; k++) v[q, k, n[q]] = $k
  }
  END {
    split("first_paint_ms cards_ms cpu_visible_% wakeups_visible/s anon_MiB pss_MiB cpu_rest_% wakeups_rest/s", nombre, " ")
    if (!n["programa"] || !n["minimo"]) { print "not enough runs to compare"; exit 1 }
    printf "\n%-20s %10s %10s %8s\n", "median", "programa", "minimo", "ratio"
    for (k = 2; k <= 9; k++) {
      delete a; delete b
      for (i = 1; i <= n["programa"]; i++) a[i] = v["programa", k, i]
      for (i = 1; i <= n["minimo"]; i++) b[i] = v["minimo", k, i]
      p[k] = mediana(a, n["programa"]); m[k] = mediana(b, n["minimo"])
      printf "%-20s %10.2f %10.2f %8.2f\n", nombre[k - 1], p[k], m[k], (m[k] > 0 ? p[k] / m[k] : 0)
    }
    if (np) {
      printf "\n%-20s %10s %10s %8s\n", "median at rest", "potato", "programa", "ratio"
      for (k = 6; k <= 9; k++) {
        delete a
        for (i = 1; i <= np; i++) a[i] = pv[k, i]
        pq[k] = mediana(a, np)
        printf "%-20s %10.2f %10.2f %8.2f\n", nombre[k - 1], pq[k], p[k], (p[k] > 0 ? pq[k] / p[k] : 0)
      }
    }
    printf "\ngoals:\n"
    printf "  first cards <= 1.4x:            %s\n", (p[3] <= 1.4 * m[3]) ? "yes" : "NO"
    printf "  first paint <= 1.2x:            %s\n", (p[2] <= 1.2 * m[2]) ? "yes" : "NO"
    printf "  visible idle cpu <= 1.25x:      %s\n", (p[4] <= 1.25 * m[4]) ? "yes" : "NO"
    printf "  visible idle wake-ups <= 1.25x: %s\n", (p[5] <= 1.25 * m[5]) ? "yes" : "NO"
    printf "  anonymous <= minimal + 35 MiB:  %s (%.1f MiB over)\n", (p[6] <= m[6] + 35) ? "yes" : "NO", p[6] - m[6]
    printf "  rest cpu <= 1.25x:              %s\n", (p[8] <= 1.25 * m[8]) ? "yes" : "NO"
    printf "  rest wake-ups <= 1.25x:         %s\n", (p[9] <= 1.25 * m[9]) ? "yes" : "NO"
    if (np) {
      printf "  potato rest cpu < full window:  %s\n", (pq[8] < p[8]) ? "yes" : "NO"
      printf "  potato rest wake-ups < window:  %s\n", (pq[9] < p[9]) ? "yes" : "NO"
    }
  }' "$resultados"
