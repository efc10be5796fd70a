# Shell helpers the start-up and memory scripts of perf/ share; sourced, never run.

kib_a_mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Every process of the tree under $1, one "pid name" a line.
arbol() {
  local pendientes=("$1") pid hijo
  while [ ${#pendientes[@]} -gt 0 ]; do
    pid="${pendientes[0]}"
    pendientes=("${pendientes[@]:1}")
    [ -r "/proc/$pid/comm" ] || continue
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
    for hijo in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do pendientes+=("$hijo"); done
  done
}
