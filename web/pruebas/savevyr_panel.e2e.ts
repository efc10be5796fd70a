// A game's save panel against the real native side: a game without a launcher on the fixture
// machine, its save folder added by hand, two copies; then, through the page, a copy deleted,
// a slot created, renamed and deleted, and a location excluded, each checked on the fixture's
// disk. Needs KESTRUN_TEST_APP to name the built test_app program, and fails without it.
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import {
  ESPERA_LARGA,
  POLITICA,
  arrancarChromium,
  arrancarNativo,
  asegurarConstruida,
  lanzar,
  servir,
  type LadoNativo,
  type Navegador,
} from "./navegador";

vi.setConfig({ testTimeout: 150_000 });


/** Every file under a folder, as paths relative to it. */
function archivos(carpeta: string): string[] {
  if (!existsSync(carpeta)) return [];
  return readdirSync(carpeta, { recursive: true, encoding: "utf8" }).filter((r) => statSync(join(carpeta, r)).isFile());
}

describe("a game's save panel against the real native side", () => {
  let nativo: LadoNativo;
  let servidor: Awaited<ReturnType<typeof servir>>;
  let chromium: Browser;
  let navegador: Navegador | undefined;

  const pedir = async (ruta: string, cuerpo?: unknown) => (await nativo.pedir(ruta, cuerpo)).cuerpo;
  async function invocar<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const r = (await pedir("/invocar", { cmd, args })) as { exito: boolean; valor: unknown };
    if (!r.exito) throw new Error(`${cmd}: ${String(r.valor)}`);
    return r.valor as T;
  }

  beforeAll(async () => {
    asegurarConstruida();
    nativo = await arrancarNativo();
    servidor = await servir(POLITICA.replace("connect-src 'self'", `connect-src 'self' ${nativo.canal.url}`));
    chromium = await arrancarChromium();
  }, 180_000);

  afterAll(async () => {
    // Chromium lacks the program's image schemes, so the library's store covers cannot load here.
    const errores = (navegador?.errores ?? []).filter((e) => !/steamcache:|imagenes:/.test(e));
    await navegador?.cerrar();
    await chromium?.close();
    await servidor?.cerrar();
    await nativo?.parar();
    expect(errores).toEqual([]);
  });

  it("deletes a copy, creates, renames and deletes a slot, and excludes a location, each on disk", async () => {
    const { raiz, datos } = (await pedir("/estado")) as { raiz: string; datos: string };

    // A game without a launcher, and its save folder under a name the game's name does not lead
    // to (so its places are known, not guessed).
    const exe = join(raiz, "C", "Juegos", "Lumen", "lumen.exe");
    mkdirSync(dirname(exe), { recursive: true });
    writeFileSync(exe, "MZ");
    const partidas = join(raiz, "C", "Users", "jugador", "Documents", "Estudio Norte", "guardado");
    mkdirSync(partidas, { recursive: true });
    writeFileSync(join(partidas, "partida.sav"), "nivel 7");
    await pedir("/dialogo", { ruta: exe });
    expect(await invocar("sueltos_anadir_juego")).toBe(true);
    const juegos = await invocar<{ id: string; nombre: string }[]>("listar_juegos");
    const id = juegos.find((j) => j.nombre === "Lumen")!.id;
    await pedir("/dialogo", { ruta: partidas });
    expect(await invocar("savevyr_anadir_carpeta", { id })).toBe(true);
    const primera = await invocar<{ archivo: string }>("savevyr_respaldar", { id });
    writeFileSync(join(partidas, "partida.sav"), "nivel 8");
    const segunda = await invocar<{ archivo: string }>("savevyr_respaldar", { id });
    expect(primera.archivo).not.toBe(segunda.archivo);
    await invocar("bienvenida_terminar", { conWindows: false, contribuir: false });

    const { carpeta: copiasRaiz } = await invocar<{ carpeta: string }>("savevyr_estado");
    const copiasDelJuego = () => archivos(copiasRaiz).filter((r) => r.endsWith(".zip") && !r.includes("Huecos"));
    const juegoCopias = join(copiasRaiz, dirname(copiasDelJuego().find((r) => r.endsWith(primera.archivo))!));
    const huecosJson = () => JSON.parse(readFileSync(join(juegoCopias, "Huecos", "huecos.json"), "utf8")) as {
      activo: number;
      lista: { n: number; nombre: string }[];
    };

    navegador = await lanzar(chromium, "es-ES");
    const pagina: Page = await navegador.contexto.newPage();
    await pagina.setViewportSize({ width: 1400, height: 900 });
    await pagina.addInitScript((canal) => (window.__KESTRUN__ = { canal }), nativo.canal);
    await pagina.goto(servidor.url);
    await pagina.locator('[data-tour="savevyr"] .entrada-menu-boton').click();
    await pagina.locator(`.savevyr-fila[data-juego="${id}"]`).click();
    const panel = pagina.locator(`.partidas-juego[data-juego="${id}"]`);
    await panel.locator(`[data-copia="${primera.archivo}"]`).waitFor();

    // Delete the older copy, after confirming.
    await panel.locator(`[data-copia="${primera.archivo}"] [data-accion="borrar"]`).click();
    await pagina.locator('[data-accion="confirmar-borrar"]').click();
    // While the copy is there, the poll shows the page's notices, so a refused delete says why.
    const sigue = async () => existsSync(join(juegoCopias, primera.archivo)) && ((await pagina.locator(".aviso").allTextContents()).join(" | ") || true);
    await expect.poll(sigue, { timeout: ESPERA_LARGA }).toBe(false);
    expect(existsSync(join(juegoCopias, segunda.archivo))).toBe(true);
    await panel.locator(`[data-copia="${primera.archivo}"]`).waitFor({ state: "detached" });

    // A new empty slot: the saves in place are stored as slot 1 and slot 2 is put in place.
    await panel.locator('[data-accion="hueco-vacio"]').click();
    await expect.poll(() => existsSync(join(juegoCopias, "Huecos", "huecos.json")) && huecosJson().activo, { timeout: ESPERA_LARGA }).toBe(2);
    expect(huecosJson().lista.map((h) => h.n)).toEqual([1, 2]);
    expect(existsSync(join(juegoCopias, "Huecos", "Hueco 1.zip"))).toBe(true);

    // Rename it.
    await panel.locator('[data-hueco="2"] [data-accion="renombrar-hueco"]').click();
    await panel.locator('[data-hueco="2"] input').fill("Final bueno");
    await panel.locator('[data-hueco="2"] [data-accion="guardar-nombre"]').click();
    await expect.poll(() => huecosJson().lista.find((h) => h.n === 2)?.nombre, { timeout: ESPERA_LARGA }).toBe("Final bueno");
    await panel.locator('[data-hueco="2"]', { hasText: "Final bueno" }).waitFor();

    // Back to slot 1, then delete slot 2 after confirming.
    await panel.locator('[data-hueco="1"] button', { hasText: "Cambiar a este hueco" }).click();
    await expect.poll(() => huecosJson().activo, { timeout: ESPERA_LARGA }).toBe(1);
    expect(readFileSync(join(partidas, "partida.sav"), "utf8")).toBe("nivel 8");
    await panel.locator('[data-hueco="2"] [data-accion="borrar-hueco"]').click();
    await pagina.locator(".dialogo", { hasText: "¿Borrar el hueco «Final bueno»?" }).waitFor();
    await pagina.locator('[data-accion="confirmar-borrar"]').click();
    await expect.poll(() => huecosJson().lista.map((h) => h.n), { timeout: ESPERA_LARGA }).toEqual([1]);
    await panel.locator('[data-hueco="2"]').waitFor({ state: "detached" });

    // Exclude the save folder from the copies.
    const ajustes = join(datos, "savevyr.json");
    const fila = panel.locator(`[data-ubicacion="${partidas}"]`);
    await fila.getByRole("switch").click();
    await expect
      .poll(() => existsSync(ajustes) && (JSON.parse(readFileSync(ajustes, "utf8")) as { sin_copiar?: Record<string, string[]> }).sin_copiar?.[id], {
        timeout: ESPERA_LARGA,
      })
      .toEqual([partidas]);
    await expect.poll(() => fila.getByRole("switch").getAttribute("aria-checked")).toBe("false");
    expect(await pagina.locator(".aviso").allTextContents()).toEqual([]);
  });
});
