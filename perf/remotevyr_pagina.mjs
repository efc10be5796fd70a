// The phone page's own key stream in Chromium over a 300 KB preview picture, the work the page does
// once a second while the preview shows, beside the PC's side of the same bytes
// (BM_flujo_previa_300k in perf/remotevyr.cpp, run here from the perf build): the ratio of the
// two is the figure. It takes playwright-core from web/node_modules:
//   node perf/remotevyr_pagina.mjs [perf program, build/perf/perf_remotevyr by default]
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";

const { chromium } = createRequire(resolve(import.meta.dirname, "../web/package.json"))("playwright-core");

const plantilla = readFileSync(resolve(import.meta.dirname, "../src/movil/plantilla_telefono.hpp"), "utf8");
const html = plantilla.slice(plantilla.indexOf('R"pagina(') + 9, plantilla.indexOf(')pagina"'));
const guion = html.slice(html.indexOf("<script>") + 8, html.lastIndexOf("</script>")).replace("__TEXTOS__", "{}");

const navegador = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
const pagina = await navegador.newPage();
const ms = await pagina.evaluate((codigo) => {
  const module = { exports: {} };
  new Function("module", "window", codigo)(module, undefined);
  const p = module.exports, llave = p.derivar("llave", "00112233445566778899aabbccddeeff");
  const datos = new Uint8Array(300 * 1024).fill(97);
  for (let i = 0; i < 3; i++) p.flujo(llave, "r", "0011223344556677", datos);
  const veces = [];
  for (let i = 0; i < 10; i++) {
    const t = performance.now();
    p.flujo(llave, "r", "0011223344556677", datos);
    veces.push(performance.now() - t);
  }
  return veces.sort((a, b) => a - b)[5];
}, guion);
console.log(`page key stream, 300 KB in Chromium: ${ms.toFixed(1)} ms (median of 10), ${(300 / 1024 / (ms / 1000)).toFixed(1)} MiB/s`);
await navegador.close();

const programa = process.argv[2] ?? resolve(import.meta.dirname, "../build/perf/perf_remotevyr");
if (!existsSync(programa)) {
  console.log(`no ${programa}: build it (cmake --preset perf && cmake --build --preset perf --target perf_remotevyr) for the ratio`);
} else {
  const salida = execFileSync(programa, ["--benchmark_filter=BM_flujo_previa_300k$", "--benchmark_format=json",
    "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"], { encoding: "utf8" });
  const mediana = JSON.parse(salida).benchmarks.find((b) => b.aggregate_name === "median");
  const cpp = mediana.real_time * ({ ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 })[mediana.time_unit];
  console.log(`PC key stream, the same 300 KB: ${cpp.toFixed(2)} ms (median of 5 runs)`);
  console.log(`page / PC: ${(ms / cpp).toFixed(1)}×`);
}
