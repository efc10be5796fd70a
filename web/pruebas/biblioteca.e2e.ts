// The library page and the update dialog against the real native side (tests/app/
// canal_biblioteca_test.cpp in the test_app program): a library of 500 games with covers, sorted
// three ways and filtered by store; a game added by hand that is still there after a restart; a
// scan that shows its progress and finds a game added meanwhile; a cover of one's own put on a
// game and taken away; an update whose download fails, then succeeds and says where the package
// was left. Needs KESTRUN_TEST_APP to name the built test_app program, and fails without it.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { arrancarNativo, type Nativo } from "./canal";
import { ESPERA_LARGA, POLITICA, arrancarChromium, asegurarConstruida, lanzar, programaDePrueba, servir, type Navegador } from "./navegador";

vi.setConfig({ testTimeout: 600_000 });


describe("the library page against the real native side", () => {
  let carpeta: string;
  let nativo: Nativo;
  let servidor: Awaited<ReturnType<typeof servir>> | undefined;
  let chromium: Browser;
  let navegador: Navegador | undefined;

  const arrancar = async () => {
    nativo = await arrancarNativo(programaDePrueba(), "CanalBiblioteca.servir", {
      KESTRUN_CANAL_PRUEBAS: "biblioteca",
      KESTRUN_CANAL_CARPETA: carpeta,
    });
    await servidor?.cerrar();
    // The page may reach the channel's origin, and nothing else beyond its own.
    servidor = await servir(POLITICA.replace("connect-src 'self'", `connect-src 'self' ${nativo.canal.url}`));
  };

  async function abrir(): Promise<Page> {
    navegador = await lanzar(chromium, "es-ES");
    const pagina = await navegador.contexto.newPage();
    await pagina.setViewportSize({ width: 1400, height: 900 });
    await pagina.addInitScript((canal) => (window.__KESTRUN__ = { canal }), nativo.canal);
    await pagina.goto(servidor!.url);
    // A loaded machine makes the first listing slow, never red. Should it never come, what the
    // page showed instead is kept beside the run's results.
    await pagina.locator(".biblioteca").waitFor({ timeout: 300_000 }).catch(async (e) => {
      const foto = join(tmpdir(), `kestrun-biblioteca-sin-lista-${process.pid}.png`);
      await pagina.screenshot({ path: foto }).catch(() => {});
      console.error(`the library never showed; the page as it was: ${foto}`);
      throw e;
    });
    return pagina;
  }

  async function cerrar(): Promise<void> {
    // Covers come through the application's own schemes (Steam's library cache, the image
    // cache), which a browser does not have: those loads fail here and only here.
    const errores = (navegador?.errores ?? []).filter((e) => !/steamcache:|imagenes:/.test(e));
    await navegador?.cerrar();
    navegador = undefined;
    expect(errores).toEqual([]);
  }

  const tarjetas = (p: Page) =>
    p.locator(".tarjeta-juego").evaluateAll((l) =>
      l.map((e) => ({
        id: e.getAttribute("data-juego") ?? "",
        nombre: e.querySelector(".tarjeta-juego-nombre")?.textContent ?? "",
        portada: e.getAttribute("data-portada"),
      })),
    );
  const total = (p: Page) => p.locator(".biblioteca").getAttribute("data-total").then(Number);

  beforeAll(async () => {
    asegurarConstruida();
    carpeta = mkdtempSync(join(tmpdir(), "kestrun-biblioteca-"));
    await arrancar();
    chromium = await arrancarChromium();
  }, 240_000);

  afterAll(async () => {
    await chromium?.close();
    await servidor?.cerrar();
    await nativo?.parar();
    if (carpeta) rmSync(carpeta, { recursive: true, force: true });
  });

  it("shows 500 games with their covers, sorts them three ways and filters them by store", async () => {
    // What the native side lists, by store (the other walks may have added a game or two).
    const lista = ((await nativo.pedir("/invocar", { cmd: "listar_juegos", args: {} })).cuerpo as { valor: { tienda: string }[] }).valor;
    expect(lista.length).toBeGreaterThanOrEqual(500);
    const deTienda = (t: string) => lista.filter((j) => j.tienda === t).length;
    const pagina = await abrir();
    await expect.poll(() => total(pagina), { timeout: 120_000 }).toBe(lista.length);
    expect(await pagina.locator(".cuenta-pagina").textContent()).toBe(String(lista.length));
    // Only the rows in view are drawn.
    const dibujadas = await tarjetas(pagina);
    expect(dibujadas.length).toBeGreaterThan(10);
    expect(dibujadas.length).toBeLessThan(120);

    // By name, the default.
    const nombres = dibujadas.map((t) => t.nombre);
    expect(nombres).toEqual([...nombres].sort((a, b) => a.localeCompare(b)));

    // Steam games show Steam's own library cache; a game without a launcher has none.
    for (const t of dibujadas.filter((d) => d.id.startsWith("steam:"))) {
      const appid = t.id.slice(6);
      if (Number(appid) < 1005) expect(t.portada).toMatch(/^data:image\/png;base64,/);
      else expect(t.portada).toMatch(new RegExp(`/${appid}/library_600x900\\.jpg$`));
    }

    const orden = pagina.getByRole("combobox", { name: "Ordenar por" });
    await orden.selectOption("tiempo");
    await expect.poll(async () => (await tarjetas(pagina)).slice(0, 2).map((t) => t.id)).toEqual(["steam:1003", "steam:1001"]);
    // The user's own covers are real pictures on the page.
    const propia = pagina.locator('[data-juego="steam:1003"] img.portada-juego');
    await expect.poll(() => propia.evaluate((i: HTMLImageElement) => i.complete && i.naturalWidth)).toBe(2);

    await orden.selectOption("reciente");
    await expect.poll(async () => (await tarjetas(pagina)).slice(0, 2).map((t) => t.id)).toEqual(["steam:1002", "steam:1004"]);
    await orden.selectOption("nombre");

    const tienda = pagina.getByRole("combobox", { name: "Tienda" });
    await tienda.selectOption("sinlauncher");
    await expect.poll(() => total(pagina)).toBe(deTienda("sinlauncher"));
    expect((await tarjetas(pagina)).every((t) => t.id.startsWith("sinlauncher:") && t.portada === null)).toBe(true);
    await tienda.selectOption("steam");
    await expect.poll(() => total(pagina)).toBe(deTienda("steam"));
    expect(deTienda("steam") + deTienda("sinlauncher")).toBe(lista.length);
    await tienda.selectOption("");
    await expect.poll(() => total(pagina)).toBe(lista.length);

    // The list view draws the same games.
    await pagina.locator('.boton-vista[data-vista="lista"]').click();
    await pagina.locator(".biblioteca-lista").waitFor();
    expect(await total(pagina)).toBe(lista.length);

    // Far down the list, the rows there are drawn.
    await pagina.locator("main.contenido").evaluate((m) => (m.scrollTop = m.scrollHeight));
    await expect.poll(async () => (await tarjetas(pagina)).at(-1)?.nombre).toMatch(/^Zeta Suelto/);
    await cerrar();
  });

  it("Buscar juegos shows its progress and finds a game added meanwhile", async () => {
    const pagina = await abrir();
    await expect.poll(() => total(pagina), { timeout: 120_000 }).toBeGreaterThanOrEqual(500);
    const antes = await total(pagina);
    await nativo.pedir("/prueba/manifiesto", { appid: "9999", nombre: "Aaa Recién Instalado" });
    await pagina.evaluate(() => {
      const w = window as unknown as { __progreso: number[] };
      w.__progreso = [];
      new MutationObserver(() => {
        const b = document.querySelector('[role="progressbar"]');
        if (b) w.__progreso.push(Number(b.getAttribute("aria-valuenow")));
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    await pagina.getByRole("button", { name: "Buscar juegos" }).click();
    await expect.poll(() => total(pagina), { timeout: 120_000 }).toBe(antes + 1);
    const vistos = await pagina.evaluate(() => (window as unknown as { __progreso: number[] }).__progreso);
    expect(vistos.length).toBeGreaterThan(0);
    expect(vistos).toEqual([...vistos].sort((a, b) => a - b));
    expect(await pagina.locator('[role="progressbar"]').count()).toBe(0);
    expect((await tarjetas(pagina))[0]).toMatchObject({ id: "steam:9999", nombre: "Aaa Recién Instalado" });
    await cerrar();
  });

  it("Añadir juego adds a game without a launcher that is still there after a restart", async () => {
    let pagina = await abrir();
    await expect.poll(() => total(pagina), { timeout: 120_000 }).toBeGreaterThanOrEqual(500);
    const antes = await total(pagina);
    await nativo.pedir("/prueba/dialogo", { ruta: "sueltos/Recien Anadido/recien.exe" });
    await pagina.getByRole("button", { name: "Añadir juego" }).click();
    await expect.poll(() => total(pagina), { timeout: 120_000 }).toBe(antes + 1);
    const buscar = async (p: Page) => {
      await p.locator("#buscar-juegos").fill("Recien Anadido");
      return p.locator(".tarjeta-juego", { hasText: "Recien Anadido" });
    };
    await (await buscar(pagina)).waitFor();
    await cerrar();

    await nativo.parar();
    await arrancar();
    pagina = await abrir();
    await expect.poll(() => total(pagina), { timeout: 120_000 }).toBeGreaterThanOrEqual(500);
    const tarjeta = await buscar(pagina);
    await tarjeta.waitFor();
    expect(await tarjeta.getAttribute("data-juego")).toMatch(/^sinlauncher:[0-9a-f]{12}$/);
    await cerrar();
  });

  it("a cover of one's own is chosen for a game and taken away again", async () => {
    const pagina = await abrir();
    await pagina.locator("#buscar-juegos").fill("Dune Tactics 5");
    const tarjeta = pagina.locator('[data-juego="steam:1005"]');
    await tarjeta.waitFor();
    expect(await tarjeta.getAttribute("data-portada")).toMatch(/\/1005\/library_600x900\.jpg$/);
    await nativo.pedir("/prueba/dialogo", { ruta: "imagenes/portada.png" });
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Elegir portada" }).click();
    await expect.poll(() => tarjeta.getAttribute("data-portada")).toMatch(/^data:image\/png;base64,/);
    // Kept by the native side: the next start lists it.
    const propias = (await nativo.pedir("/invocar", { cmd: "portadas_propias", args: {} })).cuerpo as { valor: Record<string, string> };
    expect(Object.keys(propias.valor)).toContain("steam:1005");
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Quitar portada" }).click();
    await expect.poll(() => tarjeta.getAttribute("data-portada")).toMatch(/\/1005\/library_600x900\.jpg$/);
    await cerrar();
  });

  it("the update dialog shows a failed download, offers it again, then says where the package is", async () => {
    const pagina = await abrir();
    // A check as the title bar's button makes it; the page hears the update it found.
    const comprobado = await nativo.pedir("/invocar", { cmd: "actualizacion_buscar", args: {} });
    expect(comprobado.cuerpo).toMatchObject({ exito: true, valor: { version: "26.12.0" } });
    const dialogo = pagina.locator(".dialogo");
    await dialogo.locator('.dialogo-actualizacion[data-fase="oferta"]').waitFor();

    await dialogo.getByRole("button", { name: "Descargar" }).click();
    await dialogo.locator('.dialogo-actualizacion[data-fase="fallo"]').waitFor();
    expect(await dialogo.locator(".texto-error").textContent()).toContain("404");
    // Every state closes; the next opening offers the update again.
    await dialogo.getByRole("button", { name: "Cerrar" }).first().click();
    expect(await pagina.locator(".dialogo").count()).toBe(0);
    await pagina.locator(".pildora-actualizar").click();
    await dialogo.locator('.dialogo-actualizacion[data-fase="oferta"]').waitFor();

    await nativo.pedir("/prueba/paquete", {});
    await dialogo.getByRole("button", { name: "Descargar" }).click();
    await dialogo.locator('.dialogo-actualizacion[data-fase="descargada"]').waitFor({ timeout: ESPERA_LARGA });
    const ruta = ((await dialogo.locator(".ruta-paquete code").textContent()) ?? "").replace(/[\u2066\u2069]/g, "");
    expect(ruta).toMatch(/kestrun\.AppImage$/);
    expect(existsSync(ruta)).toBe(true);
    await dialogo.getByRole("button", { name: "Cerrar" }).first().click();
    expect(await pagina.locator(".dialogo").count()).toBe(0);
    await cerrar();
  });
});
