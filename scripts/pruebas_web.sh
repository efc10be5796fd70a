#!/usr/bin/env bash
# Front-end tests: unit tests (Vitest, jsdom) and browser tests (Vitest driving Debian's Chromium
# against the built page on loopback). Exits non-zero when any test fails. With --pagina it only
# brings the built page up to date.
set -euo pipefail
cd "$(dirname "$0")/../web"

if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund
fi

# The browser tests load dist/: build it from the current sources first, unless `make` has just
# built it and nothing it is made from has changed since.
if [ ! -f dist/index.html ] || [ -n "$(find src index.html package.json package-lock.json \
    tsconfig.json vite.config.ts -newer dist/index.html -print -quit)" ]; then
  npm run --silent build
fi
# --pagina: only the built page, for a caller that starts several runs that load it.
[ "${1:-}" = --pagina ] && exit 0
if [ ! -x /usr/bin/chromium ]; then
  echo "[pruebas_web] /usr/bin/chromium is missing: run scripts/dependencias.sh" >&2
  exit 1
fi
if [ -n "${KESTRUN_VITEST_JSON:-}" ]; then
  exec npx vitest run --project unidad --project navegador --reporter=default --reporter=json \
    --outputFile.json="$KESTRUN_VITEST_JSON"
fi
# The "nativo" project walks the same pages against test_app: scripts/pruebas.sh runs it once the
# C++ build is done.
exec npx vitest run --project unidad --project navegador
