// A finished lab run's measurements, read in the browser in Spanish and in English: every row is
// named in words, none by the native side's id, except the one the preview adds from a "newer
// version", which shows as it came. Preview only: the "labhecho" scenario holds the run.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();
const DESCONOCIDA = "gpu.1440p.ruido_bobina";

async function medidas(locale: string): Promise<{ pagina: Page; filas: Record<string, string> }> {
  const navegador = await e2e.lanzar(locale);
  const pagina = await navegador.abrir(e2e.servidor.url + "?labhecho", undefined, { width: 1400, height: 3600 });
  await pagina.locator(".barra-lateral").waitFor({ timeout: 60_000 });
  await pagina.locator('.barra-lateral [data-tour="bench"] button').first().click();
  const resultado = pagina.locator('[data-prueba="resultado-lab"]');
  await resultado.waitFor();
  await resultado.locator("details summary").click();
  await resultado.locator("details tr").first().waitFor();
  const filas = await resultado
    .locator("details tr[data-medida]")
    .evaluateAll((trs) => Object.fromEntries(trs.map((tr) => [tr.getAttribute("data-medida")!, tr.querySelector("td")!.textContent!])));
  return { pagina, filas };
}

describe("a lab result's measurements", () => {
  it.each([
    [
      "es-ES",
      {
        "cpu.comprimir.1": "Compresión con diccionario, un hilo",
        "ram.lectura_1ccd": "Memoria: lectura (solo los núcleos de una caché L3)",
        "gpu.4k.fps_01": "Escena 4K: FPS del 0,1 % más bajo",
        "gpu.pcie.subida": "PCIe: hacia la gráfica",
      },
    ],
    [
      "en-US",
      {
        "cpu.comprimir.1": "Dictionary compression, one thread",
        "ram.lectura_1ccd": "Memory: read (only the cores sharing one L3 cache)",
        "gpu.4k.fps_01": "4K scene: 0.1% low FPS",
        "gpu.pcie.subida": "PCIe: to the graphics card",
      },
    ],
  ])("are named in words in %s", async (locale, algunas) => {
    const { pagina, filas } = await medidas(locale);
    expect(Object.keys(filas).length).toBeGreaterThan(70);
    expect(filas).toMatchObject(algunas);
    const conId = Object.entries(filas).filter(([id, nombre]) => id !== DESCONOCIDA && /^(cpu|ram|gpu|dx12)\.|_/.test(nombre));
    expect(conId).toEqual([]);
    expect(filas[DESCONOCIDA]).toBe(DESCONOCIDA);
    // Every row its own name: two ids never read the same.
    expect(new Set(Object.values(filas)).size).toBe(Object.keys(filas).length);
    await pagina.locator('[data-prueba="resultado-lab"]').screenshot({ path: captura(`bench-medidas-${locale}`) });
  });
});
