// How long the library page takes to show a change of order or store on a library of 500 games
// with covers, against the real native side (the fixture of tests/app/canal_biblioteca_test.cpp).
// Each change is timed inside the page, from the select's change to the first frame painted after
// the cards show it, so the browser driver's own round trips are not counted. No gate: it prints.
//   perf/pagina_biblioteca.sh [test_app] [rounds]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { arrancarNativo } from "../pruebas/canal";
import { POLITICA, arrancarChromium, asegurarConstruida, lanzar, servir } from "../pruebas/navegador";

const PROGRAMA = resolve(process.env.KESTRUN_TEST_APP ?? "../build/debug/test_app");
const VUELTAS = Number(process.env.KESTRUN_VUELTAS ?? "10");

interface Cambio {
  nombre: string;
  select: string;
  valor: string;
}

const CAMBIOS: Cambio[] = [
  { nombre: "order: playtime", select: "Ordenar por", valor: "tiempo" },
  { nombre: "order: recent", select: "Ordenar por", valor: "reciente" },
  { nombre: "order: name", select: "Ordenar por", valor: "nombre" },
  { nombre: "store: Steam", select: "Tienda", valor: "steam" },
  { nombre: "store: no launcher", select: "Tienda", valor: "sinlauncher" },
  { nombre: "store: all", select: "Tienda", valor: "" },
];

// Milliseconds from the change to the frame after the cards (or the total) changed.
async function medir(pagina: Page, c: Cambio): Promise<number> {
  return pagina.evaluate(async ({ select, valor }) => {
    const campo = document.querySelector<HTMLSelectElement>(`select[aria-label="${select}"]`)!;
    const huella = () => {
      const b = document.querySelector(".biblioteca");
      const primeras = [...document.querySelectorAll(".tarjeta-juego")].slice(0, 3).map((e) => e.getAttribute("data-juego"));
      return `${b?.getAttribute("data-total")}|${primeras.join(",")}`;
    };
    const antes = huella();
    const inicio = performance.now();
    campo.value = valor;
    campo.dispatchEvent(new Event("change", { bubbles: true }));
    await new Promise<void>((listo) => {
      const mirar = () => (huella() !== antes ? listo() : requestAnimationFrame(mirar));
      requestAnimationFrame(mirar);
    });
    // The frame that shows the change.
    await new Promise((listo) => requestAnimationFrame(() => setTimeout(listo, 0)));
    return performance.now() - inicio;
  }, c);
}

const mediana = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

it("times a change of order or store on the library page", { timeout: 900_000 }, async () => {
  asegurarConstruida();
  const carpeta = mkdtempSync(join(tmpdir(), "kestrun-perf-biblioteca-"));
  const nativo = await arrancarNativo(PROGRAMA, "CanalBiblioteca.servir", {
    KESTRUN_CANAL_PRUEBAS: "biblioteca",
    KESTRUN_CANAL_CARPETA: carpeta,
  });
  const servidor = await servir(POLITICA.replace("connect-src 'self'", `connect-src 'self' ${nativo.canal.url}`));
  const chromium = await arrancarChromium();
  try {
    const navegador = await lanzar(chromium, "es-ES");
    const pagina = await navegador.contexto.newPage();
    await pagina.setViewportSize({ width: 1400, height: 900 });
    await pagina.addInitScript((canal) => (window.__KESTRUN__ = { canal }), nativo.canal);
    await pagina.goto(servidor.url);
    await pagina.locator(".biblioteca").waitFor({ timeout: Number(process.env.KESTRUN_ESPERA ?? "300000") }).catch(async (e) => {
      await pagina.screenshot({ path: join(tmpdir(), "kestrun-perf-biblioteca.png") });
      throw e;
    });
    await expect.poll(() => pagina.locator(".biblioteca").getAttribute("data-total").then(Number), { timeout: 120_000 }).toBeGreaterThanOrEqual(500);
    const tiempos = new Map<string, number[]>(CAMBIOS.map((c) => [c.nombre, []]));
    for (let v = 0; v < VUELTAS; v++) {
      for (const c of CAMBIOS) tiempos.get(c.nombre)!.push(await medir(pagina, c));
    }
    const filas = CAMBIOS.map((c) => {
      const t = tiempos.get(c.nombre)!;
      return `| ${c.nombre} | ${mediana(t).toFixed(1)} | ${Math.max(...t).toFixed(1)} |`;
    });
    console.log(["", `library page, ${VUELTAS} rounds (ms)`, "| change | median | worst |", "|---|---|---|", ...filas].join("\n"));
    await navegador.cerrar();
  } finally {
    await chromium.close();
    await servidor.cerrar();
    await nativo.parar();
    rmSync(carpeta, { recursive: true, force: true });
  }
});
