#!/usr/bin/env bash
# Builds the test build and runs every test once:
# - each C++ test program whole, its tests in random order, split into shards
#   (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX) that run as processes side by side on every core;
# - the real-window program in a queue of its own, one test after another, beside them;
# - each fuzz target's kept inputs, replayed;
# - the front end's unit and browser tests, in the background from the start;
# - the page against the real native side, in the background once the real-window tests are done.
# Ends with one line that sums them all, each test counted once: "pruebas: N passed, N failed".
# KESTRUN_SEMILLA=<1..99999> repeats the order of an earlier run. JOBS sets the build's parallel
# jobs, KESTRUN_TRABAJOS the tests' (both default to the number of cores).
# ctest is not part of this pass; it picks suites and tests by name:
#   ctest --preset debug -R 'tiendas\.Vdf'
set -uo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

registro=build/debug/pruebas
mkdir -p "$registro"
fallos=0
trabajos=${KESTRUN_TRABAJOS:-$(nproc)}

# Processor time (user + system, in seconds) of the children this shell has waited for so far,
# into variable $1. `times` must run in this shell: a subshell (a pipe, a $(...)) has no children
# of its own.
tiempos="$registro/tiempos.txt"
tiempo_hijos() {
  times >"$tiempos"
  printf -v "$1" '%s' "$(tail -1 "$tiempos" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
    printf "%.0f", t
  }')"
}
tiempo_hijos cpu_inicio
reloj_inicio=$(date +%s)

# ---- the front end, in the background -----------------------------------------------------------
# It needs only the built page and the browser, and spends much of its time waiting on the
# browser: run beside the C++ build, it fills cores the build leaves idle at times.
# The page is built first, here: the walks against the native side load it too, and start as soon
# as the C++ build ends, which may be before the front end's run would have rebuilt it.
if [ -f web/package.json ] && ! bash scripts/pruebas_web.sh --pagina; then
  echo
  echo "pruebas: the page's build failed"
  exit 1
fi
web_pid=
rm -f "$registro/vitest.json" "$registro/web.txt" "$registro/web.rc" "$registro/web.fin" "$registro/web.cpu"
if [ -f web/package.json ]; then
  # `times` here gives the front end's own processor time: this shell reaps it whenever it ends,
  # which adds it to whatever phase runs then.
  setsid bash -c 'KESTRUN_VITEST_JSON="$1/vitest.json" bash scripts/pruebas_web.sh >"$1/web.txt" 2>&1
    echo $? >"$1/web.rc"; times >"$1/web.cpu"; date +%s >"$1/web.fin"' _ "$PWD/$registro" &
  web_pid=$!
fi
detener_web() {
  [ -n "$web_pid" ] && kill -- "-$web_pid" 2>/dev/null
  wait 2>/dev/null
}

# ---- the C++ test build --------------------------------------------------------------------------
if ! cmake --preset debug; then
  detener_web
  echo
  echo "pruebas: the test build failed"
  exit 1
fi
tiempo_hijos cpu_configurar
reloj_configurado=$(date +%s)
# The compiler cache's hits and misses during the build (its counters are the machine's: read
# before and after).
cache_contar() {
  command -v ccache >/dev/null 2>&1 || { echo "0 0"; return; }
  ccache --print-stats 2>/dev/null | awk '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 }
    $1 == "cache_miss" { m += $2 }
    END { printf "%d %d\n", h, m }'
}
read -r cache_aciertos_antes cache_fallos_antes < <(cache_contar)
if ! cmake --build --preset debug -j "${JOBS:-$trabajos}"; then
  detener_web
  echo
  echo "pruebas: the test build failed"
  exit 1
fi
tiempo_hijos cpu_compilar
reloj_compilado=$(date +%s)
read -r cache_aciertos cache_fallos < <(cache_contar)
cache_aciertos=$(( cache_aciertos - cache_aciertos_antes ))
cache_fallos=$(( cache_fallos - cache_fallos_antes ))

# ---- the page against the real native side, in the background -------------------------------------
# The browser walks again (the "nativo" project): the page in Chromium, answered through a
# token-checked loopback channel by a headless instance of the application on a fixture machine.
# Most of their time is the native side's own fixed-length work (a stress minute, the lab's
# processor part, a game measured from the library) or waiting on the browser: beside the C++
# tests they fill cores those leave idle, instead of adding their wall time after. They start once
# the real-window tests are done: those record the screen in real time, and a stress or lab walk
# that takes every core beside them once left a recording with a frame every few seconds.
nativo_pid=
nativo_inicio=
rm -f "$registro/nativo.json" "$registro/nativo.txt" "$registro/nativo.rc" "$registro/nativo.fin" "$registro/nativo.cpu"
# Files side by side where there are cores for them beside the C++ tests: a third of them, at most three.
nativo_a_la_vez=$(( trabajos / 3 ))
(( nativo_a_la_vez < 1 )) && nativo_a_la_vez=1
(( nativo_a_la_vez > 3 )) && nativo_a_la_vez=3
empezar_nativo() {
  [ -z "$nativo_inicio" ] || return 0
  nativo_inicio=$(date +%s)
  [ -f web/package.json ] && [ -x build/debug/test_app ] || return 0
  KESTRUN_NATIVO_A_LA_VEZ=$nativo_a_la_vez setsid bash -c 'cd web && KESTRUN_TEST_APP="$2/build/debug/test_app" timeout -k 30 2400 npx vitest run --project nativo \
      --reporter=default --reporter=json --outputFile.json="$1/nativo.json" >"$1/nativo.txt" 2>&1
    echo $? >"$1/nativo.rc"; times >"$1/nativo.cpu"; date +%s >"$1/nativo.fin"' _ "$PWD/$registro" "$raiz" &
  nativo_pid=$!
}

# gtest takes seeds 1..99999.
semilla=${KESTRUN_SEMILLA:-$(( $(od -An -N4 -tu4 /dev/urandom) % 99999 + 1 ))}
echo
echo "[pruebas] cada programa una vez, en orden aleatorio, repartido en $trabajos núcleos: semilla $semilla"
echo "[pruebas] (KESTRUN_SEMILLA=$semilla bash scripts/pruebas.sh repite el mismo orden)"

rm -rf "$registro/c"
mkdir -p "$registro/c"
export LSAN_OPTIONS="suppressions=$raiz/tests/fugas_sistema.supp"

# The shards of one program: a shard is a process, and each process pays the sanitizers' start
# and exit, so a program is split only as far as it has tests to fill the cores with.
pruebas_por_trozo=40
programas=()
declare -A trozos_de
declare -A pruebas_de
for b in build/debug/test_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  nombre=$(basename "$b")
  n=$( (cd build/debug && "./$nombre" --gtest_list_tests 2>/dev/null) | grep -c '^  ')
  pruebas_de[$nombre]=$n
  t=$(( (n + pruebas_por_trozo - 1) / pruebas_por_trozo ))
  (( t < 1 )) && t=1
  (( t > trabajos )) && t=$trabajos
  [ "$nombre" = test_ventana ] && t=1
  trozos_de[$nombre]=$t
  programas+=("$nombre")
done

# Each piece of work: "<expected seconds> <kind> <name> <shard>". The longest start first, so no
# single one is left running alone at the end: the times of the last run when there is one, else
# the number of tests.
duraciones="$registro/duraciones.txt"
declare -A antes
if [ -f "$duraciones" ]; then
  while read -r nombre s; do antes[$nombre]=$s; done <"$duraciones"
fi
trabajo=()
for nombre in "${programas[@]}"; do
  [ "$nombre" = test_ventana ] && continue
  t=${trozos_de[$nombre]}
  coste=${antes[$nombre]:-${pruebas_de[$nombre]}}
  for (( i = 0; i < t; i++ )); do trabajo+=("$(( coste / t + 1 )) prueba $nombre $i"); done
done
fuzz=()
if [ -x build/debug/fuzz/fuzz_repeticion ]; then
  for f in fuzz/*.cpp; do
    n=$(basename "$f" .cpp)
    [ "$n" = reproducir ] || [ ! -d "fuzz/$n" ] || fuzz+=("$n")
  done
  for n in "${fuzz[@]}"; do trabajo+=("${antes[fuzz.$n]:-1} fuzz $n 0"); done
fi
mapfile -t trabajo < <(printf '%s\n' "${trabajo[@]}" | sort -rn -k1,1)

# One shard of a program, or one fuzz target's replay. A hung process must not hang the whole run;
# the bound is far above any shard's real time.
ejecutar() {
  local tipo=$1 nombre=$2 i=$3 inicio rc salida
  inicio=$(date +%s)
  salida="$registro/c/$nombre.$i"
  rm -f "$salida.json"
  if [ "$tipo" = fuzz ]; then
    (cd build/debug/fuzz && timeout -k 30 900 ./fuzz_repeticion "$nombre" "$raiz/fuzz/$nombre") >"$salida.txt" 2>&1
  else
    (cd build/debug && GTEST_TOTAL_SHARDS=${trozos_de[$nombre]} GTEST_SHARD_INDEX=$i \
      timeout -k 30 "$( [ "$nombre" = test_ventana ] && echo 3600 || echo 1500 )" "./$nombre" \
      --gtest_shuffle --gtest_random_seed="$semilla" --gtest_color=no --gtest_output="json:$raiz/$salida.json") \
      >"$salida.txt" 2>&1
  fi
  rc=$?
  # This background shell's only children are the process above: its processor time.
  times >"$salida.cpu"
  echo "$rc $(( $(date +%s) - inicio ))" >"$salida.rc"
}

# The real windows, one at a time, beside the rest: they mostly wait on the web engine.
ventana_pid=
if [ -n "${trozos_de[test_ventana]:-}" ]; then
  ejecutar prueba test_ventana 0 &
  ventana_pid=$!
else
  empezar_nativo
fi
# The walks against the native side start as soon as the real-window queue is over.
ventana_viva() { [ -z "$nativo_inicio" ] && [ -n "$ventana_pid" ] && kill -0 "$ventana_pid" 2>/dev/null; }
en_marcha=()
for linea in "${trabajo[@]}"; do
  read -r _ tipo nombre i <<<"$linea"
  while :; do
    ventana_viva || empezar_nativo
    vivos=()
    for p in "${en_marcha[@]}"; do kill -0 "$p" 2>/dev/null && vivos+=("$p"); done
    en_marcha=("${vivos[@]}")
    [ "${#en_marcha[@]}" -lt "$trabajos" ] && break
    if ventana_viva; then wait -n "${en_marcha[@]}" "$ventana_pid"; else wait -n "${en_marcha[@]}"; fi
  done
  ejecutar "$tipo" "$nombre" "$i" &
  en_marcha+=($!)
done
[ -n "$ventana_pid" ] && wait "$ventana_pid" 2>/dev/null
empezar_nativo
for p in "${en_marcha[@]}"; do wait "$p" 2>/dev/null; done
tiempo_hijos cpu_pruebas
reloj_pruebas=$(date +%s)
echo

# The tests a process ran with their result, each once: from the results it wrote
# (<name>.json, "OK" or "FAILED"), or, when it died before writing them, from its output
# ("[       OK ] Suite.test (3 ms)"). Output may hold the lines of helper processes a test
# started from the same program; the results file holds only the process's own tests.
resultado() {
  local que=$1 base=${2%.txt}
  if [ -s "$base.json" ]; then
    node -e '
      const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      for (const s of r.testsuites || [])
        for (const t of s.testsuite || []) {
          if (t.result === "SKIPPED" || t.status === "NOTRUN") continue;
          const mal = (t.failures || []).length > 0;
          if ((process.argv[2] === "FAILED") === mal) console.log(`${s.name}.${t.name}`);
        }' "$base.json" "$que" | sort -u
    return
  fi
  grep -hE "^\[ +$que +\] .*\([0-9]+ ms\)\$" "$2" 2>/dev/null | awk '{sub(/,$/, "", $4); print $4}' | sort -u
}

c_pasadas=0
c_fallidas=0
: >"$duraciones.nuevo"
for nombre in "${programas[@]}"; do
  t=${trozos_de[$nombre]}
  bien=0
  mal_lista="$registro/c/$nombre.mal"
  : >"$mal_lista"
  segundos=0
  sin_fallo_nombrado=0
  for (( i = 0; i < t; i++ )); do
    salida="$registro/c/$nombre.$i.txt"
    read -r rc s <"$registro/c/$nombre.$i.rc" 2>/dev/null || { rc=1; s=0; }
    segundos=$(( segundos + s ))
    resultado OK "$salida" >"$registro/c/$nombre.$i.ok"
    resultado FAILED "$salida" >"$registro/c/$nombre.$i.mal"
    # The test that was running when the process died failed too.
    ultimo=$(grep -E '^\[ RUN      \]|^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]' "$salida" | tail -1)
    if [[ $ultimo == "[ RUN      ]"* ]]; then awk '{print $4}' <<<"$ultimo" >>"$registro/c/$nombre.$i.mal"; fi
    sort -u -o "$registro/c/$nombre.$i.mal" "$registro/c/$nombre.$i.mal"
    bien=$(( bien + $(comm -23 "$registro/c/$nombre.$i.ok" "$registro/c/$nombre.$i.mal" | wc -l) ))
    cat "$registro/c/$nombre.$i.mal" >>"$mal_lista"
    # A process that ends badly with every test passed (a leak found at exit, a crash between
    # tests) is one failure of its own.
    if [ "$rc" -ne 0 ] && [ ! -s "$registro/c/$nombre.$i.mal" ]; then
      sin_fallo_nombrado=$(( sin_fallo_nombrado + 1 ))
      echo "(trozo $i: salida $rc)" >>"$mal_lista"
    fi
  done
  echo "$nombre $segundos" >>"$duraciones.nuevo"
  mal=$(wc -l <"$mal_lista")
  c_pasadas=$(( c_pasadas + bien ))
  c_fallidas=$(( c_fallidas + mal ))
  if [ "$mal" -eq 0 ]; then
    echo "[pruebas] $nombre: $bien bien ($t procesos, ${segundos} s)"
  else
    fallos=1
    echo "[pruebas] $nombre: $mal mal, $bien bien ($t procesos, ${segundos} s; registros en $registro/c/$nombre.*.txt)"
    sed 's/^/    /' "$mal_lista"
    grep -hE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$registro/c/$nombre".*.txt | head -3 | sed 's/^/    /'
    echo "    repetir: (cd build/debug && GTEST_TOTAL_SHARDS=$t GTEST_SHARD_INDEX=<trozo> ./$nombre --gtest_shuffle --gtest_random_seed=$semilla)"
  fi
done

f_pasadas=0
f_fallidas=0
for n in "${fuzz[@]}"; do
  read -r rc s <"$registro/c/$n.0.rc" 2>/dev/null || { rc=1; s=0; }
  echo "fuzz.$n $s" >>"$duraciones.nuevo"
  if [ "$rc" -eq 0 ]; then
    f_pasadas=$(( f_pasadas + 1 ))
  else
    f_fallidas=$(( f_fallidas + 1 ))
    fallos=1
    echo "[pruebas] fuzz $n: las entradas guardadas fallan (salida $rc; registro en $registro/c/$n.0.txt)"
    tail -5 "$registro/c/$n.0.txt" | sed 's/^/    /'
  fi
done
[ "${#fuzz[@]}" -gt 0 ] && echo "[pruebas] fuzz: $f_pasadas objetivos bien, $f_fallidas mal"
mv "$duraciones.nuevo" "$duraciones"

# ---- the page against the real native side: its results ----------------------------------------------
# A walk that only checks the shell's own bridge is skipped there and counted apart; a run where
# nothing passed fails.
n_pasadas=0
n_fallidas=0
n_omitidas=0
if [ -n "$nativo_pid" ]; then
  wait "$nativo_pid"
  rc_nativo=$(cat "$registro/nativo.rc" 2>/dev/null || echo 1)
  echo
  echo "[pruebas] la página contra el lado nativo:"
  grep -E 'Tests |✓|×|↓|FAIL' "$registro/nativo.txt" | sed 's/^/    /'
  if [ -f "$registro/nativo.json" ]; then
    read -r n_pasadas n_fallidas n_omitidas < <(node -e '
      const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites || 0), r.numPendingTests + (r.numTodoTests || 0));' "$registro/nativo.json")
  fi
  if [ "$rc_nativo" -ne 0 ] || [ "$n_pasadas" -eq 0 ]; then
    fallos=1
    [ "$n_fallidas" -eq 0 ] && n_fallidas=1
  fi
  echo "[pruebas] contra el lado nativo: $n_pasadas bien, $n_fallidas mal, $n_omitidas solo en vista previa"
fi


# ---- the front end's results ---------------------------------------------------------------------
w_pasadas=0
w_fallidas=0
if [ -n "$web_pid" ]; then
  wait "$web_pid"
  echo
  echo "[pruebas] front end:"
  cat "$registro/web.txt"
  [ "$(cat "$registro/web.rc" 2>/dev/null)" = 0 ] || fallos=1
  if [ -f "$registro/vitest.json" ]; then
    read -r w_pasadas w_fallidas < <(node -e '
      const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites || 0));' "$registro/vitest.json")
  else
    fallos=1
  fi
fi
tiempo_hijos cpu_web

reloj_fin=$(date +%s)

# Where the time went, so every log shows it: each phase's wall and processor time (user + system),
# then the ten test programs that took longest (their processes' wall time added up, and their
# processor time). The front end runs in the background from the start and the page against the
# native side from the end of the build: each one's wall time is from its start to its end, and its
# processor time, which it measured itself, is taken out of the phase during which it ended (when
# this shell reaped it). What is left after the C++ tests (reading the results) counts with them.
fase() { printf '    %-36s %7s s %11s s\n' "$1" "$2" "$3"; }
p_configurar=$(( cpu_configurar - cpu_inicio ))
p_compilar=$(( cpu_compilar - cpu_configurar ))
p_pruebas=$(( cpu_web - cpu_compilar ))
# $1: the job's name (its <name>.cpu and <name>.fin in the log folder). Prints its processor time.
de_fondo() {
  local propio fin
  [ -f "$registro/$1.cpu" ] && [ -f "$registro/$1.fin" ] || { echo 0; return; }
  propio=$(tail -1 "$registro/$1.cpu" | awk '{
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
  } END { printf "%.0f", t }')
  fin=$(cat "$registro/$1.fin")
  if (( fin <= reloj_configurado )); then p_configurar=$(( p_configurar - propio ))
  elif (( fin <= reloj_compilado )); then p_compilar=$(( p_compilar - propio ))
  else p_pruebas=$(( p_pruebas - propio ))
  fi
  echo "$propio"
}
# Not in a $(...): the phases it corrects are this shell's variables.
de_fondo web >"$registro/web.propio"
de_fondo nativo >"$registro/nativo.propio"
echo
printf '%-40s %9s %13s\n' "[pruebas] tiempos" reloj procesador
fase configurar $(( reloj_configurado - reloj_inicio )) "$p_configurar"
fase compilar $(( reloj_compilado - reloj_configurado )) "$p_compilar"
fase "pruebas C++" $(( reloj_pruebas - reloj_compilado )) "$p_pruebas"
if [ -f "$registro/nativo.fin" ]; then
  fase "contra el lado nativo (de fondo)" $(( $(cat "$registro/nativo.fin") - nativo_inicio )) "$(cat "$registro/nativo.propio")"
fi
if [ -f "$registro/web.fin" ]; then
  fase "front end (de fondo)" $(( $(cat "$registro/web.fin") - reloj_inicio )) "$(cat "$registro/web.propio")"
fi
fase todo $(( reloj_fin - reloj_inicio )) $(( cpu_web - cpu_inicio ))
if (( cache_aciertos + cache_fallos > 0 )); then
  echo "[pruebas] caché del compilador: $cache_aciertos aciertos de $(( cache_aciertos + cache_fallos )) compilaciones ($(( 100 * cache_aciertos / (cache_aciertos + cache_fallos) )) %)"
fi
# Each program's wall time (its processes' added up) and processor time.
for nombre in "${programas[@]}"; do
  reloj=0
  for (( i = 0; i < ${trozos_de[$nombre]}; i++ )); do
    read -r _ s <"$registro/c/$nombre.$i.rc" 2>/dev/null && reloj=$(( reloj + s ))
  done
  # The second line of `times`: the children's user and system time.
  cpu=$(for f in "$registro/c/$nombre".*.cpu; do [ -f "$f" ] && tail -1 "$f"; done | awk '{
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
  } END { printf "%.0f", t }')
  echo "$reloj $cpu $nombre ${trozos_de[$nombre]}"
done >"$registro/programas.txt"
printf '%-40s %9s %13s\n' "[pruebas] los diez programas más lentos" reloj procesador
sort -rn -k1,1 "$registro/programas.txt" | head -10 | while read -r reloj cpu nombre t; do
  printf '    %-36s %7s s %11s s  (procesos: %s)\n' "$nombre" "$reloj" "$cpu" "$t"
done

# ---- the budget -------------------------------------------------------------------------------
# What the whole system may cost a clean clone on a 2-core machine: a cold compile within 20
# minutes (2,400 s of processor time), every test within 25 minutes and 2,700 s of processor time,
# and a run with a warm cache within 30 minutes. The processor times hold on any machine; the
# wall times are checked on 2 cores and projected from the processor time elsewhere. Over budget
# is a warning, never a failure: a loaded machine must not fail CI by its load.
p_tests=$(( p_pruebas + $(cat "$registro/nativo.propio" 2>/dev/null || echo 0) + $(cat "$registro/web.propio" 2>/dev/null || echo 0) ))
# A cold compile: a whole build (over a hundred compiles) that the cache mostly missed.
frio=0
(( cache_fallos > 100 && cache_aciertos * 2 < cache_aciertos + cache_fallos )) && frio=1
(( cache_aciertos + cache_fallos == 0 && p_compilar > 600 )) && frio=1
reloj_tests=$(( reloj_fin - reloj_compilado ))
reloj_todo=$(( reloj_fin - reloj_inicio ))
excesos=()
(( frio && p_compilar > 2400 )) && excesos+=("compilar sin caché: $p_compilar s de procesador, el presupuesto es 2400 s")
(( p_tests > 2700 )) && excesos+=("pruebas: $p_tests s de procesador, el presupuesto es 2700 s")
if (( trabajos <= 2 )); then
  (( frio && reloj_compilado - reloj_configurado > 1200 )) && excesos+=("compilar sin caché: $(( reloj_compilado - reloj_configurado )) s, el presupuesto es 1200 s")
  (( reloj_tests > 1500 )) && excesos+=("pruebas: $reloj_tests s, el presupuesto es 1500 s")
  (( ! frio && reloj_todo > 1800 )) && excesos+=("todo con la caché: $reloj_todo s, el presupuesto es 1800 s")
fi
echo "[pruebas] en 2 núcleos: compilar ≈ $(( p_compilar / 2 )) s ($( ((frio)) && echo "sin caché" || echo "con caché o en parte")), pruebas ≈ $(( p_tests / 2 )) s"
if [ "${#excesos[@]}" -gt 0 ]; then
  echo "[pruebas] AVISO: fuera del presupuesto ($trabajos núcleos):"
  printf '    %s\n' "${excesos[@]}"
  echo "    los programas que más procesador tomaron:"
  sort -rn -k2,2 "$registro/programas.txt" | head -5 | while read -r reloj cpu nombre _; do
    printf '      %-34s %7s s de procesador\n' "$nombre" "$cpu"
  done
  [ -f "$registro/nativo.propio" ] && printf '      %-34s %7s s de procesador\n' "contra el lado nativo" "$(cat "$registro/nativo.propio")"
fi

pasadas=$(( c_pasadas + f_pasadas + n_pasadas + w_pasadas ))
fallidas=$(( c_fallidas + f_fallidas + n_fallidas + w_fallidas ))
[ "$fallidas" -eq 0 ] || fallos=1
# Whoever reads only the end of a long log still learns what failed.
if [ "$fallidas" -gt 0 ]; then
  echo
  echo "[pruebas] fallaron:"
  {
    for nombre in "${programas[@]}"; do
      [ -s "$registro/c/$nombre.mal" ] || continue
      # Each failed test with the first lines of its first failure (the file and line, the
      # expected and the actual), from the results its process wrote.
      node -e '
        const fs = require("fs");
        const [mal, prefijo] = process.argv.slice(1);
        const porque = new Map();
        const carpeta = require("path").dirname(prefijo);
        const base = require("path").basename(prefijo) + ".";
        for (const f of fs.readdirSync(carpeta)) {
          if (!f.startsWith(base) || !f.endsWith(".json")) continue;
          let r;
          try { r = JSON.parse(fs.readFileSync(`${carpeta}/${f}`, "utf8")); } catch { continue; }
          for (const s of r.testsuites || [])
            for (const t of s.testsuite || [])
              if ((t.failures || []).length) porque.set(`${s.name}.${t.name}`, t.failures[0].failure || "");
        }
        for (const nombre of fs.readFileSync(mal, "utf8").split("\n").filter(Boolean)) {
          console.log(`${process.argv[3]}: ${nombre}`);
          const lineas = (porque.get(nombre) || "").split("\n").filter((l) => l.trim()).slice(0, 3);
          for (const l of lineas) console.log(`    ${l.trim().slice(0, 300)}`);
        }' "$registro/c/$nombre.mal" "$registro/c/$nombre" "$nombre"
    done
    for j in "$registro/nativo.json" "$registro/vitest.json"; do
      [ -f "$j" ] && node -e '
        const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
        for (const f of r.testResults || []) {
          const malos = (f.assertionResults || []).filter((t) => t.status === "failed");
          if (f.status === "failed" && malos.length === 0) console.log(`${f.name}: ${(f.message || "").split("\n")[0]}`);
          for (const t of malos) {
            console.log(`${f.name.replace(/^.*\/web\//, "")}: ${t.fullName}`);
            // The first lines of why, so a failure seen only in a CI log can still be told apart.
            const porque = (t.failureMessages || []).join("\n").split("\n").filter((l) => l.trim()).slice(0, 3);
            for (const l of porque) console.log(`    ${l.trim().slice(0, 300)}`);
          }
        }' "$j"
    done
  } | head -60 | sed 's/^/    /'
fi
echo
echo "pruebas: $pasadas passed, $fallidas failed"
exit "$fallos"
