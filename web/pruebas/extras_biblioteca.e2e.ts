// What the library knows beside its list, against the real native side (scenario "extras" of
// tests/app/canal_pruebas_test.cpp): program icons for games without a cover, release dates and
// their order, the switch that hides Steam games borrowed from family or other accounts, the
// Game Pass marks, the question about a program played full screen, a save panel's automatic
// switch and its "not this game's" answer; the frame rates of a game's measured plays on its
// card, a monitor's panel type and the hardware-error warning in Tu PC, and the battery log
// copied from the HUD page. Runs in the "nativo" project only.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 300_000 });

const e2e = prepararArchivo();

/** A data-folder file of the native side as it is on disk (null when there is none). */
async function archivo<T>(pagina: Page, nombre: string): Promise<T | null> {
  const r = await e2e.lado(pagina).pedir("/prueba/archivo", { nombre });
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`archivo ${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T | null;
}

async function abrir(): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + "?extras", undefined, { width: 1400, height: 900 });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

/** The question waits on the library page: it is answered first, so it covers nothing else. */
async function descartarPregunta(pagina: Page) {
  const dialogo = pagina.locator(".dialogo", { has: pagina.locator(".pregunta-descubierto") });
  for (let i = 0; i < 2; i++) {
    await dialogo.waitFor({ timeout: ESPERA_LARGA });
    await dialogo.getByRole("button", { name: "No es un juego" }).click();
  }
  await dialogo.waitFor({ state: "detached" });
}

describe("the library's extra facts against the real native side", () => {
  it("shows the program icons of games without a cover and sorts by release date", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    const lado = e2e.lado(pagina);
    const fortnite = pagina.locator(".tarjeta-juego", { hasText: "Fortnite" });
    const nebula = pagina.locator(".tarjeta-juego", { hasText: "Nebula Drift" });
    const idFortnite = (await fortnite.getAttribute("data-juego"))!;
    const idNebula = (await nebula.getAttribute("data-juego"))!;
    const pedidos = [idFortnite, idNebula, "steam:730", "steam:1245620", "steam:570"];
    const iconos = (await lado.invocar("iconos_juegos", { ids: pedidos })) as Record<string, string>;
    // A Windows program's own icon (Fortnite, Counter-Strike 2), a native program's from its menu
    // entry (Nebula Drift), a Steam game's from Steam's shortcut (Elden Ring); Dota 2's program
    // has none and no shortcut names one.
    expect(Object.keys(iconos).sort()).toEqual([idFortnite, idNebula, "steam:1245620", "steam:730"].sort());
    expect(iconos[idFortnite]).toBe(iconos["steam:730"]);
    expect(iconos[idNebula]).toBe(iconos["steam:1245620"]);
    // The library shows them on the games that have no cover at all: the Steam games have theirs.
    for (const [tarjeta, id] of [
      [fortnite, idFortnite],
      [nebula, idNebula],
    ] as const) {
      const img = tarjeta.locator(".portada-icono img");
      await img.waitFor({ timeout: ESPERA_LARGA });
      expect(await img.getAttribute("src")).toBe(iconos[id]);
    }
    await pagina.screenshot({ path: captura("iconos") });

    await pagina.getByRole("combobox", { name: "Ordenar por" }).selectOption("salida");
    // Newest first; a game whose date is known nowhere goes last, by name (Celeste is found in
    // the games folder the library searches by itself).
    const nombres = () => pagina.locator(".tarjeta-juego-nombre").allTextContents();
    await expect.poll(nombres).toEqual(["Elden Ring", "Dota 2", "Counter-Strike 2", "Celeste", "Fortnite", "Nebula Drift"]);
    const elden = pagina.locator('[data-juego="steam:1245620"] .tarjeta-juego-salida');
    expect(await elden.textContent()).toContain("2022");
    expect(await elden.getAttribute("title")).toBe("Fecha de salida: 25 de febrero de 2022");
    expect(await fortnite.locator(".tarjeta-juego-salida").count()).toBe(0);
    await pagina.screenshot({ path: captura("fechas") });
  });

  it("hides the Steam games of family or other accounts with its switch, and back", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    await pagina.getByRole("combobox", { name: "Tienda" }).selectOption("steam");
    const witcher = pagina.locator('[data-juego="steam:292030"]');
    await witcher.waitFor({ timeout: ESPERA_LARGA });
    const boton = pagina.getByRole("button", { name: "Ocultar 1 de familia u otras cuentas" });
    await boton.click();
    await witcher.waitFor({ state: "detached" });
    // Portal 2 is the account's own, though never installed nor played.
    await pagina.locator('[data-juego="steam:620"]').waitFor();
    await pagina.screenshot({ path: captura("familia") });
    await pagina.getByRole("button", { name: "Ver 1 de familia u otras cuentas" }).click();
    await witcher.waitFor();
  });

  it("marks the Xbox games that come through Game Pass", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    await pagina.getByRole("combobox", { name: "Tienda" }).selectOption("xbox");
    const halo = pagina.locator('[data-juego="xbox:9PHALOINF"]');
    await halo.waitFor({ timeout: ESPERA_LARGA });
    expect(await halo.locator(".marca-game-pass").textContent()).toBe("Game Pass");
    expect(await pagina.locator('[data-juego="xbox:9PFORZA5"] .marca-game-pass').count()).toBe(0);
    expect(await e2e.lado(pagina).invocar("xbox_game_pass")).toEqual(["xbox:9PHALOINF"]);
    await pagina.screenshot({ path: captura("game-pass") });
  });

  it("asks whether a program played full screen is a game, adds it by the name given and remembers a no", async () => {
    const pagina = await abrir();
    const dialogo = pagina.locator(".dialogo", { has: pagina.locator(".pregunta-descubierto") });
    await dialogo.locator('.pregunta-descubierto[data-exe$="Celeste.exe"]').waitFor({ timeout: ESPERA_LARGA });
    await pagina.screenshot({ path: captura("descubierto") });
    await dialogo.getByRole("textbox", { name: "Nombre" }).fill("  Celeste Classic ");
    await dialogo.getByRole("button", { name: "Añadir a la biblioteca" }).click();
    const grabador = dialogo.locator('.pregunta-descubierto[data-exe$="grabador.exe"]');
    await grabador.waitFor();
    await dialogo.getByRole("button", { name: "No es un juego" }).click();
    await dialogo.waitFor({ state: "detached" });

    await pagina.locator(".tarjeta-juego", { hasText: "Celeste Classic" }).waitFor({ timeout: ESPERA_LARGA });
    const guardado = await archivo<{ pendientes: unknown[]; descartados: string[] }>(pagina, "descubiertos.json");
    expect(guardado?.pendientes).toEqual([]);
    expect(guardado?.descartados).toHaveLength(1);
    expect(guardado?.descartados[0]).toMatch(/grabador\.exe$/);
    expect(await pagina.locator(".tarjeta-juego", { hasText: "Grabador" }).count()).toBe(0);
  });

  it("switches a game's automatic copies off and says a learned folder is not the game's", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    await pagina.locator('[data-tour="savevyr"] .entrada-menu-boton').click();
    await pagina.locator('.savevyr-fila[data-juego="steam:570"]').click();
    const panel = pagina.locator('.partidas-juego[data-juego="steam:570"]');
    const auto = panel.locator('[data-campo="auto"]').getByRole("switch");
    await expect.poll(() => auto.getAttribute("aria-checked"), { timeout: ESPERA_LARGA }).toBe("true");
    await auto.click();
    await expect
      .poll(async () => (await archivo<{ sin_auto?: string[] }>(pagina, "savevyr.json"))?.sin_auto, { timeout: ESPERA_LARGA })
      .toEqual(["steam:570"]);
    await expect.poll(() => auto.getAttribute("aria-checked")).toBe("false");
    expect(await e2e.lado(pagina).invocar("savevyr_auto", { id: "steam:570" })).toBe(false);

    const aprendida = panel.locator("[data-ubicacion]", { hasText: "Dota 2 Extra" });
    await aprendida.waitFor({ timeout: ESPERA_LARGA });
    await pagina.screenshot({ path: captura("partidas-extras") });
    const ruta = await aprendida.getAttribute("data-ubicacion");
    await aprendida.getByRole("button", { name: "No es de este juego" }).click();
    await aprendida.waitFor({ state: "detached", timeout: ESPERA_LARGA });
    const aprendido = await archivo<{ juegos: Record<string, { no_son?: string[] }> }>(pagina, "aprendido.json");
    expect(aprendido?.juegos["steam:570"].no_son).toEqual([ruta!.toLowerCase()]);
    expect(await pagina.locator(".aviso").allTextContents()).toEqual([]);
  });

  it("lists a game's measured plays on its card, newest first", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    const tarjeta = pagina.locator('[data-juego="steam:570"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    const seccion = pagina.locator('[data-seccion="rendimiento"]');
    await seccion.waitFor({ timeout: ESPERA_LARGA });
    const filas = await seccion.locator("li").allTextContents();
    expect(filas).toHaveLength(2);
    expect(filas[0]).toContain("144 FPS medios");
    expect(filas[0]).toContain("1 % bajo 89");
    expect(filas[0]).toContain("1 h 2 min");
    expect(filas[1]).toContain("121 FPS medios");
    await seccion.scrollIntoViewIfNeeded();
    await pagina.screenshot({ path: captura("ficha-fps") });
  });
});

describe("Tu PC and the HUD page against the real native side", () => {
  it("gives a monitor its panel type and warns of recent hardware errors", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    await pagina.locator('[data-seccion="pc"]').click();
    await pagina.locator("[data-fps-whea]").waitFor({ timeout: ESPERA_LARGA });
    const panel = pagina.getByRole("combobox", { name: "Tipo de panel de LG 27GP850" });
    expect(await panel.inputValue()).toBe("");
    await panel.selectOption("OLED");
    await expect.poll(() => archivo(pagina, "paneles.json"), { timeout: ESPERA_LARGA }).toEqual({ GSM5B7F: "OLED" });
    const hw = (await e2e.lado(pagina).invocar("hw_estado")) as { monitores: { panel: string }[]; pantalla_panel: string };
    expect(hw.monitores[0].panel).toBe("OLED");
    // The page shows the choice once its own answer arrives, which may come after the walk's.
    await expect.poll(() => panel.inputValue(), { timeout: ESPERA_LARGA }).toBe("OLED");
    await pagina.screenshot({ path: captura("tu-pc-panel") });
    // None again: the choice is gone from the file.
    await panel.selectOption("");
    await expect.poll(() => archivo(pagina, "paneles.json"), { timeout: ESPERA_LARGA }).toEqual({});
  });

  it("copies the battery readers' log from the HUD page", async () => {
    const pagina = await abrir();
    await descartarPregunta(pagina);
    await pagina.locator('.barra-lateral [data-tour="hud"] button').click();
    await pagina.locator(".pagina-hud").waitFor();
    // The devices' panel opens with the batteries' line.
    const baterias = pagina.locator('[data-seccion="bateria"] [role="switch"]');
    if ((await baterias.getAttribute("aria-checked")) !== "true") await baterias.click();
    await pagina.locator('[data-accion="copiar-registro-pie"]').click();
    // The log goes to the clipboard whole and into the problem report's form, under its heading.
    const formulario = pagina.locator("textarea.campo-area");
    await formulario.waitFor();
    await expect
      .poll(() => formulario.inputValue())
      .toBe("Registro de las baterías del HUD:\n== VornelleKestrun-razer.txt\n2026-12-01 10:00:00 BlackShark V2 Pro: sin respuesta\n");
    const texto = (await e2e.lado(pagina).invocar("bateria_registro")) as string;
    expect(texto).toBe("== VornelleKestrun-razer.txt\n2026-12-01 10:00:00 BlackShark V2 Pro: sin respuesta\n");
  });
});
