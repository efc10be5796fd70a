// The store page against the real native side, on the "tienda" machine
// (tests/app/canal_pruebas_test.cpp): the four stores are loopback fakes, a GOG search without
// text answers late, a Steam answer moves the page to reais, and the wishlist holds 299 wishes. The walk types
// a search fast and sees one search and the late older answer dropped, sees the reais caps replace
// the euro ones and the chosen cap reset, loads page 2 without repeats, opens a game's side panel
// with its price rows, adds the 300th wish and sees the 301st refused and rolled back.
// Runs in the "nativo" project only (the preview has no stores to ask).
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 180_000 });

// The fakes answer at once (the one slow answer takes 2.5 s): a minute is plenty on a loaded machine.
const ESPERA = 15_000;

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

async function irATienda(pagina: Page) {
  await pagina.locator(".barra-lateral").waitFor();
  await pagina.locator('.barra-lateral [data-tour="shop"] button').first().click();
  await pagina.locator(".pagina-shop").waitFor();
}
const busquedas = (pagina: Page) =>
  pagina.evaluate(() =>
    (window.__llamadasEjemplo ?? []).filter((l: { cmd: string }) => l.cmd === "shopvyr_buscar").map((l: { args: unknown }) => l.args),
  ) as Promise<{ tienda: string; pagina: number; filtros: { texto: string; precio: string } }[]>;
const nombres = (pagina: Page) => pagina.locator(".shop-nombre").allTextContents();
// The currency formatter puts a no-break space before the symbol.
const opciones = async (pagina: Page) => (await pagina.locator(".shop-precio-sel option").allTextContents()).map((t) => t.replace(/\s/g, " "));

describe("the store page", () => {
  itNativo("pages without repeats, follows the answer's currency, searches once after typing and drops a late answer", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tienda", undefined, { width: 1400, height: 1000 });
    await irATienda(pagina);
    await expect.poll(() => nombres(pagina), { timeout: ESPERA }).toContain("Alan Wake 2");
    // All four stores merged: Portal 2 from Steam and GOG is one card with both chips.
    const portal = pagina.locator('.shop-tarjeta[data-nombre="Portal 2"]');
    expect(await portal.locator(".shop-chip").allTextContents()).toEqual(["Steam", "GOG"]);
    const primera = await nombres(pagina);
    expect(new Set(primera).size).toBe(primera.length);
    await pagina.screenshot({ path: captura("shopvyr-todas"), fullPage: true });

    // Page 2 answers the same games again: nothing is appended twice.
    await pagina.locator(".shop-ver-mas").click();
    await expect.poll(async () => (await busquedas(pagina)).some((b) => b.pagina === 1), { timeout: ESPERA }).toBe(true);
    await expect.poll(() => pagina.locator(".shop-ver-mas[disabled]").count(), { timeout: ESPERA }).toBe(0);
    expect(await nombres(pagina)).toEqual(primera);

    // A cap in euros, then an answer in reais: their caps replace the euro ones and the cap goes back to all.
    const precio = pagina.locator(".shop-precio-sel");
    expect(await opciones(pagina)).toEqual(["Precio: todos", "Gratis", "Hasta 5 €", "Hasta 10 €", "Hasta 20 €", "Hasta 40 €"]);
    await precio.selectOption("20");
    await expect.poll(async () => (await busquedas(pagina)).some((b) => b.filtros.precio === "20")).toBe(true);
    const caja = pagina.locator(".shop-buscar");
    await caja.pressSequentially("hades", { delay: 40 });
    await expect
      .poll(() => opciones(pagina), { timeout: ESPERA })
      .toEqual(["Precio: todos", "Gratis", "Hasta 25 BRL", "Hasta 50 BRL", "Hasta 100 BRL", "Hasta 200 BRL"]);
    expect(await precio.inputValue()).toBe("");
    // Five keys within the pause: one search, with the whole text; the cap set back to all loads again.
    const conH = (await busquedas(pagina)).filter((b) => b.filtros.texto.startsWith("h"));
    expect(conH.map((b) => `${b.filtros.texto}/${b.filtros.precio}`)).toEqual(["hades/20", "hades/"]);

    // GOG alone: its search for "ha" is slow; "hades" typed after it answers first, and the older
    // answer arriving later is ignored.
    const hechas = (await busquedas(pagina)).length;
    await pagina.locator(".shop-limpiar").click();
    await expect.poll(async () => (await busquedas(pagina)).length, { timeout: ESPERA }).toBe(hechas + 1);
    let respuestasGog = 0;
    pagina.on("requestfinished", (r) => {
      const cuerpo = r.postData() ?? "";
      if (r.url().endsWith("/invocar") && cuerpo.includes('"shopvyr_buscar"') && cuerpo.includes('"tienda":"gog"')) respuestasGog++;
    });
    await pagina.locator('[data-pestana="gog"]').click();
    await expect.poll(() => nombres(pagina), { timeout: ESPERA }).toEqual(["Portal 2", "Stardew Valley"]);
    await caja.pressSequentially("ha", { delay: 40 });
    await expect.poll(async () => (await busquedas(pagina)).some((b) => b.tienda === "gog" && b.filtros.texto === "ha")).toBe(true);
    await caja.pressSequentially("des", { delay: 40 });
    await expect.poll(() => nombres(pagina), { timeout: ESPERA }).toEqual(["Hades"]);
    expect((await busquedas(pagina)).filter((b) => b.tienda === "gog").map((b) => b.filtros.texto)).toEqual(["", "ha", "hades"]);
    await expect.poll(() => respuestasGog, { timeout: ESPERA }).toBe(3);
    expect(await nombres(pagina)).toEqual(["Hades"]);
    await pagina.screenshot({ path: captura("shopvyr-gog"), fullPage: true });
  });

  itNativo("shows a game's price rows, adds the 300th wish and rolls the refused 301st back", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tienda", undefined, { width: 1400, height: 1000 });
    await irATienda(pagina);
    const portal = pagina.locator('.shop-tarjeta[data-nombre="Portal 2"]');
    await portal.waitFor({ timeout: ESPERA });
    await portal.click();
    const panel = pagina.locator('.shop-panel[data-nombre="Portal 2"]');
    await panel.waitFor();
    expect(await panel.locator(".shop-fila").evaluateAll((f) => f.map((e) => e.getAttribute("data-tienda")))).toEqual(["steam", "gog"]);
    expect(await panel.locator('.shop-fila[data-tienda="steam"] .shop-final').textContent()).toBe("9.99 €");
    // How it fares on this PC stands in the requirements, under the header art, not over it.
    const chip = panel.locator(".shop-requisitos .nivel-requisitos");
    await chip.waitFor({ timeout: ESPERA });
    const cajaChip = await chip.boundingBox();
    const cajaCabecera = await panel.locator(".shop-cabecera").boundingBox();
    const cajaRequisitos = await panel.locator(".shop-requisitos").boundingBox();
    expect(cajaChip && cajaCabecera && cajaChip.y >= cajaCabecera.y + cajaCabecera.height).toBe(true);
    expect(cajaChip && cajaRequisitos && cajaChip.y >= cajaRequisitos.y && cajaChip.x >= cajaRequisitos.x).toBe(true);
    await panel.getByRole("button", { name: "Añadir a deseados" }).click();
    await panel.getByRole("button", { name: "♥ En tus deseados" }).waitFor({ timeout: ESPERA });
    await pagina.getByText("Añadido a tus deseados: Portal 2").waitFor({ timeout: ESPERA });
    await pagina.screenshot({ path: captura("shopvyr-panel"), fullPage: true });
    await panel.locator(".shop-cerrar").click();

    const hades = pagina.locator('.shop-tarjeta[data-nombre="Hades"]');
    await hades.click();
    const otro = pagina.locator('.shop-panel[data-nombre="Hades"]');
    await otro.getByRole("button", { name: "Añadir a deseados" }).click();
    await pagina.getByText("Tu lista de deseados está llena (300)").waitFor({ timeout: ESPERA });
    await otro.getByRole("button", { name: "♡ Añadir a deseados" }).waitFor();
    await otro.locator(".shop-cerrar").click();

    // The wishlist tab: the 300 wishes with the one just added first, and no Steam account here.
    await pagina.locator('[data-pestana="deseados"]').click();
    await expect.poll(() => pagina.locator(".shop-tarjeta").count(), { timeout: ESPERA }).toBe(300);
    expect((await nombres(pagina))[0]).toBe("Portal 2");
    expect(await pagina.locator(".shop-linea-steam").textContent()).toBe("No hay una cuenta de Steam en este PC: solo sale tu lista de Vornelle.");
  });
});
