#!/usr/bin/env bash
# Fuzzes each target of fuzz/ for a while with libFuzzer (clang needed).
#   bash scripts/fuzz.sh [seconds per target, 30 by default] [target ...]
# Named targets are built alone; with none, every target is built and run.
# New inputs go to a scratch copy of each folder (build/fuzz-trabajo/<target>), never into fuzz/;
# a crashing input is left in build/fuzz-trabajo/ and belongs in fuzz/<target>/ once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

segundos=${1:-30}
shift || true
programas=build/debug/fuzz-clang/fuzz
# Parallel jobs of the coverage build: KESTRUN_FUZZ_HILOS, 2 by default (the machine is shared).
hilos=${KESTRUN_FUZZ_HILOS:-2}

objetivos=("$@")
if [ ${#objetivos[@]} -eq 0 ]; then
  cmake --build --preset debug --target fuzz_clang >/dev/null
  for f in fuzz/*.cpp; do
    n=$(basename "$f" .cpp)
    [ -d "fuzz/$n" ] && objetivos+=("$n")
  done
else
  # Only the named programs: the whole coverage build is several hundred steps.
  cmake --build --preset debug --target fuzz_clang-configure >/dev/null
  cmake --build build/debug/fuzz-clang --parallel "$hilos" --target "${objetivos[@]/#/fuzz_}" >/dev/null
fi

fallos=0
for n in "${objetivos[@]}"; do
  trabajo=build/fuzz-trabajo/$n
  mkdir -p "$trabajo/corpus"
  cp -n fuzz/"$n"/* "$trabajo/corpus/" 2>/dev/null || true
  echo "== $n: $segundos s"
  # The files a target writes per input go to a folder of this run, removed afterwards.
  rm -rf "$trabajo/tmp" && mkdir -p "$trabajo/tmp"
  if ! TMPDIR="$PWD/$trabajo/tmp" "$programas/fuzz_$n" -max_total_time="$segundos" -artifact_prefix="$trabajo/" -print_final_stats=1 \
      "$trabajo/corpus" >"$trabajo/registro.txt" 2>&1; then
    fallos=$((fallos + 1))
    echo "   fallo: $(ls "$trabajo"/crash-* "$trabajo"/leak-* "$trabajo"/timeout-* 2>/dev/null | head -1)"
    grep -m3 -E "ERROR|regla rota|SUMMARY" "$trabajo/registro.txt" | sed 's/^/   /'
  else
    grep -E "stat::number_of_executed_units|^#[0-9]+[[:space:]]+DONE" "$trabajo/registro.txt" | sed 's/^/   /'
  fi
  rm -rf "$trabajo/tmp"
done
exit $((fallos > 0))
