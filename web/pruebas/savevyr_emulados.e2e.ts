// Emulated games on the save page against the real native side: the fixture machine's console
// folder (tests/apoyo/juegos_emulados.hpp) holds a NES game run by Debian's RetroArch and a GBA
// game run by Debian's mGBA, found by the library's scan. Each game's panel shows where its
// emulator keeps its saves and states, and the row's backup button copies them, checked in the
// copy on disk. Needs KESTRUN_TEST_APP to name the built test_app program, and fails without it.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

interface Emulado {
  id: string;
  /** Each save file's path and its SHA-256 digest. */
  partidas: Record<string, string>;
  /** Each copy's entries but its index, by the path each was copied from, with their digests. */
  copias: { archivo: string; entradas: Record<string, string> }[];
}
type Emulados = Record<"mario" | "pokemon", Emulado>;

async function emulados(pagina: Page): Promise<Emulados> {
  const r = await e2e.lado(pagina).pedir("/prueba/emulados", {});
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`emulados: ${JSON.stringify(r.cuerpo)}`);
  return valor as Emulados;
}

describe("emulated games on the save page", () => {
  it("shows where each emulator keeps the saves and backs them up", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?emuvyr", undefined, { width: 1400, height: 900 });
    await pagina.locator('[data-tour="savevyr"] .entrada-menu-boton').click();
    await pagina.locator('.pagina-savevyr[data-estado="listo"]').waitFor();
    const antes = await emulados(pagina);

    for (const clave of ["mario", "pokemon"] as const) {
      const juego = antes[clave];
      expect(juego.copias).toEqual([]);
      const fila = pagina.locator(`.savevyr-fila[data-juego="${juego.id}"]`);
      await fila.locator(".savevyr-fila-nombre").click();
      const panel = pagina.locator(`.partidas-juego[data-juego="${juego.id}"]`);
      const rutas = Object.keys(juego.partidas).sort();
      for (const ruta of rutas) await panel.locator(`[data-ubicacion="${ruta}"]`).waitFor();
      const mostradas = await panel.locator("[data-ubicacion]").evaluateAll((l) => l.map((u) => u.getAttribute("data-ubicacion")));
      expect(mostradas.sort()).toEqual(rutas);
      if (clave === "mario") await pagina.screenshot({ path: captura("savevyr-emulados") });

      await pagina.locator(".dialogo-cerrar").click();
      await panel.waitFor({ state: "detached" });

      // The row's backup button: one copy holding every save file as it is on disk.
      await fila.locator('[data-accion="respaldar"]').click();
      await expect
        .poll(async () => (await emulados(pagina))[clave].copias.map((c) => c.entradas), { timeout: ESPERA_LARGA })
        .toEqual([juego.partidas]);
    }
  });
});
