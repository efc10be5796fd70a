// Options → "Tu PC" and the HUD page, walked as a user would: on the preview's samples, and
// against the native side, where switching measuring on writes the Vulkan layer's manifest into
// the fixture user's Vulkan folder and the HUD page reads the machine twice; there an OpenGL game
// started from the library is measured and its week shows on the statistics page.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it, vi } from "vitest";
import type { Page } from "playwright-core";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 300_000 });

const e2e = prepararArchivo();

async function abrir(consulta = "", locale = "es-ES"): Promise<Page> {
  const navegador = await e2e.lanzar(locale);
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 900 });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

/** A fixture step of the native side's machine; its answer's value. */
async function paso<T>(pagina: Page, nombre: string, cuerpo: Record<string, unknown> = {}): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, cuerpo);
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

async function abrirTuPc(pagina: Page) {
  await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
  await pagina.locator('[data-seccion="pc"]').click();
  await pagina.locator("[data-seccion-pc]").waitFor();
}

describe("Tu PC", () => {
  it("switches measuring on and the permission is given", async () => {
    // "medir": the fixture machine's application finds its capture program beside it.
    const pagina = await abrir("?medir");
    await abrirTuPc(pagina);
    const fila = pagina.locator(".fila-opcion", { hasText: "Medir los FPS mientras juegas" });
    const interruptor = fila.getByRole("switch");
    if ((await interruptor.getAttribute("aria-checked")) !== "true") await interruptor.click();
    await expect.poll(() => interruptor.getAttribute("aria-checked")).toBe("true");
    if (NATIVO) {
      // On Linux switching on gives the permission at once: the native side reads the layer's
      // manifest back from the user's Vulkan folder, byte for byte, to say so.
      await pagina.locator('[data-fps-paso="listo"]').waitFor();
      const estado = (await e2e.lado(pagina).invocar("fps_estado")) as { activado: boolean; permiso: boolean };
      expect(estado).toMatchObject({ activado: true, permiso: true });
    }
    await pagina.screenshot({ path: captura("tu-pc") });
  });

  it("puts a sharing switch back and says why when the disk does not take it", async () => {
    // "discolleno": the fixture machine's disk takes no save while the page is open.
    const pagina = await abrir("?discolleno");
    await abrirTuPc(pagina);
    const interruptor = pagina.locator(".fila-opcion", { hasText: "Dónde guardan partida los juegos" }).getByRole("switch");
    const antes = await interruptor.getAttribute("aria-checked");
    await interruptor.click();
    await pagina.locator('[data-error="metricas"]', { hasText: "No se pudo guardar «metricas.json»" }).waitFor();
    expect(await interruptor.getAttribute("aria-checked")).toBe(antes);
    if (NATIVO) expect(await e2e.lado(pagina).invocar("metricas_estado")).toMatchObject({ rutas: antes === "true" });
  });
});

// "opengl": a copy of glxgears in the library, started for real on a private X server, that ends
// by itself seconds after its frames stepped over the capture's minute of warm-up. The fixture's clock moves only when the walk says, so the session
// watcher notices the game start and end as the walk moves it on.
describe.skipIf(!NATIVO)("measuring a game from the library", () => {
  it("switches measuring on, plays an OpenGL game and shows its frame rate in the week", async () => {
    const pagina = await abrir("?opengl");
    await abrirTuPc(pagina);
    const interruptor = pagina.locator(".fila-opcion", { hasText: "Medir los FPS mientras juegas" }).getByRole("switch");
    expect(await interruptor.getAttribute("aria-checked")).toBe("false");
    expect(await paso(pagina, "capa")).toBeNull();
    await interruptor.click();
    await pagina.locator('[data-fps-paso="listo"]').waitFor();
    const capa = await paso<{ ruta: string; manifiesto: { layer: { library_path: string } } } | null>(pagina, "capa");
    expect(capa?.ruta).toMatch(/\/vulkan\/implicit_layer\.d\/vornelle_fotogramas\.json$/);
    expect(capa?.manifiesto.layer.library_path).toMatch(/\/libvornelle-fotogramas-vk\.so$/);
    await pagina.keyboard.press("Escape");
    await pagina.locator("[data-seccion-pc]").waitFor({ state: "detached" });

    const tarjeta = pagina.locator(".tarjeta-juego", { hasText: "Engranajes" });
    await tarjeta.waitFor({ timeout: ESPERA_LARGA });
    // The window stays open while the game runs, so the HUD page below is one someone sees.
    await e2e.lado(pagina).invocar("potato_al_jugar", { cerrarVentana: false, cerrarChat: false });
    await tarjeta.locator(".tarjeta-juego-boton").click();
    // While it runs its cover says so, once the watcher has seen it start...
    await expect
      .poll(
        async () => {
          await paso(pagina, "reloj", { ms: 5_000 });
          return tarjeta.getAttribute("data-jugando");
        },
        { timeout: ESPERA_LARGA, interval: 500 },
      )
      .toBe("si");
    // ...and the HUD page shows the frame rate the capture counts in it.
    await pagina.locator('.barra-lateral [data-tour="hud"] button').click();
    // The preview's FPS row: a number once the reading has one, "—" before.
    const fps = pagina.locator('[data-prueba="caja-hud"] [data-fila="fps"]');
    await expect.poll(async () => (await fps.textContent()) ?? "", { timeout: ESPERA_LARGA }).toMatch(/^[1-9]\d*(\s|$)/);
    await pagina.locator('.barra-lateral [data-tour="biblioteca"] .entrada-menu-boton').click();
    await tarjeta.waitFor();
    // Each look moves the fixture's clock on, so the watcher passes: it sees the game start, then,
    // once the game has closed by itself, end, and the page says how long the session was. Steps
    // stay under a minute (a longer gap reads as a machine asleep), and the game's seconds of play
    // pass the minute a session needs to be kept.
    const aviso = pagina.getByText(/^Sesión de Engranajes: /);
    await expect
      .poll(
        async () => {
          await paso(pagina, "reloj", { ms: 20_000 });
          return aviso.count();
        },
        { timeout: 4 * 60_000, interval: 1_000 },
      )
      .toBeGreaterThan(0);

    await pagina.locator('[data-tour="mias"] .entrada-menu-boton').click();
    await pagina.locator('.pagina-estadisticas[data-estado="listo"]').waitFor();
    const semana = pagina.locator('[data-panel="semana"]');
    await semana.waitFor();
    const cifra = (await semana.locator('[data-celda="fps"] .semana-cifra').textContent()) ?? "";
    expect(cifra).toMatch(/^[1-9]\d*$/);
    const informe = (await e2e.lado(pagina).invocar("informe_estado")) as { semana: { fps_media: number | null } };
    expect(Math.round(informe.semana.fps_media ?? 0)).toBe(Number(cifra));
    expect(await semana.locator(".semana-juego").allTextContents()).toEqual([expect.stringMatching(/^Engranajes · /)]);
    await pagina.screenshot({ path: captura("fps-semana") });

    // Its card, once it closed, says what it was played.
    await pagina.locator('.barra-lateral [data-tour="biblioteca"] .entrada-menu-boton').click();
    await tarjeta.locator('[data-accion="ficha"]').click();
    const estado = pagina.locator('.ficha-estado[data-estado="jugado"]');
    await estado.waitFor();
    expect(await estado.textContent()).toMatch(/jugados/);
  });
});

describe("the Aimvyr page's hall of fame", () => {
  it("follows the sending switch and the results' own switch", async () => {
    const pagina = await abrir();
    // Sending on, in Options → Privacy and data.
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    await pagina.locator('[data-seccion="datos"]').click();
    const envio = pagina.locator(".fila-opcion", { hasText: "Enviar rutas aprendidas, el hardware y los FPS medidos" }).getByRole("switch");
    if ((await envio.getAttribute("aria-checked")) !== "true") await envio.click();
    await expect.poll(() => envio.getAttribute("aria-checked")).toBe("true");
    const estado = pagina.locator('[data-prueba="estado-hall"] [data-comparte]');
    const aimvyr = async () => {
      // Options is a dialog over the window: it closes first.
      await pagina.keyboard.press("Escape");
      await pagina.locator("[data-seccion]").first().waitFor({ state: "detached" });
      await pagina.locator('.barra-lateral [data-tour="aim"] button').click();
      await pagina.locator(".pagina-aimvyr").waitFor();
      // The sharing state shows under the hall of fame.
      await pagina.locator('[data-pestana-boton="hall"]').click();
      await estado.waitFor();
      return estado.getAttribute("data-comparte");
    };
    expect(await aimvyr()).toBe("si");
    await pagina.getByText("Tus resultados de Aimvyr irán al salón de la fama con tu configuración", { exact: false }).waitFor();
    if (NATIVO) expect(await e2e.lado(pagina).invocar("aimvyr_hall")).toMatchObject({ activo: true, compartir: true });
    await pagina.screenshot({ path: captura("aimvyr-hall") });

    // The results' own switch off, in Options → Your PC.
    await abrirTuPc(pagina);
    const resultados = pagina.locator(".fila-opcion", { hasText: "Los resultados de Aimvyr" }).getByRole("switch");
    await resultados.click();
    await expect.poll(() => resultados.getAttribute("aria-checked")).toBe("false");
    expect(await aimvyr()).toBe("no");
    await pagina.getByText("Tus resultados de Aimvyr no se comparten", { exact: false }).waitFor();
    if (NATIVO) expect(await e2e.lado(pagina).invocar("aimvyr_hall")).toMatchObject({ activo: false });
  });
});

describe("the HUD page", () => {
  const abrirHud = async (pagina: Page) => {
    await pagina.locator('.barra-lateral [data-tour="hud"] button').click();
    await pagina.locator('[data-prueba="caja-hud"]').waitFor();
  };

  it("previews the HUD from the live reading, asked again while it shows", async () => {
    const pagina = await abrir();
    await abrirHud(pagina);
    await pagina.getByText("Vista previa (datos de ahora)").waitFor();
    await expect
      .poll(async () => (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) => l.cmd === "hud_lectura").length, {
        timeout: 15_000,
      })
      .toBeGreaterThanOrEqual(2);
    // The default layout's sections, in order, each with a value or a dash.
    const filas = pagina.locator('[data-prueba="caja-hud"] [data-fila]');
    expect((await filas.evaluateAll((f) => f.map((e) => e.getAttribute("data-fila")))).slice(0, 5)).toEqual(["fps", "cpu", "ram", "gpu", "vram"]);
    await pagina.screenshot({ path: captura("hud") });
  });

  it("saves the HUD's changes when leaving through the question, and keeps them", async () => {
    const pagina = await abrir();
    await abrirHud(pagina);
    const guardar = pagina.locator('[data-accion="guardar-hud"]');
    const activo = pagina.locator('[data-panel="hud-en-juegos"] .hud-fila').first().getByRole("switch");
    await pagina.locator('[data-panel="aviso-temp"]').waitFor(); // the stored settings are in
    expect(await guardar.isEnabled()).toBe(false);
    expect(await activo.getAttribute("aria-checked")).toBe("false");
    await activo.click();
    // A line (the processor's temperature) and the background.
    await pagina.locator('[data-seccion="cpu"] [data-dato="temp"]').click();
    await pagina.locator('[data-campo="fondo"] input[type="number"]').fill("80");
    await expect.poll(() => guardar.isEnabled()).toBe(true);

    await pagina.locator('.barra-lateral [data-tour="biblioteca"] .entrada-menu-boton').click();
    const pregunta = pagina.getByRole("dialog").filter({ hasText: "¿Guardar los cambios?" });
    await pregunta.getByText("Has cambiado el HUD sin guardar.").waitFor();
    await pregunta.getByRole("button", { name: "Guardar y aplicar" }).click();
    await pagina.locator(".pagina-hud").waitFor({ state: "detached" });
    if (NATIVO) {
      // hud_estado reads hud.json itself: the native side keeps no copy of it.
      const guardado = (await e2e.lado(pagina).invocar("hud_estado")) as { activo: boolean; hud: { fondo: number; elementos: { id: string; datos: string[] }[] } };
      expect(guardado).toMatchObject({ activo: true, juegos: null, hud: { fondo: 80 } });
      expect(guardado.hud.elementos.find((e) => e.id === "cpu")?.datos).toEqual(["uso", "mhz", "temp"]);
      // After a reload the page reads them back.
      await pagina.reload();
      await pagina.locator(".barra-lateral").waitFor();
    }
    await abrirHud(pagina);
    await expect.poll(() => pagina.locator('[data-campo="fondo"] input[type="number"]').inputValue()).toBe("80");
    expect(await pagina.locator('[data-panel="hud-en-juegos"] .hud-fila').first().getByRole("switch").getAttribute("aria-checked")).toBe("true");
    expect(await pagina.locator('[data-seccion="cpu"] [data-dato="temp"]').getAttribute("aria-pressed")).toBe("true");
    await pagina.getByText("Ctrl+Alt+H", { exact: false }).first().waitFor();
    await pagina.screenshot({ path: captura("hud-en-juegos") });
  });

  it("chooses the HUD's games, and never keeps an empty choice", async () => {
    const pagina = await abrir();
    await abrirHud(pagina);
    const panel = pagina.locator('[data-panel="hud-en-juegos"]');
    const todos = panel.getByRole("button", { name: "Todos los juegos" });
    await panel.getByRole("button", { name: "Elegir juegos…" }).click();
    const dialogo = pagina.getByRole("dialog").filter({ hasText: "¿En qué juegos sale el HUD?" });
    const filas = dialogo.locator(".hud-lista-juegos li");
    await filas.first().waitFor();
    await filas.first().locator("input").check();
    await dialogo.getByRole("button", { name: "Listo" }).click();
    await panel.getByText("1 juego elegido").waitFor();
    expect(await todos.getAttribute("aria-pressed")).toBe("false");
    // Unticked again and closed: no game at all is every game.
    await panel.getByText("1 juego elegido").click();
    await filas.first().locator("input").uncheck();
    await pagina.keyboard.press("Escape");
    await expect.poll(() => todos.getAttribute("aria-pressed")).toBe("true");
    expect(await panel.getByText(/juegos? elegidos?/).count()).toBe(0);
  });

  it.skipIf(!NATIVO)("takes a HUD to another PC as a code, and shows a layout's name as text", async () => {
    const pagina = await abrir();
    await abrirHud(pagina);
    await pagina.locator('[data-panel="aviso-temp"]').waitFor();
    await pagina.locator('[data-seccion="gpu"] [data-dato="hotspot"]').click();
    const codigo = (await e2e.lado(pagina).invocar("hud_exportar", { hud: (await e2e.lado(pagina).invocar("hud_estado") as { hud: unknown }).hud })) as string;
    expect(codigo).toMatch(/^VRNQ-HUD-/);
    await pagina.locator('[data-accion="exportar-hud"]').click();
    await pagina.getByText("Código copiado: pégalo donde quieras").waitFor();
    const exportado = (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).find((l) => l.cmd === "hud_exportar");
    expect(exportado?.args).toMatchObject({ hud: { elementos: expect.arrayContaining([expect.objectContaining({ id: "gpu", datos: ["uso", "temp", "mhz", "hotspot"] })]) } });
    const traido = (await e2e.lado(pagina).invocar("hud_exportar", exportado!.args as Record<string, unknown>)) as string;

    // Saved under a hostile name: it shows as text.
    const hostil = "<img src=x onerror=alert(1)>";
    await pagina.locator('[data-accion="mis-hud"]').click();
    await pagina.locator('[data-campo="nombre-guardado"]').fill(hostil);
    await pagina.locator('[data-accion="guardar-nombre"]').click();
    const tarjeta = pagina.locator(".hud-tarjeta").first();
    await tarjeta.getByText(hostil, { exact: true }).waitFor();
    expect(await pagina.locator(".hud-tarjeta img").count()).toBe(0);
    await pagina.getByText("Mis HUD (1)").waitFor();
    await pagina.keyboard.press("Escape");

    // Another PC: the code loads into its editor, not saved until it is.
    const otro = await abrir("?otropc");
    await abrirHud(otro);
    await otro.locator('[data-panel="aviso-temp"]').waitFor();
    expect(await otro.locator('[data-seccion="gpu"] [data-dato="hotspot"]').getAttribute("aria-pressed")).toBe("false");
    await otro.locator('[data-accion="importar-hud"]').click();
    await otro.locator('[data-campo="codigo"]').fill(traido);
    await otro.locator('[data-accion="cargar-codigo"]').click();
    await otro.getByText("HUD cargado: pulsa Guardar y aplicar para usarlo").waitFor();
    expect(await otro.locator('[data-seccion="gpu"] [data-dato="hotspot"]').getAttribute("aria-pressed")).toBe("true");
    await expect.poll(() => otro.locator('[data-accion="guardar-hud"]').isEnabled()).toBe(true);
  });

  it.skipIf(!NATIVO)("designs, saves, names and shares the crosshair, and brings one in from CS2", async () => {
    const pagina = await abrir();
    const lado = e2e.lado(pagina);
    await abrirHud(pagina);
    await pagina.locator('[data-pestana-boton="mirilla"]').click();
    const pestana = pagina.locator('[data-pestana="mirilla"]');
    const guardar = pestana.locator('[data-accion="guardar-mirilla"]');
    await guardar.waitFor();
    expect(await guardar.isEnabled()).toBe(false);
    await pestana.getByText("Ctrl+Alt+X", { exact: false }).first().waitFor();

    // Tried on screen while it is edited, then saved: what is stored is what the editor shows.
    await pestana.locator('[data-accion="probar-mirilla"]').click();
    await pestana.locator('[data-campo="forma"]').getByText("Círculo", { exact: true }).click();
    await expect.poll(() => guardar.isEnabled()).toBe(true);
    await guardar.click();
    await pagina.getByText("Mirilla guardada (desactivada)").waitFor();
    await expect.poll(() => guardar.isEnabled()).toBe(false);
    expect(await lado.invocar("mirilla_estado")).toMatchObject({ activa: false, mirilla: { forma: "circulo" } });
    const probadas = (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) => l.cmd === "mirilla_probar");
    expect(probadas.at(-1)?.args).toMatchObject({ mirilla: { forma: "circulo" } });

    await pestana.locator('[data-accion="mis-mirillas"]').click();
    await pagina.locator('[data-campo="nombre-guardado"]').fill("  Verde ");
    await pagina.locator('[data-accion="guardar-nombre"]').click();
    await pagina.getByText("Mis mirillas (1)").waitFor();
    expect(await lado.invocar("mirilla_estado")).toMatchObject({ guardadas: [{ nombre: "Verde", mirilla: { forma: "circulo" } }] });
    await pagina.keyboard.press("Escape");

    await pestana.locator('[data-accion="exportar-mirilla"]').click();
    await pagina.getByText("Código copiado: pégalo donde quieras").waitFor();

    // A CS2 share code of the fixtures, with its hyphens: the T comes in, the position stays.
    const codigos = JSON.parse(readFileSync(resolve(__dirname, "../../tests/fixtures/mirilla/codigos_juegos.json"), "utf8")) as {
      codigos: { nombre: string; codigo: string; mirilla: { forma: string } }[];
    };
    const t = codigos.codigos.find((c) => c.mirilla.forma === "t")!;
    await pestana.locator('[data-accion="importar-mirilla"]').click();
    await pagina.locator('[data-campo="codigo"]').fill(`${t.codigo.slice(0, 9)}-${t.codigo.slice(9)}`);
    await pagina.locator('[data-accion="cargar-codigo"]').click();
    await pagina.getByText("Mirilla de CS2 cargada: pulsa Guardar y aplicar para usarla").waitFor();
    expect(await pestana.locator('[data-campo="forma"]').getByText("T", { exact: true }).getAttribute("aria-pressed")).toBe("true");
    // A text that is no code at all goes to the native side, which says what it expects.
    await pestana.locator('[data-accion="importar-mirilla"]').click();
    await pagina.locator('[data-campo="codigo"]').fill("vrnq-mira-e30");
    await pagina.locator('[data-accion="cargar-codigo"]').click();
    await pagina.getByText("No es un código de mirilla de Vornelle (empieza por VRNQ-MIRA-)").waitFor();
    await pagina.keyboard.press("Escape");

    await pestana.locator('[data-accion="mirilla-cs2"]').click();
    await pagina.getByText("No hay ninguna mirilla de CS2 en este PC").waitFor();
    await pagina.screenshot({ path: captura("mirilla") });
    await pestana.locator('[data-accion="probar-mirilla"]').click();
  });
});

// Against the native side the sensor service's manager answers on a private bus and only the
// administrator's step is faked ("sensores"); "sensoresfallo" makes the install fail.
describe.skipIf(!NATIVO)("the advanced sensors card", () => {
  it("installs the service, reads the processor, and removes it", async () => {
    const pagina = await abrir("?sensores");
    await abrirTuPc(pagina);
    const tarjeta = pagina.locator('[data-prueba="tarjeta-sensores"]');
    await tarjeta.getByText("Apagados").waitFor();
    await tarjeta.getByRole("button", { name: "Activar" }).click();
    await tarjeta.getByText("Activados").waitFor();
    await tarjeta.locator(".linea-sensores", { hasText: "47.5 °C" }).waitFor();
    await pagina.screenshot({ path: captura("sensores-activos") });
    await tarjeta.getByRole("button", { name: "Quitar" }).click();
    await tarjeta.getByText("Apagados").waitFor();
    expect(await tarjeta.locator(".linea-sensores").count()).toBe(0);
  });

  it("says why an install failed and stays off", async () => {
    const pagina = await abrir("?sensores&sensoresfallo");
    await abrirTuPc(pagina);
    const tarjeta = pagina.locator('[data-prueba="tarjeta-sensores"]');
    await tarjeta.getByText("Apagados").waitFor();
    await tarjeta.getByRole("button", { name: "Activar" }).click();
    await tarjeta.getByText("no es solo del administrador o no se puede escribir", { exact: false }).waitFor();
    expect(await tarjeta.getByText("Apagados").count()).toBe(1);
    expect(await tarjeta.getByRole("button", { name: "Activar" }).isEnabled()).toBe(true);
    await pagina.screenshot({ path: captura("sensores-fallo") });
  });
});
