// A game's stored save states on the emulator page against the real native side, on the
// "emuvyr emuestados" machine (tests/app/canal_pruebas_test.cpp): Debian's RetroArch runs a NES
// game whose state slot was copied an hour ago as an automatic state and written since. The walk
// lists that state, restores it (the slot and the copy kept aside checked on disk) and sets the
// game's automatic states (checked in emuvyr.json). Needs KESTRUN_TEST_APP.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

interface Estados {
  /** The text of Mario's state slot now. */
  estado: string;
  /** Each "antes-" copy's text of the slot, by folder name. */
  antes: Record<string, string>;
  ajustes: { auto?: Record<string, { cada: number; maximo: number }> };
}

async function estados(pagina: Page): Promise<Estados> {
  const r = await e2e.lado(pagina).pedir("/prueba/estados_emuvyr", {});
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`estados_emuvyr: ${JSON.stringify(r.cuerpo)}`);
  return valor as Estados;
}

describe("a game's save states on the emulator page", () => {
  it("lists a stored state, restores it after asking, and sets the automatic states", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?emuvyr+emuestados", undefined, { width: 1400, height: 1000 });
    await pagina.locator('[data-tour="emu"] .entrada-menu-boton').click();
    await pagina.locator(".dialogo", { hasText: "Emuvyr está en pruebas" }).getByRole("button", { name: "Entendido" }).click();

    const juego = pagina.locator(".emu-juego", { hasText: "Mario" });
    await juego.waitFor({ timeout: ESPERA_LARGA });
    await juego.getByRole("button", { name: "Estados", exact: true }).click();
    const dialogo = pagina.locator(".emu-estados");
    const automatico = dialogo.locator('[data-estado^="auto-"]');
    await automatico.waitFor();
    expect(await dialogo.locator(".emu-estados-fila").count()).toBe(1);
    await expect.poll(() => automatico.textContent()).toContain("Automático");
    // RetroArch's own key for saving a state, as the native side names it.
    await expect.poll(() => dialogo.locator("[data-auto]").textContent()).toContain("pulsando F2 en el emulador");
    const id = (await dialogo.getAttribute("data-estados"))!;
    const al_abrir = await estados(pagina);
    expect(al_abrir.estado).toBe("estado-nuevo");
    expect(al_abrir.antes).toEqual({});

    // Cancelled first: nothing changes on disk.
    await automatico.getByRole("button", { name: "Restaurar" }).click();
    const pregunta = pagina.locator(".dialogo", { hasText: "¿Volver a este estado?" });
    await pregunta.getByText("se guarda antes aparte").waitFor();
    await pregunta.getByRole("button", { name: "Cancelar" }).click();
    await pregunta.waitFor({ state: "detached" });
    expect((await estados(pagina)).estado).toBe("estado-nuevo");

    await automatico.getByRole("button", { name: "Restaurar" }).click();
    await pagina.screenshot({ path: captura("emuvyr-estados-pregunta") });
    await pagina.locator('[data-accion="confirmar-poner"]').click();
    await dialogo.locator(".emu-estados-hecho").waitFor();
    // The slot has the stored bytes back, and what it held is kept aside and listed.
    const puesto = await estados(pagina);
    expect(puesto.estado).toBe("estado-ra");
    expect(Object.values(puesto.antes)).toEqual(["estado-nuevo"]);
    const aparte = dialogo.locator(`[data-estado="${Object.keys(puesto.antes)[0]}"]`);
    await aparte.waitFor();
    expect(await aparte.textContent()).toContain("Antes de restaurar");

    // Automatic states every 15 minutes, the last 3 kept.
    await dialogo.locator('[data-ajuste="cada"]').getByRole("button", { name: "Cada 15 min" }).click();
    await expect.poll(async () => (await estados(pagina)).ajustes.auto?.[id]).toEqual({ cada: 15, maximo: 5 });
    await dialogo.locator('[data-ajuste="maximo"]').getByRole("button", { name: "3", exact: true }).click();
    await expect.poll(async () => (await estados(pagina)).ajustes.auto?.[id]).toEqual({ cada: 15, maximo: 3 });
    await expect.poll(() => dialogo.locator('[data-ajuste="maximo"] [aria-pressed="true"]').textContent()).toBe("3");
    await pagina.screenshot({ path: captura("emuvyr-estados") });

    const enviados = await pagina.evaluate(() => (window.__llamadasEjemplo ?? []).map((l) => l.cmd));
    for (const c of ["emuvyr_estados", "emuvyr_estado_poner", "emuvyr_estados_ajustar"]) expect(enviados).toContain(c);
  });
});
