#!/usr/bin/env bash
# Every test: the C++ suites through ctest, then the front end's unit and browser tests.
# Ends with one line that sums both: "pruebas: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

registro=build/debug/pruebas
mkdir -p "$registro"
fallos=0

ctest --preset debug -j "$(nproc)" 2>&1 | tee "$registro/ctest.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fallos=1
linea=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$registro/ctest.txt" | tail -1)
c_fallidas=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$linea")
c_total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$linea")
c_fallidas=${c_fallidas:-0}
c_total=${c_total:-0}

w_pasadas=0
w_fallidas=0
if [ -f web/package.json ]; then
  rm -f "$registro/vitest.json"
  KESTRUN_VITEST_JSON="$PWD/$registro/vitest.json" bash scripts/pruebas_web.sh || fallos=1
  if [ -f "$registro/vitest.json" ]; then
    read -r w_pasadas w_fallidas < <(node -e '
      const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites || 0));' "$registro/vitest.json")
  else
    fallos=1
  fi
fi

pasadas=$(( c_total - c_fallidas + w_pasadas ))
fallidas=$(( c_fallidas + w_fallidas ))
[ "$fallidas" -eq 0 ] || fallos=1
echo
echo "pruebas: $pasadas passed, $fallidas failed"
exit "$fallos"
