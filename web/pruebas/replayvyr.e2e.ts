// The recorder page and its clip library, walked as a user would on both back ends, checking what
// each action sends. The page's clock is faked and stopped once it has loaded, so the half-second
// wait before a save is stepped through, never slept. Against the native side the fixture machine
// (tests/app/canal_pruebas_test.cpp) holds the clips of "clips" or "seisclips" and the little free
// memory of "ramjusta".
import { spawnSync } from "node:child_process";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { NATIVO, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

const llamadas = (p: Page, cmd: string) =>
  p.evaluate((c) => (window.__llamadasEjemplo ?? []).filter((l) => l.cmd === c).map((l) => l.args), cmd);

const guardados = async (p: Page) => (await llamadas(p, "replay_guardar")).map((a) => a.ajustes as Record<string, unknown>);

async function abrirGrabador(consulta = ""): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 1000 });
  await pagina.locator('[data-tour="replay"] .entrada-menu-boton').click();
  await pagina.locator(".pagina-replay .replay-ajustes").waitFor();
  // Stopped, so time moves only when a walk steps it; from the page's own time, which is the
  // fixture machine's against the native side.
  const ahora = await pagina.evaluate(() => Date.now());
  await pagina.clock.install({ time: ahora });
  await pagina.clock.pauseAt(ahora + 10_000);
  return pagina;
}

/** Sets a range control the way a drag does: the value, then the input event React listens to. */
async function deslizar(control: Locator, valor: number): Promise<void> {
  await control.evaluate((e, v) => {
    const entrada = e as HTMLInputElement;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(entrada, String(v));
    entrada.dispatchEvent(new Event("input", { bubbles: true }));
  }, valor);
}

describe("the recorder page", () => {
  it("stores a clip length typed in either unit, and saves once half a second after the last change", async () => {
    const pagina = await abrirGrabador();
    const campo = pagina.locator('.campo-tiempo[data-campo="Tiempo de cada clip"]');
    const texto = campo.locator("input");
    const unidad = campo.locator("select");
    expect(await unidad.inputValue()).toBe("segundos");

    await unidad.selectOption("minutos");
    expect(await texto.inputValue()).toBe("0,5");
    // Switching the unit stores nothing.
    await pagina.clock.runFor(1000);
    expect(await guardados(pagina)).toEqual([]);

    await texto.fill("2");
    await pagina.clock.runFor(300);
    await texto.fill("2,5");
    await pagina.clock.runFor(499);
    expect(await guardados(pagina)).toEqual([]);
    await pagina.clock.runFor(2);
    await expect.poll(async () => (await guardados(pagina)).map((a) => a.segundos)).toEqual([150]);

    await unidad.selectOption("segundos");
    expect(await texto.inputValue()).toBe("150");
    await texto.fill("3");
    await pagina.clock.runFor(501);
    await expect.poll(async () => (await guardados(pagina)).map((a) => a.segundos)).toEqual([150, 5]);

    // An unreadable entry stores nothing.
    await texto.fill("tres");
    await pagina.clock.runFor(1000);
    expect(await guardados(pagina)).toHaveLength(2);
  });

  it("clamps a custom bit rate to 1…the top and to tenths, putting back an unreadable entry", async () => {
    const pagina = await abrirGrabador();
    await pagina.getByRole("button", { name: "Personalizada" }).click();
    const mbps = pagina.locator('[data-campo="mbps"]');
    await mbps.waitFor();
    // The estimate's normal rate is taken when none was set: the preview's 1440p AV1, or the fixture
    // machine's 1080p screen, whose top is lower.
    expect(await mbps.inputValue()).toBe(NATIVO ? "20" : "24");

    await mbps.fill("0,4");
    await mbps.press("Enter");
    expect(await mbps.inputValue()).toBe("1");
    await mbps.fill("999");
    await mbps.blur();
    expect(await mbps.inputValue()).toBe(NATIVO ? "100" : "130");
    await mbps.fill("12,34");
    await mbps.press("Enter");
    expect(await mbps.inputValue()).toBe("12,3");
    await mbps.fill("mucho");
    await mbps.blur();
    expect(await mbps.inputValue()).toBe("12,3");

    await pagina.clock.runFor(600);
    await expect.poll(async () => (await guardados(pagina)).at(-1)?.mbps).toBe(12.3);
    expect((await guardados(pagina)).at(-1)?.calidad).toBe("personalizada");
  });

  it("captures keys: alone only where it types nothing, never another recorder key", async () => {
    const pagina = await abrirGrabador();
    await pagina.locator('[data-subpestana="grabacion"]').click();
    const grabar = pagina.locator('[data-tecla="tecla_grabar"]');
    const pausa = pagina.locator('[data-tecla="tecla_pausa"]');

    await grabar.locator("button").click();
    await expect.poll(() => grabar.textContent()).toContain("Pulsa la combinación…");
    // A modifier alone keeps the field armed.
    await pagina.keyboard.press("Shift");
    expect(await grabar.textContent()).toContain("Pulsa la combinación…");
    await pagina.keyboard.press("k");
    await expect.poll(() => grabar.textContent()).toContain("Sola se escribiría en el juego: añade Ctrl, Alt o Mayús.");

    await grabar.locator("button").click();
    await pagina.keyboard.press("F9");
    await expect.poll(() => grabar.locator("button").textContent()).toBe("F9");
    expect(await grabar.locator(".texto-error").count()).toBe(0);

    // Alt + F10 is the clip key already.
    await pausa.locator("button").click();
    await pagina.keyboard.press("Alt+F10");
    await expect.poll(() => pausa.textContent()).toContain("Esa ya es otra tecla de Replayvyr: elige otra.");
    expect(await pausa.locator("button").textContent()).toBe("Alt + F8");

    await pausa.locator("button").click();
    await pagina.keyboard.press("Control+Shift+KeyP");
    await expect.poll(() => pausa.locator("button").textContent()).toBe("Ctrl + Mayús + P");

    // Escape leaves the key as it was.
    await pausa.locator("button").click();
    await pagina.keyboard.press("Escape");
    await expect.poll(() => pausa.locator("button").textContent()).toBe("Ctrl + Mayús + P");

    await pagina.clock.runFor(600);
    await expect.poll(async () => (await guardados(pagina)).length).toBe(1);
    const ultimo = (await guardados(pagina))[0];
    expect(ultimo.tecla_grabar).toEqual({ mods: 0, vk: 120, texto: "F9" });
    expect(ultimo.tecla_pausa).toEqual({ mods: 6, vk: 80, texto: "Ctrl + Mayús + P" });
  });

  it("warns when the buffer wants more than half the free memory, and moves it to the disk", async () => {
    const pagina = await abrirGrabador("?ramjusta");
    const aviso = pagina.locator('[data-aviso="ram"]');
    await aviso.waitFor();
    expect(await pagina.locator('[data-caja="memoria"]').getAttribute("data-justa")).toBe("true");
    await aviso.getByRole("button", { name: "Guardarlo en el disco" }).click();
    await expect.poll(() => pagina.locator('[data-caja="memoria"]').textContent()).toContain("Mientras juegas, en el disco");
    expect(await aviso.count()).toBe(0);
    await pagina.clock.runFor(600);
    await expect.poll(async () => (await guardados(pagina)).at(-1)?.en_disco).toBe(true);
  });

  it("opens the streaming page after the testing warning, which leads to the problem report", async () => {
    const pagina = await abrirGrabador();
    await pagina.locator('[data-pestana="directos"]').click();
    const dialogo = pagina.locator(".dialogo", { hasText: "Directos está en pruebas" });
    await dialogo.waitFor();
    await dialogo.getByRole("button", { name: "Entendido" }).click();
    await pagina.locator('[data-pagina="directo"]').waitFor();
    expect(await dialogo.count()).toBe(0);

    // Given once: neither the same tab nor coming back from another brings it back.
    await pagina.locator('[data-pestana="directos"]').click();
    expect(await dialogo.count()).toBe(0);
    await pagina.locator('[data-pestana="ajustes"]').click();
    await pagina.locator('[data-pestana="directos"]').click();
    await pagina.locator('[data-pagina="directo"]').waitFor();
    expect(await dialogo.count()).toBe(0);

    // Where it was never closed, it leads to the problem report.
    await pagina.evaluate(() => localStorage.removeItem("kestrun_aviso_directos_pruebas"));
    await pagina.locator('[data-pestana="ajustes"]').click();
    await pagina.locator('[data-pestana="directos"]').click();
    await dialogo.getByRole("button", { name: "Avisar de un fallo" }).click();
    await pagina.locator(".dialogo", { hasText: "Sugerencias y problemas" }).waitFor();
  });
});

// The native fixture's seven clips are stand-in bytes unless the scenario says "editor", which
// makes them real recordings of thirty seconds with a key frame every three, like the preview's.
const itNativo = it.skipIf(!NATIVO);

async function abrirClips(consulta = ""): Promise<Page> {
  // Against the native side the fixture machine holds the seven clips unless told otherwise.
  const pagina = await abrirGrabador(NATIVO && !consulta.includes("seisclips") ? (consulta ? `${consulta}&clips` : "?clips") : consulta);
  await pagina.locator('[data-pestana="clips"]').click();
  return pagina;
}

const nombres = (p: Page) => p.locator(".clip-entrada .clip-nombre").allTextContents();

describe("the clip library", () => {
  it("filters by game, kind and search, each only when it can narrow the list", async () => {
    const pagina = await abrirClips();
    await pagina.locator(".clip-entrada").first().waitFor();
    expect(await nombres(pagina)).toHaveLength(7);
    const juego = pagina.locator('[data-filtro="juego"]');
    expect(await juego.locator("option").allTextContents()).toEqual([
      "Todos (7)",
      "Baldur's Gate 3 (1)",
      "Counter-Strike 2 (2)",
      "Elden Ring (4)",
    ]);
    expect(await pagina.locator('[data-filtro="tipo"] button').allTextContents()).toEqual(["Todo", "Repeticiones", "Grabaciones", "Clips"]);

    await pagina.locator('[data-filtro="buscar"]').fill("  AS CON ");
    expect(await nombres(pagina)).toEqual(["As con la AWP"]);
    await pagina.locator('[data-filtro="buscar"]').fill("");

    await juego.selectOption("Counter-Strike 2");
    expect(await nombres(pagina)).toHaveLength(2);
    // Both of its clips are replays: nothing to choose between.
    expect(await pagina.locator('[data-filtro="tipo"]').count()).toBe(0);

    await juego.selectOption("Elden Ring");
    await pagina.locator('[data-filtro="tipo"] [data-tipo="grabaciones"]').click();
    expect(await nombres(pagina)).toEqual(["Elden Ring 2026-12-11 21-00-00"]);
    await pagina.locator('[data-filtro="buscar"]').fill("nada de esto");
    await pagina.getByText("Nada con estos filtros.").waitFor();
  });

  it("has no search field at six clips, and no game or kind filter for one game of one kind", async () => {
    const pagina = await abrirClips("?seisclips");
    await pagina.locator(".clip-entrada").first().waitFor();
    expect(await nombres(pagina)).toHaveLength(6);
    expect(await pagina.locator("[data-filtro]").count()).toBe(0);
  });

  it("opens the last clip from the recorder page's card", async () => {
    const pagina = await abrirGrabador("?editor");
    // The recordings folder is the machine's, which the native side makes afresh each run.
    const ultimo = (await pagina.locator(".replay-ultimo-clip .texto-tenue").textContent()) ?? "";
    expect(ultimo).toMatch(/\/Videos\/Replayvyr\/Elden Ring\/Elden Ring 2026-12-13 22-10-05\.mkv$/);
    await pagina.locator('[data-accion="ver-y-editar"]').click();
    await pagina.locator(`.clip-entrada.clip-elegido[data-ruta="${ultimo}"]`).waitFor();
    await pagina.locator(`.clip-abierto[data-ruta="${ultimo}"]`).waitFor();
    expect(await llamadas(pagina, "replay_abrir_clip")).toEqual([{ ruta: ultimo }]);
  });

  itNativo("shows in red why a clip cannot be opened", async () => {
    const pagina = await abrirClips();
    await pagina.locator(".clip-entrada .clip-nombre").first().click();
    const error = pagina.locator('[data-dato="error-abrir"]');
    await error.waitFor();
    // The fixture's MP4 holds no boxes at all.
    expect(await error.textContent()).toBe("Este clip no tiene un vídeo que se pueda editar");
    expect(await error.getAttribute("class")).toContain("texto-error");
  });

  itNativo("cuts a recorded clip, mutes a track and exports it plain and vertical", async () => {
    const pagina = await abrirClips("?clipreal");
    const real = pagina.locator('.clip-entrada[data-ruta$="Elden Ring 2026-12-15 21-00-00.mkv"]');
    await real.locator(".clip-nombre").click();
    const recorte = pagina.locator('[data-dato="recorte"]');
    await recorte.waitFor({ timeout: 60_000 });
    expect(await recorte.textContent()).toBe("Recorte: 0:00.0 – 0:02.0 (0:02.0)");
    expect(await pagina.locator(".clip-linea .clip-clave").count()).toBe(2);
    expect(await pagina.locator(".clip-pista").count()).toBe(2);
    // The start snaps back to the key frame of 1 s.
    await deslizar(pagina.locator('[data-control="desde"]'), 1.4);
    await expect.poll(() => recorte.textContent()).toBe("Recorte: 0:01.0 – 0:02.0 (0:01.0)");
    await pagina.locator('.clip-pista[data-pista="2"] button').first().click();

    const exportar = pagina.locator('[data-accion="exportar"]').last();
    const resultado = pagina.locator('[data-dato="resultado"]');
    await exportar.click();
    await expect.poll(() => resultado.textContent(), { timeout: 60_000 }).toContain("Guardado: Clip 1 - Elden Ring - 2026-12-15 21-00-00.mkv");
    await pagina.locator(".clip-exportar label", { hasText: "En vertical" }).locator("button").click();
    await exportar.click();
    await expect.poll(() => resultado.textContent(), { timeout: 120_000 }).toContain("Guardado: Clip 2 - Elden Ring - 2026-12-15 21-00-00.mp4");

    // The library lists both; ffprobe reads them.
    const nuevos = pagina.locator('.clip-entrada[data-ruta*="/Clips/Clip "]');
    await expect.poll(() => nuevos.count()).toBe(2);
    const rutas = await nuevos.evaluateAll((l) => l.map((e) => e.getAttribute("data-ruta") ?? ""));
    const leido = (r: string) =>
      spawnSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", r], {
        encoding: "utf8",
      }).stdout.trim();
    const vertical = rutas.find((r) => r.endsWith(".mp4"))!;
    const plano = rutas.find((r) => r.endsWith(".mkv"))!;
    expect(leido(vertical)).toBe("h264,1080,1920");
    expect(leido(plano)).toBe("h264,64,48");
    // The plain one kept the one track left on, and the second of the cut.
    await pagina.locator(`.clip-entrada[data-ruta="${plano}"] .clip-nombre`).click();
    await expect.poll(() => recorte.textContent(), { timeout: 60_000 }).toBe("Recorte: 0:00.0 – 0:01.0 (0:01.0)");
    expect(await pagina.locator(".clip-pista").count()).toBe(1);
  });

  it("snaps the cut start to the key frame at or before the chosen time", async () => {
    const pagina = await abrirClips("?editor");
    await pagina.locator(".clip-entrada .clip-nombre").first().click();
    const recorte = pagina.locator('[data-dato="recorte"]');
    await recorte.waitFor();
    expect(await recorte.textContent()).toBe("Recorte: 0:00.0 – 0:30.0 (0:30.0)");
    const desde = pagina.locator('[data-control="desde"]');
    await deslizar(desde, 12.3);
    await expect.poll(() => recorte.textContent()).toBe("Recorte: 0:12.0 – 0:30.0 (0:18.0)");
    await deslizar(desde, 14.9995);
    await expect.poll(() => recorte.textContent()).toBe("Recorte: 0:15.0 – 0:30.0 (0:15.0)");
    // The end keeps half a second after the start.
    await deslizar(pagina.locator('[data-control="hasta"]'), 15.1);
    await expect.poll(() => recorte.textContent()).toBe("Recorte: 0:15.0 – 0:15.5 (0:00.5)");
    // The export sends the cut as it stands, and its clip joins the list.
    await pagina.locator('[data-accion="exportar"]').last().click();
    await expect.poll(() => pagina.locator('[data-dato="resultado"]').textContent()).toContain("Guardado: Clip 1 - Elden Ring - ");
    expect((await llamadas(pagina, "replay_exportar"))[0]).toMatchObject({ exportar: { desde: 15, hasta: 15.5, juntar: false, vertical: null } });
    await pagina.locator(".clip-entrada .clip-nombre", { hasText: "Clip 1 - Elden Ring - " }).waitFor();
  });

  it("warns before uploading a clip a browser may not play, and keeps the link it gets", async () => {
    const pagina = await abrirClips("?editor&clipsnube");
    const pregunta = pagina.locator(".dialogo", { hasText: "Se sube a tu nube." });
    const subir = async (n: number) => {
      await pagina.locator(".clip-entrada .clip-nombre").nth(n).click();
      await pagina.locator('[data-accion="subir"]').click();
      await pregunta.waitFor();
    };
    await subir(0);
    expect(await pregunta.locator('[data-dato="aviso-formato"]').count()).toBe(0);
    await pregunta.getByRole("button", { name: "Cancelar" }).click();

    await subir(1);
    expect(await pregunta.locator('[data-dato="aviso-formato"]').textContent()).toBe(
      "Para que se vea en el navegador sin descargar, mejor un clip MP4 en H.264. Este (H.264 · MKV) puede que haya que descargarlo.",
    );
    await pregunta.locator('[data-accion="confirmar-subir"]').click();
    await expect.poll(() => pagina.locator('[data-dato="resultado"]').textContent()).toContain("Subido. Enlace copiado: pégalo donde quieras.");
    const entrada = pagina.locator(".clip-entrada").nth(1);
    await entrada.getByRole("button", { name: "Copiar enlace" }).waitFor();
    await entrada.locator('[data-dato="nube"]').waitFor();
  });

  it("offers VLC for a clip the page cannot play, handing it the clip's path", async () => {
    const pagina = await abrirClips("?editor&vlc");
    const entrada = pagina.locator(".clip-entrada").nth(2);
    const ruta = await entrada.getAttribute("data-ruta");
    await entrada.locator(".clip-nombre").click();
    await pagina.locator('[data-dato="sin-video"]').getByText("No se puede ver aquí este clip. Lo demás funciona igual.").waitFor();
    await pagina.locator('[data-accion="vlc"]').click();
    await expect.poll(() => llamadas(pagina, "replay_abrir_con_vlc")).toEqual([{ ruta }]);
  });

  it("removes from the cloud first, and keeps the local file when that fails", async () => {
    const pagina = await abrirClips("?clipsnube&nubefalla");
    const entrada = pagina.locator(".clip-entrada").first();
    await entrada.locator('[data-dato="nube"]').waitFor();
    const ruta = await entrada.getAttribute("data-ruta");
    await entrada.hover();
    await entrada.locator('[data-accion="papelera"]').click();
    const dialogo = pagina.locator(".dialogo", { hasText: "Este clip también está en la nube. ¿De dónde lo borro?" });
    await dialogo.locator('[data-borrar="ambos"]').click();
    await expect.poll(() => entrada.locator(".texto-error").textContent()).toContain("Google Drive respondió con un error (HTTP 503)");
    expect(await llamadas(pagina, "replay_borrar_de_nube")).toEqual([{ ruta }]);
    expect(await llamadas(pagina, "replay_borrar_clip")).toEqual([]);
    expect(await pagina.locator(`.clip-entrada[data-ruta="${ruta}"]`).count()).toBe(1);
  });

  it("removes from both in order cloud then PC, and asks plainly for a local clip", async () => {
    const pagina = await abrirClips("?clipsnube");
    const entrada = pagina.locator(".clip-entrada").first();
    await entrada.locator('[data-dato="nube"]').waitFor();
    const ruta = await entrada.getAttribute("data-ruta");
    await entrada.hover();
    await entrada.locator('[data-accion="papelera"]').click();
    await pagina.locator('.dialogo [data-borrar="ambos"]').click();
    await expect.poll(() => pagina.locator(`.clip-entrada[data-ruta="${ruta}"]`).count()).toBe(0);
    const orden = (await pagina.evaluate(() => window.__llamadasEjemplo ?? []))
      .filter((l) => l.cmd === "replay_borrar_de_nube" || l.cmd === "replay_borrar_clip")
      .map((l) => l.cmd);
    expect(orden).toEqual(["replay_borrar_de_nube", "replay_borrar_clip"]);

    const local = pagina.locator(".clip-entrada").first();
    await local.hover();
    await local.locator('[data-accion="papelera"]').click();
    const pregunta = pagina.locator(".dialogo", { hasText: "¿A la papelera?" });
    await pregunta.waitFor();
    expect(await pregunta.locator('[data-borrar="nube"]').count()).toBe(0);
  });

  it("renames inline, keeping nothing for an empty or unchanged name and putting the old one back on refusal", async () => {
    const pagina = await abrirClips();
    const entrada = pagina.locator(".clip-entrada").nth(1);
    const ruta = await entrada.getAttribute("data-ruta");
    await entrada.hover();
    await entrada.locator('[data-accion="renombrar"]').click();
    await entrada.locator(".clip-renombrar input").fill("   ");
    await entrada.locator(".clip-renombrar input").press("Enter");
    expect(await llamadas(pagina, "replay_renombrar")).toEqual([]);

    await entrada.locator('[data-accion="renombrar"]').click();
    // The preview refuses a slash; the native side refuses a name another clip of the game holds.
    await entrada.locator(".clip-renombrar input").fill(NATIVO ? "Elden Ring 2026-12-08 18-05-30" : "a/b");
    await entrada.locator(".clip-renombrar input").press("Enter");
    await expect.poll(() => entrada.locator(".texto-error").count()).toBe(1);
    expect(await entrada.locator(".clip-nombre").textContent()).toBe("Elden Ring 2026-12-13 22-10-05");

    await entrada.locator('[data-accion="renombrar"]').click();
    await entrada.locator(".clip-renombrar input").fill("  Jefe final ");
    await entrada.locator(".clip-renombrar input").press("Enter");
    await expect.poll(() => nombres(pagina)).toContain("Jefe final");
    expect((await llamadas(pagina, "replay_renombrar")).at(-1)).toEqual({ ruta, nombre: "Jefe final" });
  });
});

describe.runIf(NATIVO)("the recorder page against the real native side", () => {
  it("saves what the fields store through the native settings reader, which reads it back", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url, undefined, { width: 1400, height: 1000 });
    const nativo = e2e.lado(pagina);
    await pagina.locator('[data-tour="replay"] .entrada-menu-boton').click();
    await pagina.locator(".pagina-replay .replay-ajustes").waitFor();

    const campo = pagina.locator('.campo-tiempo[data-campo="Tiempo de cada clip"]');
    await campo.locator("select").selectOption("minutos");
    await campo.locator("input").fill("2,5");
    await pagina.getByRole("button", { name: "Personalizada" }).click();
    const mbps = pagina.locator('[data-campo="mbps"]');
    await mbps.fill("0,4");
    await mbps.press("Enter");
    await pagina.locator('[data-subpestana="grabacion"]').click();
    const grabar = pagina.locator('[data-tecla="tecla_grabar"]');
    await grabar.locator("button").click();
    await pagina.keyboard.press("F9");
    await expect.poll(() => grabar.locator("button").textContent()).toBe("F9");

    const leidos = async () => ((await nativo.invocar("replay_estado")) as { ajustes: Record<string, unknown> }).ajustes;
    await expect.poll(async () => (await leidos()).tecla_grabar, { timeout: 60_000 }).toEqual({ mods: 0, vk: 120, texto: "F9" });
    const a = await leidos();
    expect([a.segundos, a.calidad, a.mbps]).toEqual([150, "personalizada", 1]);
    expect(await pagina.locator(".replay-error-accion").count()).toBe(0);
  });
});
