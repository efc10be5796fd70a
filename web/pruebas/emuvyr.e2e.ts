// The emulator page against the real native side, on the "emupagina" machine
// (tests/app/canal_pruebas_test.cpp): a console folder not yet chosen, portable PCSX2 and Dolphin
// with their settings files, a RetroArch with three cores and Debian's RetroArch and mGBA. The walk
// adds the folder through the dialog, chooses an emulator and a core, sets the controller up and
// undoes it (the INI files checked after each step), and sees the region names on the library's
// cards; it records the commands the page sent. Needs KESTRUN_TEST_APP.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

interface Archivos {
  pcsx2: string | null;
  pcsx2_copia: boolean;
  dolphin: string | null;
  dolphin_copia: boolean;
  ajustes: { carpetas?: string[]; elegidos?: Record<string, string>; nucleos?: Record<string, string> };
}

async function archivos(pagina: Page): Promise<Archivos> {
  const r = await e2e.lado(pagina).pedir("/prueba/archivos_emuvyr", {});
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`archivos_emuvyr: ${JSON.stringify(r.cuerpo)}`);
  return valor as Archivos;
}

const PCSX2_ANTES = "[UI]\r\nTheme = dark\r\n\r\n[Pad1]\r\nCross = Keyboard/X\r\n";

async function enviados(pagina: Page): Promise<string[]> {
  return pagina.evaluate(() => (window.__llamadasEjemplo ?? []).map((l) => l.cmd).filter((c) => c.startsWith("emuvyr_")));
}

describe("the emulator page", () => {
  it("adds a folder, chooses emulators and cores, sets the controller up and undoes it", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?emupagina", undefined, { width: 1400, height: 1000 });
    await pagina.locator('[data-tour="emu"] .entrada-menu-boton').click();

    // The testing notice opens with the page.
    const aviso = pagina.locator(".dialogo", { hasText: "Emuvyr está en pruebas" });
    await aviso.waitFor();
    await aviso.getByRole("button", { name: "Entendido" }).click();
    await aviso.waitFor({ state: "detached" });
    await pagina.locator('[data-tarjeta="bienvenida"]').waitFor();
    // Installed emulators have no download button; Ryujinx and RPCS3 never have one.
    const descargas = await pagina.locator('[data-tarjeta="instalados"] [data-descarga]').evaluateAll((l) => l.map((b) => b.getAttribute("data-descarga")));
    for (const id of ["retroarch", "pcsx2", "dolphin", "mgba", "ryujinx", "rpcs3"]) expect(descargas).not.toContain(id);
    expect(descargas.length).toBeGreaterThan(0);

    // A cancelled dialog changes nothing; the chosen folder brings the games in.
    await e2e.elegira(pagina, null);
    await pagina.getByRole("button", { name: "Añadir carpeta de juegos" }).click();
    await expect.poll(async () => (await enviados(pagina)).filter((c) => c === "emuvyr_estado").length).toBe(1);
    const carpeta = await e2e.elegira(pagina, "Juegos");
    await pagina.getByRole("button", { name: "Añadir carpeta de juegos" }).click();
    await pagina.locator(`[data-tarjeta="carpetas"] [data-carpeta="${carpeta}"]`).waitFor();
    expect((await archivos(pagina)).ajustes.carpetas).toEqual([carpeta]);
    await pagina.locator('[data-tarjeta="bienvenida"]').waitFor({ state: "detached" });
    await expect.poll(() => pagina.locator(".emu-juego").count(), { timeout: ESPERA_LARGA }).toBe(4);
    for (const c of ["nes", "gba", "gb", "snes"]) await pagina.locator(`[data-tarjeta="consolas"] [data-consola="${c}"]`).waitFor();
    const tetris = pagina.locator(".emu-juego", { hasText: "Tetris" });
    await expect.poll(() => tetris.locator(".region-juego").textContent(), { timeout: ESPERA_LARGA }).toBe(" · Europa");

    // An emulator for the GBA games and a core for the Super Nintendo games.
    const gba = pagina.locator('[data-tarjeta="consolas"] [data-consola="gba"] select[data-elegir="emulador"]');
    const posibles = await gba.locator("option").evaluateAll((o) => o.map((x) => (x as HTMLOptionElement).value));
    const antes = await gba.inputValue();
    const elegido = posibles.find((v) => v !== "" && v !== antes)!;
    expect(posibles).toEqual(expect.arrayContaining(["mgba", "retroarch"]));
    await gba.selectOption(elegido);
    await expect.poll(async () => (await archivos(pagina)).ajustes.elegidos?.gba).toBe(elegido);
    const nucleo = pagina.locator('[data-tarjeta="consolas"] [data-consola="snes"] select[data-elegir="nucleo"]');
    await nucleo.selectOption("bsnes");
    await expect.poll(async () => (await archivos(pagina)).ajustes.nucleos?.snes).toBe("bsnes");
    await expect.poll(() => nucleo.inputValue()).toBe("bsnes");

    // The controller card: set up, then undone, the files checked after each step.
    const mando = pagina.locator('[data-tarjeta="mando"]');
    await mando.locator('[data-mando="pcsx2"][data-situacion="puede"]').waitFor();
    await mando.locator('[data-mando="dolphin"][data-situacion="puede"]').waitFor();
    await pagina.screenshot({ path: captura("emuvyr-vornelle"), fullPage: true });
    await mando.getByRole("button", { name: "Configurar el mando en todos" }).click();
    await mando.locator('[data-mando="pcsx2"][data-situacion="hecho"]').waitFor();
    await pagina.getByText("Mando configurado en tus emuladores").first().waitFor();
    await mando.scrollIntoViewIfNeeded();
    await pagina.screenshot({ path: captura("emuvyr-mando") });
    const hecho = await archivos(pagina);
    expect(hecho.pcsx2_copia && hecho.dolphin_copia).toBe(true);
    expect(hecho.pcsx2).toContain("[Pad1]\r\nType = DualShock2\r\nCross = Keyboard/X\r\nUp = SDL-0/DPadUp\r\n");
    expect(hecho.pcsx2!.endsWith("\r\n\r\n[InputSources]\r\nSDL = true\r\n")).toBe(true);
    expect(hecho.dolphin!.startsWith("[GCPad1]\nDevice = XInput/0/Gamepad\n")).toBe(true);

    await mando.getByRole("button", { name: "Deshacer" }).click();
    await mando.locator('[data-mando="pcsx2"][data-situacion="puede"]').waitFor();
    const deshecho = await archivos(pagina);
    expect(deshecho).toMatchObject({ pcsx2: PCSX2_ANTES, pcsx2_copia: false, dolphin: null, dolphin_copia: false });
    await expect(mando.getByRole("button", { name: "Deshacer" }).count()).resolves.toBe(0);

    // The page in the light theme too (the reload starts a new record of commands).
    const antesDeRecargar = await enviados(pagina);
    await pagina.evaluate(() => localStorage.setItem("kestrun_ajustes", JSON.stringify({ tema: "claro" })));
    await pagina.reload();
    await pagina.locator('[data-tour="emu"] .entrada-menu-boton').click();
    // The testing notice was given once: the reload does not bring it back.
    await pagina.locator('[data-tarjeta="mando"]').waitFor();
    expect(await pagina.locator(".dialogo", { hasText: "Emuvyr está en pruebas" }).count()).toBe(0);
    await pagina.screenshot({ path: captura("emuvyr-claro"), fullPage: true });

    // The library's cards show the emulated games' regions.
    await pagina.locator('[data-tour="biblioteca"] .entrada-menu-boton').click();
    const tarjeta = pagina.locator(".tarjeta-juego", { hasText: "Tetris" });
    await expect.poll(() => tarjeta.locator(".region-juego").textContent(), { timeout: ESPERA_LARGA }).toBe(" · Europa");
    await expect.poll(() => pagina.locator(".tarjeta-juego", { hasText: "Mundo" }).locator(".region-juego").textContent()).toBe(" · EE. UU.");
    expect(await pagina.locator(".tarjeta-juego", { hasText: "Mario" }).locator(".region-juego").count()).toBe(0);
    // The card's line ends before its Details button, whatever the region's length.
    for (const nombre of ["Tetris", "Mundo"]) {
      const t = pagina.locator(".tarjeta-juego", { hasText: nombre });
      const linea = await t.locator(".tarjeta-juego-tienda").boundingBox();
      const ficha = await t.locator(".boton-ficha").boundingBox();
      expect(linea && ficha && linea.x + linea.width <= ficha.x, nombre).toBe(true);
    }

    const comandos = new Set([...antesDeRecargar, ...(await enviados(pagina))]);
    for (const c of ["emuvyr_estado", "emuvyr_anadir_carpeta", "emuvyr_elegir", "emuvyr_elegir_nucleo", "emuvyr_mando", "emuvyr_regiones"])
      expect(comandos).toContain(c);
  });
});
