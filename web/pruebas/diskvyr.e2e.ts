// The disk page, the luck box and a game's launch options against the real native side: the
// page measures a fixture tree (sizes as `du -sb` counts the files' bytes), opens a folder, stops
// a measurement that waits while a game runs; the luck box rolls once and counts down; launch
// options saved in the card reach the next launch. Runs in the "nativo" project only.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 300_000 });

const e2e = prepararArchivo();

/** The bytes of the files below a folder as `du -sb` counts them: its total less the folders' own. */
function bytesDeArchivos(carpeta: string): number {
  const total = Number(execFileSync("du", ["-sb", carpeta], { encoding: "utf8" }).split("\t")[0]);
  const carpetas = execFileSync("find", [carpeta, "-type", "d", "-printf", "%s\\n"], { encoding: "utf8" })
    .split("\n")
    .filter((l) => l.length > 0)
    .reduce((s, l) => s + Number(l), 0);
  return total - carpetas;
}

/** A fixture step of the native side's machine; its answer's value. */
async function paso<T>(pagina: Page, nombre: string, cuerpo: Record<string, unknown> = {}): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, cuerpo);
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

type Iniciado = { programa: string; argumentos: string[] };

async function abrir(consulta: string) {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 900 });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

async function irADisco(pagina: Page) {
  await pagina.locator('.barra-lateral [data-tour="disk"] button').first().click();
  await pagina.locator(".pagina-disk").waitFor();
}

describe("the disk page against the real native side", () => {
  it("measures the library's folders by itself, as du counts them, and opens a folder's contents", async () => {
    const pagina = await abrir("?disco");
    await irADisco(pagina);
    const dota = pagina.locator('.disk-juego[data-id="steam:570"]');
    // Nothing was measured before: the page measures by itself, then offers to measure again.
    await pagina.locator(".disk-medir").waitFor({ timeout: ESPERA_LARGA });
    const estado = (await e2e.lado(pagina).invocar("diskvyr_estado")) as { bibliotecas: { juegos: { id: string; carpeta: string }[] }[] };
    const carpeta = estado.bibliotecas.flatMap((b) => b.juegos).find((j) => j.id === "steam:570")!.carpeta;
    const medidos = await dota.locator(".disk-tamano").getAttribute("data-bytes");
    expect(Number(medidos)).toBe(bytesDeArchivos(carpeta));
    // The fixture's tree beside the game's own two-byte program.
    expect(Number(medidos)).toBe(300_000 + 123_457 + 2_000_001 + 2);
    await pagina.screenshot({ path: captura("diskvyr") });
    // What Steam's Windows games run with is named as what it is; only the old game's folder is a leftover.
    const etiqueta = (nombre: string) => pagina.locator(".disk-resto", { hasText: nombre }).locator(".disk-etiqueta").textContent();
    expect(await etiqueta("Proton 9.0")).toContain("Herramienta de compatibilidad de Steam (Proton)");
    expect(await etiqueta("SteamLinuxRuntime_sniper")).toContain("Steam Linux Runtime");
    expect(await etiqueta("Juego Viejo")).toBe("No es de ningún juego de la biblioteca");
    expect(await pagina.locator(".disk-resto", { hasText: "Proton 9.0" }).getAttribute("class")).toContain("disk-resto-propio");
    expect(await pagina.locator(".disk-resto", { hasText: "Juego Viejo" }).getAttribute("class")).not.toContain("disk-resto-propio");

    await dota.getByRole("button", { name: "Ver contenido" }).click();
    const dialogo = pagina.locator(".dialogo");
    await dialogo.locator(".disk-entrada").first().waitFor();
    const entradas = await dialogo.locator(".disk-entrada").evaluateAll((l) =>
      l.map((e) => [e.getAttribute("data-nombre"), Number(e.querySelector(".disk-tamano")?.getAttribute("data-bytes"))]),
    );
    // Largest first; each item as du counts its files.
    expect(entradas).toEqual([
      ["game", bytesDeArchivos(join(carpeta, "game"))],
      ["dota.vpk", 300_000],
      ["juego.exe", 2],
    ]);
    await dialogo.locator(".disk-carpeta", { hasText: "game" }).click();
    await dialogo.locator('.disk-entrada[data-nombre="core"]').waitFor();
    expect(Number(await dialogo.locator('.disk-entrada[data-nombre="core"] .disk-tamano').getAttribute("data-bytes"))).toBe(2_000_001);
    await dialogo.getByRole("button", { name: "Subir un nivel" }).click();
    await dialogo.locator('.disk-entrada[data-nombre="dota.vpk"]').waitFor();
    await dialogo.getByRole("button", { name: "Cerrar", exact: true }).last().click();
    await expect.poll(() => pagina.locator(".disk-entrada").count()).toBe(0);
    const llamadas = await pagina.evaluate(() => (window.__llamadasEjemplo ?? []).map((l) => l.cmd));
    expect(llamadas).toContain("diskvyr_parar");
  });

  it("waits while a game runs, and a stop keeps what was measured", async () => {
    const pagina = await abrir("?disco&jugando");
    await irADisco(pagina);
    const progreso = pagina.locator(".disk-progreso");
    await progreso.getByText("En pausa mientras juegas", { exact: false }).waitFor({ timeout: ESPERA_LARGA });
    await pagina.locator(".disk-parar").click();
    // The run is waiting on the machine's clock before its next folder: move it past the wait.
    const lado = e2e.lado(pagina);
    await expect.poll(() => pagina.evaluate(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "diskvyr_parar"))).toBe(true);
    await paso(pagina, "reloj", { ms: 2_000 });
    await pagina.locator(".disk-medir").waitFor({ timeout: ESPERA_LARGA });
    // Nothing was measured before the stop: every game keeps what it had, here nothing.
    expect(await pagina.locator('.disk-juego[data-id="steam:570"] .disk-sin-medir, .disk-juego[data-id="steam:570"] .disk-tamano-tienda').count()).toBe(1);
    const estado = (await lado.invocar("diskvyr_estado")) as { midiendo: boolean };
    expect(estado.midiendo).toBe(false);
  });
});

describe("the luck box against the real native side", () => {
  it("rolls once, counts down in the box and the sidebar, and keeps the count", async () => {
    const pagina = await abrir("");
    const entrada = pagina.locator('.barra-lateral [data-tour="caja"]');
    await entrada.getByText("3", { exact: true }).waitFor();
    await entrada.locator("button").first().click();
    const caja = pagina.locator(".dialogo");
    await caja.locator('.caja-quedan[data-quedan="3"]').waitFor();
    await caja.locator(".caja-abrir").click();
    await caja.locator('.caja-quedan[data-quedan="2"]').waitFor();
    await caja.locator(".caja-premio").waitFor();
    await pagina.screenshot({ path: captura("caja") });
    const premio = await caja.locator(".caja-premio").getAttribute("data-id");
    const dia = (await e2e.lado(pagina).invocar("caja_dia")) as { usadas: number; retos: string[] };
    expect(dia.usadas).toBe(1);
    expect(dia.retos).toEqual([premio]);
    await caja.getByRole("button", { name: "Cerrar", exact: true }).last().click();
    await entrada.getByText("2", { exact: true }).waitFor();
    // A fresh page reads the same count from the native side.
    await pagina.reload();
    await pagina.locator('.barra-lateral [data-tour="caja"]').getByText("2", { exact: true }).waitFor();
  });
});

describe("a game's launch options against the real native side", () => {
  it("options saved in the card reach the next launch, switched-off ones left out", async () => {
    const pagina = await abrir("?lanzar");
    await pagina.locator(".biblioteca").waitFor({ timeout: 60_000 });
    const tarjeta = pagina.locator('[data-juego="steam:570"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    const seccion = pagina.locator('[data-seccion="opciones-lanzar"]');
    const campo = seccion.getByRole("textbox", { name: "Opciones de lanzamiento" });
    for (const texto of ["-novid", '+exec "mi config.cfg"', "-dx11"]) {
      await campo.fill(texto);
      await seccion.getByRole("button", { name: "Añadir" }).click();
      await seccion.locator(".lanzar-opcion code", { hasText: texto }).waitFor();
    }
    // The last one switched off: kept, not used.
    await seccion.locator(".lanzar-opcion").nth(2).getByRole("switch").click();
    await expect
      .poll(async () => ((await e2e.lado(pagina).invocar("opciones_lanzar", { id: "steam:570" })) as { opciones: { activa: boolean }[] }).opciones.map((o) => o.activa))
      .toEqual([true, true, false]);
    await seccion.locator("select").selectOption("bajo_normal");
    await pagina.keyboard.press("Escape");
    await pagina.locator('[data-seccion="opciones-lanzar"]').waitFor({ state: "detached" });

    await tarjeta.locator(".tarjeta-juego-boton").click();
    const lado = e2e.lado(pagina);
    await expect
      .poll(async () => (await paso<Iniciado[]>(pagina, "iniciados")).some((o) => o.programa.endsWith("steam.exe")), {
        timeout: ESPERA_LARGA,
      })
      .toBe(true);
    const steam = (await paso<Iniciado[]>(pagina, "iniciados")).find((o) => o.programa.endsWith("steam.exe"));
    expect(steam?.argumentos).toEqual(["-applaunch", "570", "-novid", "+exec", "mi config.cfg"]);
    const cpu = ((await lado.invocar("opciones_lanzar", { id: "steam:570" })) as { cpu: { prioridad: string } }).cpu;
    expect(cpu.prioridad).toBe("bajo_normal");
  });
});
