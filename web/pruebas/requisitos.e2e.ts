// How the library's games fare on this PC: the "Corre en mi PC" filter with its options and the
// level on each cover, the requirements block of a game's panel, and both asked again when the
// native side learns new requirements or this PC's hardware changes. Against the native side the
// fixture machine's "requisitos" scenario gives a fixture PC and stored requirements
// (tests/app/canal_pruebas_test.cpp).
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

// The games at each level on each back end.
const NIVELES = NATIVO
  ? { recomendado: ["steam:570"], minimo: ["steam:730"], no: ["steam:1245620"], elden: "no", eldenColumnas: ["", "Mínimos"] }
  : {
      recomendado: ["epic:fortnite", "steam:570", "steam:730"],
      minimo: ["steam:1245620"],
      no: ["gog:1207664643"],
      elden: "minimo",
      eldenColumnas: ["", "Mínimos", "Recomendados"],
    };

async function abrir(): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + "?requisitos", undefined, { width: 1400, height: 900 });
  await pagina.locator(".biblioteca").waitFor({ timeout: ESPERA_LARGA });
  return pagina;
}

const filtro = (p: Page) => p.getByRole("combobox", { name: "Corre en mi PC" });
const ids = (p: Page) =>
  p.locator(".tarjeta-juego").evaluateAll((l) => l.map((e) => e.getAttribute("data-juego") ?? "").sort());
const llamadas = (p: Page, cmd: string) =>
  p.evaluate((c) => (window.__llamadasEjemplo ?? []).filter((l) => l.cmd === c).length, cmd);

describe("how the games fare on this PC", () => {
  it("the filter offers its four options and keeps the games of each level", async () => {
    const pagina = await abrir();
    expect(await filtro(pagina).locator("option").allTextContents()).toEqual(["Todos", "Van sobrados", "Funcionan", "No llegan"]);
    const todos = await ids(pagina);
    // Each cover with a level says it, and why on hover.
    const dota = pagina.locator('[data-juego="steam:570"] .nivel-requisitos');
    await expect.poll(() => dota.textContent()).toBe("Va sobrado");
    expect(await dota.getAttribute("title")).toBe("Tu PC supera los requisitos recomendados");
    const elden = pagina.locator('[data-juego="steam:1245620"] .nivel-requisitos');
    expect(await elden.getAttribute("title")).toBe(
      NIVELES.elden === "no" ? "Tu PC no llega a los requisitos mínimos" : "Tu PC cumple los requisitos mínimos, pero no los recomendados",
    );

    await filtro(pagina).selectOption({ label: "Van sobrados" });
    await expect.poll(() => ids(pagina)).toEqual(NIVELES.recomendado);
    await filtro(pagina).selectOption({ label: "Funcionan" });
    await expect.poll(() => ids(pagina)).toEqual([...NIVELES.recomendado, ...NIVELES.minimo].sort());
    await filtro(pagina).selectOption({ label: "No llegan" });
    await expect.poll(() => ids(pagina)).toEqual(NIVELES.no);
    await filtro(pagina).selectOption({ label: "Todos" });
    await expect.poll(() => ids(pagina)).toEqual(todos);
  });

  it("the game panel shows the verdict and the requirements it was made against", async () => {
    const pagina = await abrir();
    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    const bloque = pagina.locator(".ficha-requisitos");
    await bloque.waitFor();
    expect(await bloque.getAttribute("data-nivel")).toBe(NIVELES.elden);
    expect(await bloque.locator("h3").textContent()).toBe("Corre en mi PC");
    const filas = await bloque.locator("tr").evaluateAll((l) => l.map((f) => [...f.children].map((c) => c.textContent)));
    expect(filas[0]).toEqual(NIVELES.eldenColumnas);
    expect(filas.map((f) => f[0])).toEqual(["", "Procesador", "Gráfica", "Memoria", "Memoria de vídeo"]);
    expect(filas[2][1]).toMatch(/GTX 1060/);
  });

  it("the game panel shows the frame rate to expect at each quality", async () => {
    const pagina = await abrir();
    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    const bloque = pagina.locator(".ficha-estimacion");
    await bloque.waitFor();
    expect(await bloque.locator("h3").textContent()).toBe("FPS esperados");
    expect(await bloque.locator("th").allTextContents()).toEqual(["Bajo", "Medio", "Alto", "Ultra"]);
    // The resolution is named only when this PC's screen is known (the native fixture's is not).
    expect(await bloque.locator(".ficha-estimacion-cifra").textContent()).toMatch(
      NATIVO ? /^\d+ FPS \(\d+–\d+\) en (Bajo|Medio|Alto|Ultra)$/ : /^\d+ FPS \(\d+–\d+\) en (Bajo|Medio|Alto|Ultra), \d+x\d+$/,
    );
    const fps = await bloque.locator("td").allTextContents();
    // Lower quality never gives fewer frames.
    expect(fps.map(Number)).toEqual([...fps.map(Number)].sort((a, b) => b - a));
    if (!NATIVO) {
      // The preview's estimate offers ray tracing (0.62 of the rate) and DLSS ×2 (×1.8) over 96 FPS.
      const elegida = bloque.locator(".ficha-estimacion-elegida");
      expect(await elegida.getAttribute("data-fps")).toBe("96");
      await bloque.locator('[data-opcion="rayos"]').check();
      await expect.poll(() => elegida.getAttribute("data-fps")).toBe("60");
      await bloque.locator('[data-opcion="generacion"]').selectOption({ label: "DLSS ×2" });
      await expect.poll(() => elegida.textContent()).toBe("Con lo elegido: 107 FPS");
    }
  });

  it("asks again for the levels on new requirements and on new hardware, and for the panel's detail on new requirements", async () => {
    const pagina = await abrir();
    await expect.poll(() => llamadas(pagina, "requisitos_niveles")).toBeGreaterThan(0);
    // Each event is answered by a new call. The native side's own requirements worker may send
    // one of its own meanwhile, so a call is counted from just before the event.
    const tras = async (cmd: string, nombre: string, carga: unknown) => {
      const antes = await llamadas(pagina, cmd);
      await e2e.evento(pagina, nombre, carga);
      await expect.poll(() => llamadas(pagina, cmd)).toBeGreaterThan(antes);
    };
    if (NATIVO) {
      // The worker stored lighter requirements for Elden Ring: it runs now.
      const r = await e2e.lado(pagina).pedir("/prueba/requisitos", { id: "steam:1245620", minimo_gb: 8 });
      expect(r.estado).toBe(200);
    }
    await tras("requisitos_niveles", "requisitos", null);
    if (NATIVO) {
      await expect.poll(() => pagina.locator('[data-juego="steam:1245620"] .nivel-requisitos').textContent()).toBe("Funciona");
    }
    await tras("requisitos_niveles", "hw", {});

    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    await pagina.locator(".ficha-requisitos").waitFor();
    await tras("requisitos_detalle", "requisitos", null);
    if (NATIVO) await expect.poll(() => pagina.locator(".ficha-requisitos").getAttribute("data-nivel")).toBe("minimo");
    else {
      // New hardware changes the levels only: the panel's detail is not asked again.
      const antes = await llamadas(pagina, "requisitos_detalle");
      await tras("requisitos_niveles", "hw", {});
      expect(await llamadas(pagina, "requisitos_detalle")).toBe(antes);
    }
  });
});
