#!/usr/bin/env bash
# Builds the test build and runs every test: the C++ suites through ctest (a process per suite)
# and, at the same time, each C++ test program again with all its tests in one process, in random
# order, twice; the front end's unit and browser tests run in the background from the start.
# Ends with one line that sums them all: "pruebas: N passed, N failed". A test counts once for
# its ctest run and once for its program's shuffled run.
# KESTRUN_SEMILLA=<1..99999> repeats the order of an earlier shuffled run. JOBS sets the build's
# parallel jobs, KESTRUN_TRABAJOS the tests' (both default to the number of cores).
set -uo pipefail
cd "$(dirname "$0")/.."

registro=build/debug/pruebas
mkdir -p "$registro"
fallos=0
trabajos=${KESTRUN_TRABAJOS:-$(nproc)}

# ---- the front end, in the background -----------------------------------------------------------
# It needs only the built page and the browser, and spends much of its time waiting on the
# browser: run beside the C++ build, it fills cores the build leaves idle at times.
web_pid=
rm -f "$registro/vitest.json" "$registro/web.txt" "$registro/web.rc"
if [ -f web/package.json ]; then
  setsid bash -c 'KESTRUN_VITEST_JSON="$1/vitest.json" bash scripts/pruebas_web.sh >"$1/web.txt" 2>&1
    echo $? >"$1/web.rc"' _ "$PWD/$registro" &
  web_pid=$!
fi
detener_web() {
  [ -n "$web_pid" ] && kill -- "-$web_pid" 2>/dev/null
  wait 2>/dev/null
}

# ---- the C++ test build --------------------------------------------------------------------------
if ! cmake --preset debug || ! cmake --build --preset debug -j "${JOBS:-$trabajos}"; then
  detener_web
  echo
  echo "pruebas: the test build failed"
  exit 1
fi

rm -rf "$registro/suites"
mkdir -p "$registro/suites"
# ---- each suite in one process, shuffled, twice ------------------------------------------------
# gtest takes seeds 1..99999 and moves to the next one on each repetition.
semilla=${KESTRUN_SEMILLA:-$(( $(od -An -N4 -tu4 /dev/urandom) % 99999 + 1 ))}
echo
echo "[pruebas] cada suite en un solo proceso, en orden aleatorio, dos veces: semilla $semilla"
echo "[pruebas] (KESTRUN_SEMILLA=$semilla bash scripts/pruebas.sh repite el mismo orden)"

# The real-window program first, then the largest programs: the longest runs start first, so
# no single one is left running alone at the end.
binarios=()
[ -x build/debug/test_ventana ] && binarios+=(test_ventana)
while read -r _ b; do
  [ "$b" = test_ventana ] || binarios+=("$b")
done < <(for b in build/debug/test_*; do
  [ -f "$b" ] && [ -x "$b" ] && echo "$(stat -c %s "$b") $(basename "$b")"
done | sort -rn)

en_orden_aleatorio() {
  local nombre=$1 inicio rc
  inicio=$(date +%s)
  # A hung suite must not hang the whole run; the bound is far above any suite's real time.
  (cd build/debug && timeout -k 30 1500 "./$nombre" --gtest_shuffle --gtest_repeat=2 \
      --gtest_random_seed="$semilla" --gtest_color=no) >"$registro/orden_$nombre.txt" 2>&1
  rc=$?
  echo "$rc $(( $(date +%s) - inicio ))" >"$registro/orden_$nombre.rc"
}

# The shuffled runs go in a pool of their own while ctest runs the suites: both phases have
# stretches where their processes wait (on a window, a browser, a timer) rather than compute.
rm -f "$registro"/orden_*
(
  for nombre in "${binarios[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$trabajos" ]; do wait -n; done
    en_orden_aleatorio "$nombre" &
  done
  wait
) &
orden_pid=$!

ctest --preset debug -j "$trabajos" 2>&1 | tee "$registro/ctest.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fallos=1
read -r c_pasadas c_fallidas < <(node scripts/contar_ctest.js "$registro/ctest.txt" "$registro/suites")
c_pasadas=${c_pasadas:-0}
c_fallidas=${c_fallidas:-1}
wait "$orden_pid"
echo

# The tests a run reports with a result ("[       OK ] Suite.test (3 ms)"), each once.
resultado() {
  grep -E "^\[ +$1 +\] .*\([0-9]+ ms\)\$" "$2" | awk '{sub(/,$/, "", $4); print $4}' | sort -u
}

o_pasadas=0
o_fallidas=0
mapfile -t binarios < <(printf '%s\n' "${binarios[@]}" | sort)
for nombre in "${binarios[@]}"; do
  salida="$registro/orden_$nombre.txt"
  read -r rc segundos <"$registro/orden_$nombre.rc"
  # Distinct tests: a test fails if it failed in either repetition, or was running when the
  # process died.
  resultado OK "$salida" >"$registro/orden_$nombre.ok"
  resultado FAILED "$salida" >"$registro/orden_$nombre.mal"
  ultimo=$(grep -E '^\[ RUN      \]|^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]' "$salida" | tail -1)
  if [[ $ultimo == "[ RUN      ]"* ]]; then
    awk '{print $4}' <<<"$ultimo" >>"$registro/orden_$nombre.mal"
    sort -u -o "$registro/orden_$nombre.mal" "$registro/orden_$nombre.mal"
  fi
  mal=$(wc -l <"$registro/orden_$nombre.mal")
  bien=$(comm -23 "$registro/orden_$nombre.ok" "$registro/orden_$nombre.mal" | wc -l)
  # A run that ends badly with every test passed (a leak found at exit, a crash between tests)
  # is one failure of its own.
  if [ "$rc" -ne 0 ] && [ "$mal" -eq 0 ]; then mal=1; fi
  o_pasadas=$(( o_pasadas + bien ))
  o_fallidas=$(( o_fallidas + mal ))
  if [ "$rc" -eq 0 ] && [ "$mal" -eq 0 ]; then
    echo "[pruebas] $nombre en orden aleatorio: $bien bien (${segundos} s)"
  else
    fallos=1
    echo "[pruebas] $nombre en orden aleatorio: $mal mal, $bien bien (salida $rc, ${segundos} s; registro en $salida)"
    sed 's/^/    /' "$registro/orden_$nombre.mal"
    grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$salida" | head -3 | sed 's/^/    /'
    echo "    repetir: (cd build/debug && ./$nombre --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=$semilla)"
  fi
done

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

pasadas=$(( c_pasadas + o_pasadas + w_pasadas ))
fallidas=$(( c_fallidas + o_fallidas + w_fallidas ))
[ "$fallidas" -eq 0 ] || fallos=1
echo
echo "pruebas: $pasadas passed, $fallidas failed"
exit "$fallos"
