// The stress page's live sensor view from the page side against the real native side: the page
// asks every 3 s through its channel, hears the readings about once a second of the native side's
// clock, each of its declared shape, and once it stops asking the sampling thread leaves the
// application's set by itself. Runs in the "nativo" project only (the preview has no sampler).
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { validarEvento } from "../src/formas";
import { NATIVO, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 200_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

async function paso<T>(pagina: Page, nombre: string, cuerpo: Record<string, unknown> = {}): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, cuerpo);
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

/** The `estres_sensores` events the page's channel has delivered so far. */
async function lecturas(pagina: Page): Promise<unknown[]> {
  return pagina.evaluate(async () => {
    const canal = window.__KESTRUN__!.canal!;
    const r = await fetch(`${canal.url}/eventos?desde=0`, { headers: { "x-kestrun-token": canal.token } });
    const lista = (await r.json()) as [number, string, unknown][];
    return lista.filter(([, nombre]) => nombre === "estres_sensores").map(([, , carga]) => carga);
  });
}

describe("the live sensor view against the real native side", () => {
  itNativo("asks every 3 s, hears a reading a second, and the thread ends once the page stops asking", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?vista_sensores", undefined, { width: 1200, height: 800 });
    await pagina.locator(".barra-lateral").waitFor();
    // The state view's request, as the page sends it while the view is shown.
    await pagina.evaluate(() => {
      const canal = window.__KESTRUN__!.canal!;
      const pedir = () =>
        fetch(`${canal.url}/invocar`, {
          method: "POST",
          headers: { "content-type": "application/json", "x-kestrun-token": canal.token },
          body: JSON.stringify({ cmd: "estres_sensores", args: {} }),
        });
      void pedir();
      (window as unknown as { vistaSensores: number }).vistaSensores = window.setInterval(pedir, 3000);
    });
    await expect.poll(async () => (await paso<string[]>(pagina, "hilos")).includes("estres_sensores")).toBe(true);

    // Each second of the native side's clock brings one reading.
    for (let i = 1; i <= 4; i++) {
      await paso(pagina, "reloj", { ms: 1000 });
      await expect.poll(async () => (await lecturas(pagina)).length, { timeout: 60_000 }).toBeGreaterThanOrEqual(i);
    }
    const oidas = await lecturas(pagina);
    for (const carga of oidas) expect(validarEvento("estres_sensores", carga)).toEqual([]);
    const primera = oidas[0] as { punto: { s: number }; sensores: { grupo: string }[] };
    expect(primera.punto.s).toBeGreaterThanOrEqual(1);
    expect(primera.sensores.length).toBeGreaterThan(0);

    // The view goes away: no more requests, and the thread ends 6 s of the clock later.
    await pagina.evaluate(() => window.clearInterval((window as unknown as { vistaSensores: number }).vistaSensores));
    await expect
      .poll(
        async () => {
          await paso(pagina, "reloj", { ms: 1000 });
          return (await paso<string[]>(pagina, "hilos")).includes("estres_sensores");
        },
        { timeout: 120_000, interval: 200 },
      )
      .toBe(false);
  });
});
