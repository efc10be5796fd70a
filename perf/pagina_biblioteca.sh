#!/usr/bin/env bash
# Time of a change of order or store on the library page with 500 games, in headless Chromium
# against the real native side. The native side is the test build's test_app (sanitizers on), so
# the figures are an upper bound of the shipped program's. No gate: it prints.
#   perf/pagina_biblioteca.sh [path to test_app] [rounds]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
programa="$(realpath "${1:-$raiz/build/debug/test_app}")"
cd "$raiz/web"
KESTRUN_TEST_APP="$programa" KESTRUN_VUELTAS="${2:-10}" npx vitest run --project rendimiento --reporter=verbose
