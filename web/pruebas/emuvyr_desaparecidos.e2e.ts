// A game whose file went, on the emulator page against the real native side, on the "emuvyr"
// machine (tests/app/canal_pruebas_test.cpp) in a window as narrow as the main window gets: the
// file taken out of the console folder, the game's card says it is missing with its two actions
// inside it; the file found through the dialog brings the game back; the copy deleted, the game is
// taken off the list after a yes. Needs KESTRUN_TEST_APP.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

async function apartar(pagina: Page, borrar = false): Promise<string> {
  const r = await e2e.lado(pagina).pedir("/prueba/apartar_mario", { borrar });
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`apartar_mario: ${JSON.stringify(r.cuerpo)}`);
  return valor as string;
}

async function enviados(pagina: Page): Promise<string[]> {
  return pagina.evaluate(() => (window.__llamadasEjemplo ?? []).map((l) => l.cmd).filter((c) => c.startsWith("emuvyr_")));
}

async function caja(l: Locator) {
  const b = await l.boundingBox();
  if (!b) throw new Error("not laid out");
  return b;
}

describe("a game whose file went", () => {
  it("is shown as missing, found again through the dialog, and taken off the list", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?emuvyr", undefined, { width: 1130, height: 800 });
    await pagina.locator('[data-tour="emu"] .entrada-menu-boton').click();
    await pagina.locator(".dialogo", { hasText: "Emuvyr está en pruebas" }).getByRole("button", { name: "Entendido" }).click();
    const mario = pagina.locator(".emu-juego[data-juego]", { hasText: "Mario" });
    await mario.waitFor({ timeout: ESPERA_LARGA });
    const id = (await mario.getAttribute("data-juego"))!;
    const buscar = pagina.getByRole("button", { name: "Buscar emuladores otra vez" });

    await apartar(pagina);
    await buscar.click();
    const falta = pagina.locator(`[data-desaparecido="${id}"]`);
    await falta.waitFor({ timeout: ESPERA_LARGA });
    await mario.waitFor({ state: "detached" });
    await falta.getByText("Archivo no encontrado").waitFor();
    expect(await falta.getByRole("button", { name: "Jugar" }).count()).toBe(0);
    // Both actions inside the card and apart, at the narrowest width.
    const tarjeta = await caja(falta);
    const quitar = await caja(falta.locator('[data-accion="quitar"]'));
    const localizar = await caja(falta.locator('[data-accion="localizar"]'));
    for (const b of [quitar, localizar]) {
      expect(b.x >= tarjeta.x && b.x + b.width <= tarjeta.x + tarjeta.width + 0.5).toBe(true);
      expect(b.y >= tarjeta.y && b.y + b.height <= tarjeta.y + tarjeta.height + 0.5).toBe(true);
    }
    expect(quitar.y + quitar.height <= localizar.y || localizar.y + localizar.height <= quitar.y).toBe(true);
    await falta.scrollIntoViewIfNeeded();
    await pagina.screenshot({ path: captura("emuvyr-desaparecido") });

    // Found through the dialog: the same id back, with its Play.
    await e2e.elegira(pagina, "Respaldo/Mario.nes");
    await falta.locator('[data-accion="localizar"]').click();
    await falta.waitFor({ state: "detached", timeout: ESPERA_LARGA });
    await pagina.locator(`.emu-juego[data-juego="${id}"]`).getByRole("button", { name: "Jugar" }).waitFor({ timeout: ESPERA_LARGA });

    // Gone for good: taken off the list after a yes that says nothing is deleted.
    await apartar(pagina, true);
    await buscar.click();
    await falta.waitFor({ timeout: ESPERA_LARGA });
    await falta.locator('[data-accion="quitar"]').click();
    const pregunta = pagina.locator(".dialogo", { hasText: "de la lista?" });
    await pregunta.getByText("no se borran, ni ningún archivo tuyo").waitFor();
    await pagina.screenshot({ path: captura("emuvyr-desaparecido-quitar") });
    await pregunta.locator('[data-accion="quitar-si"]').click();
    await falta.waitFor({ state: "detached", timeout: ESPERA_LARGA });
    await expect.poll(() => pagina.locator('[data-tarjeta="juegos"] h3').textContent()).toBe("Tus juegos (1)");

    const comandos = new Set(await enviados(pagina));
    for (const c of ["emuvyr_estado", "emuvyr_localizar_juego", "emuvyr_quitar_juego"]) expect(comandos).toContain(c);
  });
});
