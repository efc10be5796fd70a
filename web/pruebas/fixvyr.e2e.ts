// The fixes page against the real native side, on the "fixvyr" machine (tests/app/canal_pruebas_test.cpp):
// the fixes board is a loopback fake (tests/apoyo/tablon_fixvyr.hpp) holding Elden Ring's faults
// and no board nickname yet. The walk searches the board, opens Elden Ring, posts a fault under a
// new nickname, votes, translates and deletes its fault after confirming, each body the board got
// checked; then the board goes off the network and a fault being written is kept. Needs
// KESTRUN_TEST_APP.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

async function paso(pagina: Page, que: string, cuerpo: unknown): Promise<unknown> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${que}`, cuerpo);
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${que}: ${JSON.stringify(r.cuerpo)}`);
  return valor;
}

/** The bodies the fake board got for one procedure, each with its keys in the order sent. */
async function cuerpos(pagina: Page, procedimiento: string): Promise<{ claves: string[]; cuerpo: Record<string, unknown> }[]> {
  const todos = (await paso(pagina, "tablon", {})) as Record<string, string[]>;
  return (todos[procedimiento] ?? []).map((t) => {
    const cuerpo = JSON.parse(t) as Record<string, unknown>;
    return { claves: Object.keys(cuerpo), cuerpo };
  });
}

async function ultimo(pagina: Page, procedimiento: string) {
  const lista = await cuerpos(pagina, procedimiento);
  if (lista.length === 0) throw new Error(`the board got no ${procedimiento}`);
  return lista[lista.length - 1];
}

describe("the fixes page", () => {
  it("searches, posts under a new nickname, votes, translates and deletes, and keeps a fault the board could not take", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?fixvyr", undefined, { width: 1400, height: 1000 });
    await pagina.locator('[data-tour="fix"] .entrada-menu-boton').click();

    // The player's installed games; Elden Ring carries the board's counts.
    const elden = pagina.locator('[data-fix-juego="eldenring"]');
    await elden.waitFor({ timeout: ESPERA_LARGA });
    await expect.poll(() => elden.locator("[data-fallos]").textContent(), { timeout: ESPERA_LARGA }).toContain("2");
    expect(await elden.locator("[data-arreglos]").textContent()).toContain("3");
    await pagina.getByRole("button", { name: "Poner apodo" }).waitFor();

    // Typing sends one search, after the last key; a game of the player's is not among the others.
    await pagina.locator("[data-buscar]").pressSequentially("hollow", { delay: 40 });
    const otros = pagina.locator("[data-otros-juegos]");
    await otros.locator('[data-fix-juego="hollowknight"]').waitFor({ timeout: ESPERA_LARGA });
    expect(await otros.locator('[data-fix-juego="eldenring"]').count()).toBe(0);
    const busquedas = await cuerpos(pagina, "fix_buscar");
    expect(busquedas.map((b) => b.cuerpo.p_texto)).toEqual(["hollow"]);
    expect(busquedas[0].claves).toEqual(["p_inst", "p_texto"]);
    await pagina.locator("[data-buscar]").fill("");

    await elden.click();
    const vista = pagina.locator('[data-vista-juego="eldenring"]');
    await vista.locator('[data-fallo="21"]').waitFor({ timeout: ESPERA_LARGA });
    expect((await ultimo(pagina, "fix_juego")).cuerpo.p_juego).toBe("eldenring");
    // Another player's markup is text: no element is made from it.
    const hostil = vista.locator('[data-arreglo="32"]');
    expect(await hostil.textContent()).toContain("<img src=x onerror=alert(1)>");
    expect(await hostil.textContent()).toContain("<i>Intruso</i>");
    expect(await vista.locator("[data-fallo] img, [data-fallo] b, [data-fallo] i").count()).toBe(0);
    // The most voted fix comes first, marked.
    expect(await vista.locator('[data-fallo="21"] [data-arreglo]').first().getAttribute("data-arreglo")).toBe("31");
    await vista.locator('[data-arreglo="31"]').getByText("El que más ha servido").waitFor();

    // No nickname yet: the nickname dialog comes first, then the fault dialog.
    await vista.locator("[data-nuevo-fallo]").click();
    await pagina.locator(".dialogo", { hasText: "Pon tu apodo" }).waitFor();
    await pagina.locator("[data-campo-apodo]").fill("  Ana!! ");
    await pagina.locator("[data-guardar-apodo]").click();
    const dialogoFallo = pagina.locator(".dialogo", { hasText: "Nuevo fallo en Elden Ring" });
    await dialogoFallo.waitFor();
    expect((await ultimo(pagina, "fix_apodo")).cuerpo).toMatchObject({ p_apodo: "Ana" });
    await pagina.locator("[data-titulo-fallo]").fill("Se congela en la pantalla de carga");
    await pagina.locator("[data-texto-fallo]").fill("Con DirectX 12, siempre en el mismo punto.");
    await pagina.locator("[data-guardar-fallo]").click();
    const nuevo = vista.locator('[data-fallo="41"]');
    await nuevo.waitFor({ timeout: ESPERA_LARGA });
    expect(await nuevo.textContent()).toContain("Ana");
    const publicado = await ultimo(pagina, "fix_fallo");
    expect(publicado.claves).toEqual(["p_inst", "p_juego", "p_nombre", "p_titulo", "p_texto", "p_idioma"]);
    expect(publicado.cuerpo).toMatchObject({ p_juego: "eldenring", p_nombre: "Elden Ring", p_titulo: "Se congela en la pantalla de carga", p_idioma: "es" });

    // A vote the board did not count: its count shown, not voted, and the notice.
    const voto = vista.locator('[data-arreglo="31"] [data-votar]');
    await voto.click();
    await expect.poll(() => voto.locator("[data-votos]").textContent()).toBe("7");
    await pagina.getByText("Tu voto no se ha contado: ya hay varios votos desde tu red.").waitFor();
    expect(await voto.getAttribute("class")).not.toContain("votado");
    const votado = await ultimo(pagina, "fix_votar_v2");
    expect(votado.claves).toEqual(["p_inst", "p_arreglo", "p_si"]);
    expect(votado.cuerpo).toMatchObject({ p_arreglo: 31, p_si: true });

    // The English fault in the page's language, and back.
    const ingles = vista.locator('[data-fallo="21"]');
    await ingles.locator("> .fix-pie [data-traducir]").click();
    await ingles.getByText("Se cierra al cargar una partida").waitFor();
    await ingles.getByText("Traducido con DeepL").waitFor();
    expect((await ultimo(pagina, "fix_traducir")).cuerpo).toMatchObject({ p_tipo: "fallo", p_id: 21, p_idioma: "es" });
    await pagina.screenshot({ path: captura("fixvyr-juego") });
    await ingles.locator("> .fix-pie [data-traducir]", { hasText: "Ver original" }).click();
    await ingles.getByText("Crashes when loading a save").waitFor();

    // Deleting one's own fault asks first.
    await nuevo.locator("[data-borrar]").click();
    await nuevo.locator("[data-borrar-si]").click();
    await nuevo.waitFor({ state: "detached", timeout: ESPERA_LARGA });
    const borrado = await ultimo(pagina, "fix_borrar");
    expect(borrado.claves).toEqual(["p_inst", "p_tipo", "p_id"]);
    expect(borrado.cuerpo).toMatchObject({ p_tipo: "fallo", p_id: 41 });

    // The board goes off the network while a fault is written: the sentence, and the text stays.
    await paso(pagina, "tablon_caer", { si: true });
    await vista.locator("[data-nuevo-fallo]").click();
    await pagina.locator("[data-titulo-fallo]").fill("Pantalla negra al salir");
    await pagina.locator("[data-guardar-fallo]").click();
    await pagina.locator(".aviso", { hasText: "Sin conexión con Fixvyr. Mira si hay internet" }).first().waitFor({ timeout: ESPERA_LARGA });
    expect(await pagina.locator("[data-titulo-fallo]").inputValue()).toBe("Pantalla negra al salir");
  });

  it("opens the board on a game from its card, which shows the board's counts", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?fixvyr", undefined, { width: 1400, height: 1000 });
    await pagina.locator(".biblioteca").waitFor({ timeout: ESPERA_LARGA });
    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    const boton = pagina.locator('[data-accion="fixvyr"]');
    await boton.waitFor({ timeout: ESPERA_LARGA });
    expect((await boton.textContent())?.replace(/\s+/g, " ")).toBe("Fallos conocidos de este juego en Fixvyr · 2 · 3");
    const ficha = await ultimo(pagina, "fix_resumen");
    expect(ficha.claves).toEqual(["p_juegos"]);
    expect(ficha.cuerpo.p_juegos).toEqual(["eldenring"]);
    await boton.click();
    await pagina.locator('[data-vista-juego="eldenring"] [data-fallo="21"]').waitFor({ timeout: ESPERA_LARGA });
    await pagina.locator('[data-vista-juego="eldenring"]').getByText("Elden Ring").waitFor();
    // Back from the game, the list of the player's games.
    await pagina.locator("[data-volver]").click();
    await pagina.locator('[data-fix-juego="eldenring"]').waitFor();
  });
});
