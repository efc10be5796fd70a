// The Lootvyr page against the real native side, on the "lootvyr" machine
// (tests/app/canal_pruebas_test.cpp): the backend's public row of free games is a loopback fake
// with four games of three stores, fetched once before the page connects, and the Epic game's card
// carries requirements this PC exceeds. The walk sees the sidebar count four unseen games, opens
// the page from the sidebar, filters by store, opens the Epic game with its verdict and frame-rate
// estimate, marks it obtained, hides a game and shows the hidden ones again, and sees the count
// gone after the visit, each change also read back from the native side.
// Runs in the "nativo" project only (the preview has no feed behind it).
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 180_000 });

// The fakes answer at once: this bounds only a walk that hangs on a loaded machine.
const ESPERA = 30_000;

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

interface FilaNativa {
  carpeta: string;
  nombre: string;
  obtenido: boolean;
  oculto: boolean;
}

const nombres = (pagina: Page) => pagina.locator(".loot-tarjeta .loot-nombre").allTextContents();
const tarjeta = (pagina: Page, nombre: string) => pagina.locator(".loot-tarjeta").filter({ hasText: nombre });
const insignia = (pagina: Page) => pagina.locator('.barra-lateral [data-tour="loot"] .insignia-loot');

describe("the Lootvyr page", () => {
  itNativo("lists the feed, filters by store, shows how a game runs here, keeps the marks and clears the count", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?lootvyr", undefined, { width: 1400, height: 1000 });
    const lado = e2e.lado(pagina);
    const fila = async (nombre: string) =>
      ((await lado.invocar("lootvyr_lista")) as FilaNativa[]).find((f) => f.nombre === nombre);

    await pagina.locator(".barra-lateral").waitFor();
    await expect.poll(() => insignia(pagina).textContent(), { timeout: ESPERA }).toBe("4");
    expect(await insignia(pagina).getAttribute("title")).toBe("Juegos gratis nuevos sin ver: 4");

    await pagina.locator('.barra-lateral [data-tour="loot"] button').first().click();
    await pagina.locator(".pagina-loot").waitFor();
    await expect.poll(async () => (await nombres(pagina)).sort(), { timeout: ESPERA }).toEqual(
      ["Bosque Hondo", "Cielo Abierto", "Faro Lejano", "Torre Gris"],
    );
    // The chips: all four, then each store by its first game, with its count.
    const chips = pagina.locator(".loot-barra .loot-chip");
    expect((await chips.allTextContents()).map((t) => t.replace(/\s+/g, " ").trim()).sort()).toEqual(
      ["Epic Games 1", "GOG 2", "Todas 4", "itch.io 1"],
    );
    // The page's clock is the machine's: the GOG game ending within a day is in the warning colour.
    expect(await tarjeta(pagina, "Torre Gris").locator(".loot-fin").evaluate((e) => getComputedStyle(e).color)).toBe("rgb(255, 77, 94)");
    expect(await tarjeta(pagina, "Bosque Hondo").locator(".loot-fin").evaluate((e) => getComputedStyle(e).color)).toBe("rgb(46, 230, 160)");
    expect(await tarjeta(pagina, "Faro Lejano").locator(".loot-fin").textContent()).toBe("Sin fecha de fin");
    // Only the Epic game's card knows its requirements: the dot says this PC exceeds them.
    expect(await pagina.locator(".loot-tarjeta .loot-nivel").allTextContents()).toEqual([" Van sobrados"]);

    await pagina.locator('.loot-chip[data-tienda="gog"]').click();
    await expect.poll(async () => (await nombres(pagina)).sort()).toEqual(["Faro Lejano", "Torre Gris"]);
    await pagina.locator(".loot-chip").filter({ hasText: "Todas" }).click();
    await expect.poll(async () => (await nombres(pagina)).length).toBe(4);

    // The Epic game's panel: genres, description, the requirements side by side with the verdict,
    // and the frame rate to expect, worked out from the requirements.
    await tarjeta(pagina, "Cielo Abierto").locator(".loot-portada").click();
    const panel = pagina.getByRole("dialog", { name: "Cielo Abierto" });
    await panel.waitFor();
    const requisitos = panel.locator('.ficha-requisitos[data-nivel="recomendado"]');
    await requisitos.waitFor({ timeout: ESPERA });
    expect(await requisitos.locator("thead th").allTextContents()).toEqual(["Mínimos", "Recomendados"]);
    expect(await requisitos.locator("tbody tr").first().textContent()).toContain("Intel Core i5-4460");
    const estimacion = panel.locator('.ficha-estimacion[data-fuente="requisitos"]');
    await estimacion.waitFor({ timeout: ESPERA });
    expect(await estimacion.locator(".ficha-estimacion-cifra").textContent()).toMatch(/^\d+ FPS \(\d+–\d+\) en (Bajo|Medio|Alto|Ultra)$/);
    expect(await estimacion.textContent()).toContain("Según los requisitos del juego");
    expect(await panel.locator(".loot-genero").allTextContents()).toEqual(["Aventura", "Acción"]);
    await panel.getByText("Un mundo abierto sobre las nubes.").waitFor();
    await panel.getByText("Lista de juegos gratis de GamerPower.", { exact: false }).waitFor();
    await pagina.screenshot({ path: captura("lootvyr-detalle"), fullPage: true });

    // Marked obtained by hand: the panel says so at once and the mark is kept by the native side.
    await panel.getByRole("button", { name: "Ya lo tengo" }).click();
    await panel.getByRole("button", { name: "Quitar «Obtenido»" }).waitFor();
    await panel.getByText("Marcado a mano (se guarda en este PC)").waitFor();
    await expect.poll(async () => (await fila("Cielo Abierto"))?.obtenido, { timeout: ESPERA }).toBe(true);
    await panel.getByRole("button", { name: "Cerrar" }).click();
    await panel.waitFor({ state: "detached" });
    await tarjeta(pagina, "Cielo Abierto").locator(".loot-cinta").filter({ hasText: "Obtenido" }).waitFor();

    // Hidden from its card: it leaves the grid; "Ver ocultos (1)" brings it back, greyed.
    await tarjeta(pagina, "Torre Gris").getByRole("button", { name: "Ocultar este juego" }).click();
    await expect.poll(async () => (await nombres(pagina)).includes("Torre Gris")).toBe(false);
    await expect.poll(async () => (await fila("Torre Gris"))?.oculto, { timeout: ESPERA }).toBe(true);
    const verOcultos = pagina.locator(".loot-interruptor").filter({ hasText: "Ver ocultos (1)" });
    await verOcultos.getByRole("switch").click();
    await tarjeta(pagina, "Torre Gris").and(pagina.locator(".oculto")).waitFor();
    expect((await nombres(pagina)).length).toBe(4);
    await tarjeta(pagina, "Torre Gris").getByRole("button", { name: "Volver a enseñar este juego" }).click();
    await expect.poll(async () => (await fila("Torre Gris"))?.oculto, { timeout: ESPERA }).toBe(false);
    await pagina.screenshot({ path: captura("lootvyr-rejilla"), fullPage: true });

    // The visit saw every game: back in the library the sidebar counts none.
    await pagina.locator('.barra-lateral [data-tour="biblioteca"] button').first().click();
    await expect.poll(() => lado.invocar("lootvyr_nuevos"), { timeout: ESPERA }).toBe(0);
    await expect.poll(() => insignia(pagina).count(), { timeout: ESPERA }).toBe(0);
  });
});
