// Counts the ctest run test by test: a suite's tests from the results it wrote
// (build/debug/pruebas/suites/<ctest name>.json), a ctest test without results (a fuzz corpus, or
// a suite that died before writing them) as one. Prints "passed failed".
//   node scripts/contar_ctest.js <ctest output> <results folder>
const fs = require("fs");
const path = require("path");
const [salida, carpeta] = process.argv.slice(2);
let pasadas = 0;
let fallidas = 0;
const linea = /Test +#\d+: (\S+) \.+.*?(Passed|\*\*\*|Failed|Timeout|Exception|Not Run|Skipped)/;
for (const l of fs.readFileSync(salida, "utf8").split("\n")) {
  const m = linea.exec(l);
  if (!m) continue;
  const [, nombre, estado] = m;
  const bien = estado === "Passed";
  let r = null;
  try {
    r = JSON.parse(fs.readFileSync(path.join(carpeta, `${nombre}.json`), "utf8"));
  } catch {
    r = null;
  }
  if (!r || !Array.isArray(r.testsuites)) {
    if (bien) pasadas++;
    else fallidas++;
    continue;
  }
  let mal = 0;
  for (const s of r.testsuites)
    for (const t of s.testsuite || []) {
      if (t.result === "SKIPPED" || t.status === "NOTRUN") continue;
      if (t.failures && t.failures.length) mal++;
      else pasadas++;
    }
  // A suite that failed after its last test (a leak found at exit) is one failure of its own.
  fallidas += mal === 0 && !bien ? 1 : mal;
}
console.log(pasadas, fallidas);
