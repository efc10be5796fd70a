// The save page, walked as a user would, checking what it sends to the native side.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { NATIVO, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();


const ACCIONES = ["savevyr_respaldar", "savevyr_fijar", "savevyr_restaurar", "huecos_cambiar", "savevyr_exportar", "savevyr_extra"];

async function enviados(pagina: Page) {
  const todas = await pagina.evaluate(() => window.__llamadasEjemplo ?? []);
  return todas.filter((l) => ACCIONES.includes(l.cmd));
}

async function abrirPagina(consulta = ""): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1280, height: 860 });
  await pagina.locator('[data-tour="savevyr"] .entrada-menu-boton').click();
  await pagina.locator('.pagina-savevyr[data-estado="listo"]').waitFor();
  return pagina;
}

const ELDEN = "steam:1245620";

// What each back end holds: the preview's sample games and copies, or the fixture machine's
// (tests/app/canal_pruebas_test.cpp), where Elden Ring and Counter-Strike 2 have saves and no copy
// yet, and Counter-Strike 2's copies cannot be written.
const DATOS = NATIVO
  ? {
      filas: [ELDEN, "steam:730"],
      recordatorio: "Elden Ring",
      // The copy the walk made first; on the preview, one of its samples.
      copia: null,
      todos: [ELDEN, "steam:730"],
      // The walk's copy, the ones the restore and the slot change keep of what they replaced, on
      // the machine's day.
      // A few small files: counted in KB, not rounded up to a megabyte they do not take.
      exportadas: /^4 copias \(\d+ KB\) copiadas a /,
      dia: "2025-06-15",
    }
  : {
      filas: [ELDEN, "epic:fortnite", "gog:1207664643", "steam:730"],
      recordatorio: "Elden Ring · Disco Elysium",
      copia: "2026-12-01 18-04-11 al cerrar.zip",
      todos: [ELDEN, "epic:fortnite", "gog:1207664643", "steam:730"],
      exportadas: /^6 copias \(119 MB\) copiadas a /,
      dia: "2026-12-06",
    };

describe("the save page", () => {
  it("backs up, pins, restores after confirming, switches slot and exports", async () => {
    const pagina = await abrirPagina();
    expect(await pagina.locator(".titulo-pagina").textContent()).toBe("Savevyr");
    const filas = await pagina.locator(".savevyr-fila").evaluateAll((l) => l.map((f) => f.getAttribute("data-juego")));
    expect(filas).toEqual(DATOS.filas);
    expect(await pagina.locator(".savevyr-recordatorio").textContent()).toContain(DATOS.recordatorio);

    // Back up one game.
    const fila = pagina.locator(`.savevyr-fila[data-juego="${ELDEN}"]`);
    await fila.locator('[data-accion="respaldar"]').click();
    await pagina.locator(".aviso", { hasText: "Copia de Elden Ring guardada" }).waitFor();

    // The game's saves: pin a copy.
    await fila.locator(".savevyr-fila-nombre").click();
    const panel = pagina.locator(`.partidas-juego[data-juego="${ELDEN}"]`);
    const copia = DATOS.copia ? panel.locator(`[data-copia="${DATOS.copia}"]`) : panel.locator("[data-copia]").first();
    const COPIA = await copia.getAttribute("data-copia");
    await copia.locator('[data-accion="fijar"]', { hasText: "Fijar" }).click();
    await copia.locator('[data-accion="fijar"][aria-pressed="true"]', { hasText: "Soltar" }).waitFor();

    // Restore asks first; nothing is sent until the user confirms.
    await copia.locator('[data-accion="restaurar"]').click();
    await pagina.locator(".dialogo-titulo", { hasText: "¿Restaurar esta copia?" }).waitFor();
    expect((await enviados(pagina)).some((l) => l.cmd === "savevyr_restaurar")).toBe(false);
    await pagina.locator('[data-accion="confirmar-restaurar"]').click();
    await pagina.locator(".aviso", { hasText: "Partida de Elden Ring restaurada" }).waitFor();

    // Switch to the other slot.
    await panel.locator('[data-hueco="2"] button', { hasText: "Cambiar a este hueco" }).click();
    await panel.locator('[data-hueco="2"] .chip', { hasText: "Puesto" }).waitFor();
    await pagina.locator(".dialogo-cerrar").click();
    await panel.waitFor({ state: "detached" });

    // Export one game's copies.
    await pagina.locator('[data-accion="copiar-a"]').click();
    const confirmar = pagina.locator('[data-accion="exportar"]');
    await pagina.locator('[data-modo="juego"] input').check();
    expect(await confirmar.isDisabled()).toBe(true);
    await pagina.locator('[data-campo="juego"]').selectOption(ELDEN);
    const destino = NATIVO ? await e2e.elegira(pagina, "pendrive") : "/media/pendrive";
    await confirmar.click();
    const exportado = pagina.locator(".aviso", { hasText: `copiadas a ${destino}/Vornelle Kestrun - Copias ${DATOS.dia}` });
    await exportado.waitFor();
    expect(await exportado.textContent()).toMatch(DATOS.exportadas);
    expect(await pagina.locator(".savevyr-modos").count()).toBe(0);

    expect(await enviados(pagina)).toEqual([
      { cmd: "savevyr_respaldar", args: { id: ELDEN } },
      { cmd: "savevyr_fijar", args: { id: ELDEN, archivo: COPIA, fijar: true } },
      { cmd: "savevyr_restaurar", args: { id: ELDEN, archivo: COPIA } },
      { cmd: "huecos_cambiar", args: { id: ELDEN, n: 2, modo: "cargar" } },
      { cmd: "savevyr_exportar", args: { modo: "juego", id: ELDEN } },
    ]);
    await pagina.screenshot({ path: captura("savevyr") });
  });

  it("backs up every game with saves and reports the failing one", async () => {
    const pagina = await abrirPagina();
    await pagina.locator('[data-accion="respaldar-todo"]').click();
    await pagina.locator(".aviso", { hasText: "Copias hechas, 1 con errores" }).waitFor();
    // Every game with saves, in the page's order; Counter-Strike 2's backup fails.
    expect((await enviados(pagina)).map((l) => l.args.id)).toEqual(DATOS.todos);
  });

  it("keeps the export dialog open when the folder dialog is cancelled", async () => {
    const pagina = await abrirPagina("?cancelar");
    await e2e.elegira(pagina, null);
    await pagina.locator('[data-accion="copiar-a"]').click();
    await pagina.locator('[data-modo="ultimas"] input').check();
    await pagina.locator('[data-accion="exportar"]').click();
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "savevyr_exportar"));
    await pagina.locator('[data-accion="exportar"]:not([disabled])', { hasText: "Elegir carpeta y copiar" }).waitFor();
    expect(await pagina.locator(".savevyr-modos").count()).toBe(1);
    expect(await pagina.locator(".aviso").count()).toBe(0);
    expect(await enviados(pagina)).toEqual([{ cmd: "savevyr_exportar", args: { modo: "ultimas", id: null } }]);
  });
});
