// "My summary", walked as a user would on the preview's sample library and play time.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { NATIVO, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

// Mid-month, so the twelve months and "this month" are the same on any day the walk runs.
const AHORA = new Date(2026, 11, 15, 12, 0, 0);

async function abrir(consulta = ""): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  // Against the native side the page runs on the fixture machine's clock.
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1280, height: 900 }, (p) =>
    NATIVO ? Promise.resolve() : p.clock.setFixedTime(AHORA),
  );
  await pagina.locator('[data-tour="mias"] .entrada-menu-boton').click();
  await pagina.locator('.pagina-estadisticas[data-estado="listo"]').waitFor();
  return pagina;
}

async function llamadas(pagina: Page, cmd: string) {
  const todas = await pagina.evaluate(() => window.__llamadasEjemplo ?? []);
  return todas.filter((l) => l.cmd === cmd).map((l) => l.args);
}

const textos = (pagina: Page, selector: string) => pagina.locator(selector).allTextContents();

// The sample library: eleven played games in six stores over the last twelve months. Against the
// native side the fixture machine "resumen" (tests/app/canal_pruebas_test.cpp) holds the same
// games, play time and Steam genres on the same day, found by each store's own reader, with one
// difference: the eleventh game, played two minutes, is Steamworks Common Redistributables in the
// preview, a package Steam's reader never lists as a game, so on the native side Portal 2 has
// those two minutes (and two genres no other game has).
const ONCEAVO = NATIVO ? "620" : "228980";

describe("my summary page", () => {
  it("shows what the community's PCs have in common, from the rules database", async () => {
    const pagina = await abrir("?resumen");
    const panel = pagina.locator('[data-panel="comunidad"]');
    await panel.waitFor();
    expect(await panel.locator("h2").textContent()).toBe("Los equipos de la comunidad");
    expect(await panel.locator(".estadisticas-nota").textContent()).toMatch(/^Equipos contados: 1\.?240, en los últimos 180 días · Actualizado el /);
    expect(await panel.locator("[data-categoria] h3").allTextContents()).toEqual(["gpu"]);
    expect(await panel.locator(".estadisticas-fila-nombre").allTextContents()).toEqual(["NVIDIA GeForce RTX 4070", "AMD Radeon RX 6600"]);
    expect(await panel.locator(".estadisticas-fila-valor").allTextContents()).toEqual(["25 %", "15 %"]);
  });

  it("shows the cards, the months with their games, stores, genres and the top ten", async () => {
    const pagina = await abrir("?resumen");
    expect(await pagina.locator(".titulo-pagina").textContent()).toBe("Mi resumen");

    const tarjeta = (clave: string) => pagina.locator(`[data-tarjeta="${clave}"]`);
    // 11 played games; Dota 2's 143 h lead.
    expect(await tarjeta("total").locator(".estadisticas-cifra").textContent()).toBe("304 h");
    expect(await tarjeta("total").locator("p").textContent()).toBe("11 juegos");
    expect(await tarjeta("mes").locator(".estadisticas-cifra").textContent()).toBe("22 h");
    expect(await tarjeta("mes").locator("p").textContent()).toBe("Diciembre de 2026");
    expect(await tarjeta("sesiones").locator(".estadisticas-cifra").textContent()).toBe("271");
    expect(await tarjeta("mas").locator(".estadisticas-cifra").textContent()).toBe("Dota 2");
    expect(await tarjeta("mas").locator("p").textContent()).toBe("143 h");

    // Twelve bars, oldest first; an empty month cannot be pressed.
    const meses = pagina.locator(".estadisticas-mes");
    expect(await meses.evaluateAll((l) => l.map((b) => b.getAttribute("data-mes")))).toEqual([
      "2026-01", "2026-02", "2026-03", "2026-04", "2026-05", "2026-06",
      "2026-07", "2026-08", "2026-09", "2026-10", "2026-11", "2026-12",
    ]);
    expect(await pagina.locator('[data-mes="2026-11"]').getAttribute("title")).toBe("Noviembre de 2026: 61 h");
    expect(await pagina.locator('[data-mes="2026-03"]').isDisabled()).toBe(true);
    expect(await pagina.locator('[data-mes="2026-03"]').innerText()).toBe("");
    expect(await pagina.locator('[data-mes="2026-04"]').innerText()).toBe("33 h\nabr");

    // Selecting a month lists its games with their share; the others dim.
    const panelMeses = pagina.locator('[data-panel="meses"]');
    await pagina.locator('[data-mes="2026-12"]').click();
    expect(await panelMeses.locator(".estadisticas-titulo").textContent()).toBe("Diciembre de 2026");
    expect(await panelMeses.locator(".estadisticas-nota").textContent()).toBe("Lo que jugaste ese mes, juego a juego.");
    expect(await textos(pagina, '[data-lista="mes"] .estadisticas-juego-nombre')).toEqual([
      "Elden Ring", "Dota 2", "Disco Elysium", "Fortnite",
    ]);
    expect(await textos(pagina, '[data-lista="mes"] .estadisticas-fila-valor')).toEqual([
      "12 h · 56%", "6 h · 27%", "3 h 5 min · 14%", "45 min · 3%",
    ]);
    // Each list's bars start and end at one place, whatever the names beside them.
    for (const lista of ['[data-lista="mes"]', '[data-lista="top"]']) {
      const pistas = await pagina.locator(`${lista} .estadisticas-pista`).evaluateAll((l) =>
        l.map((p) => {
          const r = p.getBoundingClientRect();
          return [Math.round(r.left), Math.round(r.right)];
        }),
      );
      expect(new Set(pistas.map((p) => p.join())).size, lista).toBe(1);
    }
    // The dimming fades in, so its end is waited for rather than read mid-fade.
    const opacidad = (mes: string) => pagina.locator(`[data-mes="${mes}"]`).evaluate((b) => getComputedStyle(b).opacity);
    await expect.poll(() => opacidad("2026-11")).toBe("0.35");
    await expect.poll(() => opacidad("2026-12")).toBe("1");
    await pagina.screenshot({ path: captura("estadisticas-mes") });

    // Pressing a game opens its card.
    await pagina.locator('[data-lista="mes"] [data-juego="steam:1245620"] button').click();
    await pagina.locator(".dialogo-cerrar").click();

    // A month whose only game left the library says so.
    await pagina.locator('[data-mes="2026-08"]').click();
    await pagina.locator("[data-mes-vacio]", { hasText: "Los juegos de ese mes ya no están en tu biblioteca." }).waitFor();
    // Pressing the selected month again clears the selection; so does "All months".
    await pagina.locator('[data-mes="2026-08"]').click();
    expect(await panelMeses.locator(".estadisticas-titulo").textContent()).toBe("Por mes");
    await pagina.locator('[data-mes="2026-10"]').click();
    await pagina.locator('[data-accion="todos-los-meses"]').click();
    expect(await panelMeses.locator(".estadisticas-titulo").textContent()).toBe("Por mes");
    expect(await pagina.locator('[data-lista="mes"]').count()).toBe(0);

    // Stores, with their share of the total.
    const tiendas = pagina.locator('[data-panel="tiendas"] .estadisticas-fila');
    expect(await tiendas.evaluateAll((l) => l.map((f) => f.getAttribute("data-fila")))).toEqual([
      "steam", "epic", "playstation", "xbox", "gog", "sinlauncher",
    ]);
    expect(await tiendas.first().locator(".estadisticas-fila-valor").textContent()).toBe("255 h · 84%");

    // Genres: ten exist, eight show; five of the eleven games have Steam genres.
    const generos = pagina.locator('[data-panel="generos"]');
    await generos.locator(".estadisticas-fila").first().waitFor();
    expect(await generos.locator(".estadisticas-fila").count()).toBe(8);
    expect(await generos.locator(".estadisticas-fila-nombre").first().textContent()).toBe("Acción");
    expect(await generos.locator(".estadisticas-nota").textContent()).toBe(
      "Con los géneros de Steam de 5 de tus 11 juegos (los demás aún no tienen ficha). Un juego cuenta en cada uno de sus géneros.",
    );
    const appids = ["570", "730", "1245620", "292030", ONCEAVO].sort();
    expect((await llamadas(pagina, "generos_guardados")).map((a) => [...(a.appids as string[])].sort())).toEqual([appids]);
    expect((await llamadas(pagina, "generos_completar")).map((a) => [...(a.appids as string[])].sort())).toEqual([appids]);

    // The genre event replaces what the panel shows.
    await e2e.evento(pagina, "generos_guardados", { "570": ["Estrategia"] });
    await generos.locator(".estadisticas-fila").nth(1).waitFor({ state: "detached" });
    expect(await textos(pagina, '[data-panel="generos"] .estadisticas-fila-nombre')).toEqual(["Estrategia"]);

    // The top ten, ranked; the eleventh game is left out.
    const top = pagina.locator('[data-lista="top"] .estadisticas-juego');
    expect(await top.count()).toBe(10);
    expect(await textos(pagina, '[data-lista="top"] .estadisticas-rango')).toEqual(["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]);
    expect(await top.first().locator(".estadisticas-juego-nombre").textContent()).toBe("Dota 2");
    expect(await pagina.locator(`[data-lista="top"] [data-juego="steam:${ONCEAVO}"]`).count()).toBe(0);
    await pagina.locator('[data-panel="tiendas"]').scrollIntoViewIfNeeded();
    await pagina.screenshot({ path: captura("estadisticas") });
  });

});

// The week's panel on both back ends: against the native side the fixture machine holds the play
// time of "horas" and the same week as the preview ("informelento", whose first answer waits for
// the walk), a disk that takes no write ("informefalla"), or no play this week ("semanavacia").
describe("the week on my summary page", () => {
  it("shows the week once its answer comes and keeps a switch's new value", async () => {
    const pagina = await abrir("?horas&informelento");
    // Nothing of the week until its answer comes.
    expect(await pagina.locator('[data-panel="semana"]').count()).toBe(0);
    if (NATIVO) await e2e.lado(pagina).pedir("/soltar", {});
    else await pagina.evaluate(() => window.__soltarInformeEjemplo?.());
    const semana = pagina.locator('[data-panel="semana"]');
    await semana.waitFor();
    expect(await semana.locator('[data-celda="jugado"]').innerText()).toContain("9 partidas");
    expect(await semana.locator('[data-celda="jugado"] .semana-cifra').textContent()).toBe("17 h");
    expect(await semana.locator('[data-celda="fps"] .semana-cifra').textContent()).toBe("87");
    expect(await semana.locator('[data-celda="gpu"] .semana-cifra').textContent()).toBe("72 °C");
    expect(await semana.locator('[data-celda="cpu"] .semana-cifra').textContent()).toBe("—");
    expect(await textos(pagina, ".semana-juego-nombre")).toEqual(["Elden Ring", "Disco Elysium", "?"]);

    const semanal = semana.locator('[data-interruptor="semanal"] [role="switch"]');
    expect(await semanal.getAttribute("aria-checked")).toBe("true");
    await semanal.click();
    await expect.poll(() => semanal.getAttribute("aria-checked")).toBe("false");
    // The switch turns before the preview has taken the call: wait for the call, not the switch.
    await expect.poll(() => llamadas(pagina, "informe_cambiar")).toEqual([{ partida: true, semanal: false }]);
  });

  it("says why a change could not be written and shows what stays stored", async () => {
    const pagina = await abrir("?horas&informefalla");
    const partida = pagina.locator('[data-interruptor="partida"] [role="switch"]');
    await partida.click();
    await expect.poll(() => llamadas(pagina, "informe_cambiar")).toEqual([{ partida: false, semanal: true }]);
    await pagina.locator('[data-error="informe"]', { hasText: "No se pudo guardar «informe.json»" }).waitFor();
    expect(await partida.getAttribute("aria-checked")).toBe("true");
  });

  it("says when nothing was played this week", async () => {
    const pagina = await abrir("?horas&semanavacia");
    await pagina.locator('[data-semana="vacia"]', { hasText: "Esta semana aún no has jugado (o Kestrun no estaba abierto)." }).waitFor();
    expect(await pagina.locator(".semana-celda").count()).toBe(0);
  });
});

// The fixture machine (tests/app/canal_pruebas_test.cpp, scenario "horas") on 15 June 2025: Dota 2
// and Elden Ring played in May and June (this week's plays in informe.json), Counter-Strike 2's
// 15 h from before months were kept (last played in May), and March's only game no longer in the
// library.
describe.runIf(NATIVO)("my summary page against the native side's play time", () => {
  it("shows the record's totals, months, store and top games", async () => {
    const pagina = await abrir("?horas");
    const cifra = (clave: string) => pagina.locator(`[data-tarjeta="${clave}"] .estadisticas-cifra`).textContent();
    expect(await cifra("total")).toBe("42 h");
    expect(await pagina.locator('[data-tarjeta="total"] p').textContent()).toBe("3 juegos");
    expect(await cifra("mes")).toBe("8 h");
    expect(await pagina.locator('[data-tarjeta="mes"] p').textContent()).toBe("Junio de 2025");
    expect(await cifra("sesiones")).toBe("25");
    expect(await cifra("mas")).toBe("Dota 2");

    expect(await pagina.locator(".estadisticas-mes").first().getAttribute("data-mes")).toBe("2024-07");
    expect(await pagina.locator('[data-mes="2025-05"]').getAttribute("title")).toBe("Mayo de 2025: 34 h");
    await pagina.locator('[data-mes="2025-05"]').click();
    expect(await textos(pagina, '[data-lista="mes"] .estadisticas-juego-nombre')).toEqual(["Counter-Strike 2", "Dota 2", "Elden Ring"]);
    await pagina.locator('[data-mes="2025-03"]').click();
    await pagina.locator("[data-mes-vacio]").waitFor();

    expect(await textos(pagina, '[data-lista="top"] .estadisticas-juego-nombre')).toEqual(["Dota 2", "Counter-Strike 2", "Elden Ring"]);
    expect(await textos(pagina, '[data-panel="tiendas"] .estadisticas-fila-valor')).toEqual(["42 h · 100%"]);
    expect((await llamadas(pagina, "generos_guardados")).map((a) => [...(a.appids as string[])].sort())).toEqual([["1245620", "570", "730"]]);
    await pagina.locator('[data-generos="vacio"]').waitFor();
    await pagina.screenshot({ path: captura("estadisticas") });
  });

  it("shows this week's plays and keeps a switch the native side stored", async () => {
    const pagina = await abrir("?horas");
    const semana = pagina.locator('[data-panel="semana"]');
    await semana.waitFor();
    expect(await semana.locator('[data-celda="jugado"] .semana-cifra').textContent()).toBe("8 h");
    expect(await semana.locator('[data-celda="jugado"]').innerText()).toContain("2 partidas");
    expect(await semana.locator('[data-celda="fps"] .semana-cifra').textContent()).toBe("—");
    expect(await textos(pagina, ".semana-juego")).toEqual(["Dota 2 · 6 h", "Elden Ring · 2 h"]);

    const semanal = semana.locator('[data-interruptor="semanal"] [role="switch"]');
    expect(await semanal.getAttribute("aria-checked")).toBe("true");
    await semanal.click();
    await expect.poll(() => llamadas(pagina, "informe_cambiar")).toEqual([{ partida: true, semanal: false }]);
    await expect.poll(async () => ((await e2e.lado(pagina).invocar("informe_estado")) as { semanal: boolean }).semanal).toBe(false);
    expect(await semanal.getAttribute("aria-checked")).toBe("false");
  });
});

describe("the statistics page", () => {
  // What exists of the statistics: this PC's components and the week's measured figures, beside
  // a word on the community's figures that come later; the report switches stay in My summary.
  it("shows this PC and the week, not a placeholder", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?resumen", undefined, { width: 1280, height: 900 }, (p) =>
      NATIVO ? Promise.resolve() : p.clock.setFixedTime(AHORA),
    );
    await pagina.locator('[data-tour="estadisticas"] .entrada-menu-boton').click();
    const estadisticas = pagina.locator('[data-pagina="estadisticas"]');
    await estadisticas.locator('[data-aviso="comunidad"]').waitFor();
    expect(await pagina.locator(".pagina-sin-hacer").count()).toBe(0);
    const pc = estadisticas.locator('[data-panel="tu-pc"]');
    // The preview's fixture machine was never read; against the native side the page shows what it read.
    await pc.locator('dd, [data-componentes="sin-leer"]').first().waitFor();
    const hw = NATIVO ? ((await e2e.lado(pagina).invocar("hw_estado")) as { cpu_modelo?: string } | null) : null;
    if (hw?.cpu_modelo) expect(await pc.textContent()).toContain(hw.cpu_modelo);
    await estadisticas.locator('[data-panel="semana"]').waitFor();
    expect(await estadisticas.locator('[data-interruptor="partida"]').count()).toBe(0);
  });
});
