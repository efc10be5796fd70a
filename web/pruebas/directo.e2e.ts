// The streaming page in the recorder's "Directos" tab, walked as a user would on both back ends:
// a server and key saved (the key never kept by the page), platforms chosen, the scene editor and
// the chat settings. Against the native side every change is read back from the native side.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { connect, createServer } from "node:net";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

const llamadas = (p: Page, cmd: string) =>
  p.evaluate((c) => (window.__llamadasEjemplo ?? []).filter((l) => l.cmd === c).map((l) => l.args), cmd);

async function abrirDirectos(consulta = ""): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1500, height: 1000 });
  await pagina.locator('[data-tour="replay"] .entrada-menu-boton').click();
  await pagina.locator('[data-pestana="directos"]').click();
  await pagina.getByRole("button", { name: "Entendido" }).click();
  await pagina.locator("[data-pagina=directo]").waitFor();
  return pagina;
}

/** A loopback port nothing listens on once it is answered. */
const puertoLibre = () =>
  new Promise<number>((listo) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const p = (s.address() as { port: number }).port;
      s.close(() => listo(p));
    });
  });

/** Whether something accepts connections on the loopback port. */
const escucha = (puerto: number) =>
  new Promise<boolean>((listo) => {
    const s = connect(puerto, "127.0.0.1", () => {
      s.destroy();
      listo(true);
    }).on("error", () => listo(false));
  });

/** Runs `f` with the native side capturing a virtual screen of its own. */
async function conPantalla(f: () => Promise<void>): Promise<void> {
  const pantalla = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "640x360x24", "-nolisten", "tcp"], { stdio: ["ignore", "pipe", "ignore"] });
  const numero = await new Promise<string>((listo) => pantalla.stdout!.once("data", (d) => listo(String(d).trim())));
  const antes = process.env.DISPLAY;
  process.env.DISPLAY = `:${numero}`;
  try {
    await f();
    // The native side ends while its screen is still there: Xlib ends a process whose display
    // goes away under it.
    await e2e.terminar();
  } finally {
    pantalla.kill();
    if (antes === undefined) delete process.env.DISPLAY;
    else process.env.DISPLAY = antes;
  }
}

interface Ajustes {
  elegidas: string[];
  destinos: { id: string; servidor: string; tiene_clave: boolean }[];
  escenas: { propias: { id: string; elementos: { tipo: string; texto: string; x: number; y: number; ancho: number; alto: number }[] }[]; chat: { twitch: string; filtro: { bots: boolean } } };
}

/** "Otro servidor" switched on, with a loopback server and a key, then back on the live tab. */
async function elegirOtroServidor(pagina: Page, puerto: number): Promise<void> {
  await pagina.locator('[data-pestana-directo="directo"]').click();
  await pagina.locator('[data-plataforma="otro"] [role="switch"]').click();
  await pagina.locator('[data-pestana-directo="ajustes"]').click();
  await pagina.locator('[data-sub-directo="conexiones"]').click();
  await pagina.locator('[data-elegir-plataforma="otro"]').click();
  await pagina.locator('[data-campo="servidor"]').fill(`rtmp://127.0.0.1:${puerto}/app`);
  await pagina.locator('[data-campo="clave"]').fill("k");
  await pagina.locator('[data-pestana-directo="directo"]').click();
}

/** The phase of "Otro servidor"'s row, or the page's error when starting failed. */
const faseDe = async (pagina: Page) =>
  (await pagina.locator('[data-destino="otro"]').getAttribute("data-fase").catch(() => null)) ??
  (await pagina.locator("[data-error-directo]").textContent().catch(() => null));

describe("the streaming page", () => {
  it("saves a server and a key for another server, empties the key field and starts only with a choice", async () => {
    const pagina = await abrirDirectos();
    await expect.poll(() => pagina.locator("[data-empezar]").textContent()).toBe("Elige dónde emitir.");
    expect(await pagina.locator("[data-empezar]").isDisabled()).toBe(true);

    await pagina.locator('[data-pestana-directo="ajustes"]').click();
    await pagina.locator('[data-sub-directo="conexiones"]').click();
    await pagina.locator('[data-elegir-plataforma="otro"]').click();
    const clave = pagina.locator('[data-campo="clave"]');
    await expect.poll(() => clave.getAttribute("placeholder")).toBe("Pega aquí tu clave");
    const servidor = pagina.locator('[data-campo="servidor"]');
    await servidor.fill("rtmp://127.0.0.1:19350/app");
    await clave.fill("clave_del_directo");
    await pagina.getByRole("button", { name: "Guardar", exact: true }).click();
    await expect.poll(() => clave.getAttribute("placeholder")).toBe("Guardada (escribe otra para cambiarla)");
    expect(await clave.inputValue()).toBe("");
    expect(await pagina.content()).not.toContain("clave_del_directo");
    // The server is saved when its field is left, without touching the key; the key once.
    const guardados = await llamadas(pagina, "replay_directo_guardar");
    expect(guardados).toEqual([
      expect.objectContaining({ plataforma: "otro", servidor: "rtmp://127.0.0.1:19350/app", clave: null }),
      expect.objectContaining({ plataforma: "otro", servidor: "rtmp://127.0.0.1:19350/app", clave: "clave_del_directo" }),
    ]);

    await pagina.locator('[data-pestana-directo="directo"]').click();
    await pagina.locator('[data-plataforma="otro"] [role="switch"]').click();
    await expect.poll(() => pagina.locator("[data-empezar]").textContent()).toMatch(/^Empezar el directo en /);
    await expect.poll(() => pagina.locator("[data-subida]").textContent()).toBe("Necesitas unos 6,2 Mbps de subida en tu internet (y algo de margen).");
    await expect.poll(() => pagina.locator('[data-plataforma="otro"]').textContent()).toContain("Clave guardada");
    expect(await llamadas(pagina, "replay_directo_elegir")).toEqual([{ plataformas: ["otro"] }]);
    await pagina.screenshot({ path: captura("directo"), fullPage: true });

    if (NATIVO) {
      const a = (await e2e.lado(pagina).invocar("replay_directo_ajustes")) as Ajustes;
      expect(a.elegidas).toEqual(["otro"]);
      expect(a.destinos.find((d) => d.id === "otro")).toMatchObject({ servidor: "rtmp://127.0.0.1:19350/app", tiene_clave: true });
      expect(JSON.stringify(a)).not.toContain("clave_del_directo");
    }
  });

  it("keeps what was typed in the server field and the quality row, with nothing moving under the pointer", async () => {
    const pagina = await abrirDirectos();
    await pagina.locator('[data-pestana-directo="ajustes"]').click();
    await pagina.locator('[data-sub-directo="conexiones"]').click();
    await pagina.locator('[data-elegir-plataforma="otro"]').click();
    const servidor = pagina.locator('[data-campo="servidor"]');
    await servidor.fill("");
    // Typed key by key, as a user types: nothing is saved half-typed.
    await servidor.pressSequentially("rtmps://127.0.0.1:1935/app");
    const guardados = async () => (await llamadas(pagina, "replay_directo_guardar")).filter((a) => a.plataforma === "otro").map((a) => a.servidor);
    expect((await guardados()).filter((s) => s !== "" && s !== "rtmps://127.0.0.1:1935/app")).toEqual([]);
    // The user moves on to the quality settings: leaving the field saves it whole.
    await pagina.locator('[data-sub-directo="calidad"]').click();
    await expect.poll(async () => (await guardados()).at(-1)).toBe("rtmps://127.0.0.1:1935/app");

    const fila = pagina.locator('[data-calidad-plataforma="otro"]');
    const mbps = fila.locator('[data-campo="mbps"]');
    const lista = fila.locator('select[aria-label="Resolución"]');
    const volver = fila.locator("[data-volver-mbps]");
    await lista.scrollIntoViewIfNeeded();
    const sitio = async () => JSON.stringify([await lista.boundingBox(), await volver.boundingBox(), await mbps.boundingBox()]);
    const antes = await sitio();
    await mbps.click();
    await mbps.press("Control+a");
    for (const tecla of ["7", ",", "5"]) {
      await mbps.press(tecla);
      expect(await sitio()).toBe(antes);
    }
    // The next click lands on the resolution list it was aimed at: the save as the field is left
    // moves nothing, and "Volver a" shows in the place kept for it.
    await lista.click();
    await pagina.keyboard.press("Escape");
    await expect.poll(() => volver.isVisible()).toBe(true);
    expect(await sitio()).toBe(antes);
    await lista.selectOption("720");
    await expect.poll(async () => (await llamadas(pagina, "replay_directo_guardar")).at(-1)).toMatchObject({ plataforma: "otro", mbps: 7.5, resolucion: "720" });
    expect(await mbps.inputValue()).toBe("7,5");
    if (!NATIVO) return;

    // What the native side keeps is what the page shows again after a reload.
    const a = (await e2e.lado(pagina).invocar("replay_directo_ajustes")) as { destinos: { id: string; servidor: string; mbps: number; resolucion: string }[] };
    expect(a.destinos.find((d) => d.id === "otro")).toMatchObject({ servidor: "rtmps://127.0.0.1:1935/app", mbps: 7.5, resolucion: "720" });
    await pagina.reload();
    await pagina.locator('[data-tour="replay"] .entrada-menu-boton').click();
    await pagina.locator('[data-pestana="directos"]').click();
    // The testing notice was given once: the reload does not bring it back.
    expect(await pagina.locator(".dialogo", { hasText: "Directos está en pruebas" }).count()).toBe(0);
    await pagina.locator('[data-pestana-directo="ajustes"]').click();
    await pagina.locator('[data-sub-directo="calidad"]').click();
    await expect.poll(() => mbps.inputValue()).toBe("7,5");
    expect(await lista.inputValue()).toBe("720");
    await pagina.locator('[data-sub-directo="conexiones"]').click();
    await pagina.locator('[data-elegir-plataforma="otro"]').click();
    await expect.poll(() => servidor.inputValue()).toBe("rtmps://127.0.0.1:1935/app");
  });

  it.runIf(NATIVO)("a stream key the server refuses gives its sentence at once, with no summary and no recording", async () => {
    // nginx refusing every publish, as a server checking the key does: it hangs up after "publish".
    const puerto = await puertoLibre();
    const carpeta = mkdtempSync(join(tmpdir(), "kestrun-rechazo-"));
    writeFileSync(
      join(carpeta, "nginx.conf"),
      `load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\ndaemon off;\nmaster_process off;\npid ${carpeta}/nginx.pid;\n` +
        `error_log ${carpeta}/error.log info;\nevents {}\nrtmp {\n  server {\n    listen 127.0.0.1:${puerto};\n` +
        `    application app {\n      live on;\n      deny publish all;\n    }\n  }\n}\n`,
    );
    const nginx = spawn("nginx", ["-p", carpeta, "-c", join(carpeta, "nginx.conf")], { stdio: "ignore" });
    try {
      await expect.poll(() => escucha(puerto), { timeout: 30_000 }).toBe(true);
      await conPantalla(async () => {
        const pagina = await abrirDirectos();
        const lado = e2e.lado(pagina);
        await pagina.locator('[data-pestana-directo="ajustes"]').click();
        await pagina.locator('[data-sub-directo="general"]').click();
        await pagina.locator('.directo-fila:has(.directo-fila-titulo:text-is("Grabar el directo")) [role="switch"]').click();
        await expect.poll(async () => ((await lado.invocar("replay_directo_ajustes")) as { general: { grabar_directo: boolean } }).general.grabar_directo).toBe(true);
        await elegirOtroServidor(pagina, puerto);
        const empezado = Date.now();
        await pagina.locator("[data-empezar]").click();
        const frase = "Otro servidor no acepta la clave de emisión (el servidor ha cerrado la conexión). Cópiala otra vez de su panel.";
        // The sentence names the platform: the line does not name it twice.
        await expect.poll(() => pagina.locator('[data-error-destino="otro"]').textContent().catch(() => null), { timeout: 60_000 }).toBe(frase);
        // Refused once, not retried for seconds as a dropped connection would be.
        expect(Date.now() - empezado).toBeLessThan(10_000);
        await expect.poll(async () => ((await lado.invocar("replay_directo_estado")) as { activo: boolean }).activo, { timeout: 30_000 }).toBe(false);
        expect(await pagina.locator("[data-resumen]").count()).toBe(0);
        await pagina.screenshot({ path: captura("directo-clave-rechazada"), fullPage: true });
        // The stream never went on air: its recording folder holds no file.
        const ajustes = (await lado.invocar("replay_estado")) as { carpeta: string };
        const grabaciones = join(ajustes.carpeta, "Directos", "Grabaciones");
        expect(existsSync(grabaciones) ? readdirSync(grabaciones) : []).toEqual([]);
      });
    } finally {
      nginx.kill();
      rmSync(carpeta, { recursive: true, force: true });
    }
  });

  it("measures the upload and offers its advice", async () => {
    const pagina = await abrirDirectos();
    await pagina.locator('[data-plataforma="twitch"] [role="switch"]').click();
    await pagina.locator('[data-pestana-directo="ajustes"]').click();
    await pagina.locator('[data-sub-directo="calidad"]').click();
    await pagina.locator("[data-medir]").click();
    // Measuring asks the network; the walk only needs an answer or its sentence, never a hang.
    await expect.poll(async () => (await pagina.locator("[data-consejo], [data-medidor] .texto-error").count()) > 0, { timeout: 90_000 }).toBe(true);
    expect(await llamadas(pagina, "replay_directo_medir_subida")).toHaveLength(1);
  });

  it("keeps a text added in the scene editor where it was dragged, after a reload", async () => {
    const pagina = await abrirDirectos();
    await pagina.locator('[data-anadir-tipo="texto"]').click();
    const caja = pagina.locator('[data-lienzo] [data-tipo="texto"]');
    await caja.waitFor();
    await pagina.locator("[data-lienzo]").scrollIntoViewIfNeeded();
    const lienzo = (await pagina.locator("[data-lienzo]").boundingBox())!;
    const b = (await caja.boundingBox())!;
    // Dragged well past the right edge: it stops at 1 minus its width.
    await pagina.mouse.move(b.x + 20, b.y + b.height / 2);
    await pagina.mouse.down();
    await pagina.mouse.move(b.x + 20 + lienzo.width * 0.6, b.y + b.height / 2 + lienzo.height * 0.3, { steps: 5 });
    await pagina.mouse.up();
    // Then made smaller from its bottom-right corner.
    const asa = pagina.locator('[data-lienzo] [data-asa="se"]');
    const a = (await asa.boundingBox())!;
    // Taken from its inner half: the canvas clips what lies past its edge.
    await pagina.mouse.move(a.x + 2, a.y + 2);
    await pagina.mouse.down();
    await pagina.mouse.move(a.x - lienzo.width * 0.2, a.y + lienzo.height * 0.1, { steps: 5 });
    await pagina.mouse.up();
    const ultimo = async () => {
      const l = await llamadas(pagina, "replay_directo_escenas");
      return (l.at(-1)?.escenas as Ajustes["escenas"] | undefined)?.propias[0].elementos.find((e) => e.tipo === "texto");
    };
    await expect.poll(async () => (await llamadas(pagina, "replay_directo_escenas")).length).toBe(3);
    const puesto = (await ultimo())!;
    expect(puesto.x).toBeCloseTo(0.2, 2);
    expect(puesto.ancho).toBeCloseTo(0.6, 1);
    expect(puesto.y).toBeCloseTo(0.35, 1);
    await pagina.screenshot({ path: captura("directo-escenas"), fullPage: true });
    if (!NATIVO) return;

    await pagina.reload();
    await pagina.locator('[data-tour="replay"] .entrada-menu-boton').click();
    await pagina.locator('[data-pestana="directos"]').click();
    const otra = pagina.locator('[data-lienzo] [data-tipo="texto"]');
    await otra.waitFor();
    await pagina.locator("[data-lienzo]").scrollIntoViewIfNeeded();
    const l2 = (await pagina.locator("[data-lienzo]").boundingBox())!;
    const b2 = (await otra.boundingBox())!;
    expect((b2.x - l2.x) / l2.width).toBeCloseTo(puesto.x, 2);
    expect(b2.width / l2.width).toBeCloseTo(puesto.ancho, 2);
  });

  it("saves the chat channel, its filter and the alerts", async () => {
    const pagina = await abrirDirectos();
    const canal = pagina.locator('[data-campo="canal-twitch"]');
    await canal.fill("lalila");
    await canal.blur();
    await pagina.locator('[data-anadir-tipo="chat"]').click();
    await pagina.locator("[data-filtro]").waitFor();
    await pagina.locator('[data-filtro] label:has-text("Bots conocidos") [role="switch"]').click();
    await pagina.locator('[data-anadir-tipo="alertas"]').click();
    await pagina.locator('[data-alertas] label:has-text("Seguidores nuevos") [role="switch"]').click();
    await expect.poll(async () => {
      const l = await llamadas(pagina, "replay_directo_escenas");
      const e = l.at(-1)?.escenas as (Ajustes["escenas"] & { alertas: { seguidores: boolean } }) | undefined;
      return [e?.chat.twitch, e?.chat.filtro.bots, e?.alertas.seguidores];
    }).toEqual(["lalila", true, false]);
    if (NATIVO) {
      const a = (await e2e.lado(pagina).invocar("replay_directo_ajustes")) as Ajustes & { escenas: { alertas: { seguidores: boolean } } };
      expect([a.escenas.chat.twitch, a.escenas.chat.filtro.bots, a.escenas.alertas.seguidores]).toEqual(["lalila", true, false]);
    }
  });

  it.runIf(NATIVO)("streams to a loopback receiver, stops and shows the summary", async () => {
    const puerto = await puertoLibre();
    const carpeta = mkdtempSync(join(tmpdir(), "kestrun-directo-"));
    const archivo = join(carpeta, "recibido.flv");
    const receptor = spawn("ffmpeg", ["-v", "error", "-listen", "1", "-f", "flv", "-i", `rtmp://127.0.0.1:${puerto}/app/k`, "-c", "copy", archivo], { stdio: "ignore" });
    const fin = new Promise((listo) => receptor.on("exit", listo));
    try {
      // The stream carries a real screen: the native side captures a virtual one.
      await conPantalla(async () => {
        const pagina = await abrirDirectos();
        await elegirOtroServidor(pagina, puerto);
        await pagina.locator("[data-empezar]").click();
        await expect.poll(() => faseDe(pagina), { timeout: 90_000 }).toBe("directo");
        // The live preview: the native side's picture of what the viewers see.
        const previa = pagina.locator("img[data-previa]");
        await previa.waitFor({ timeout: 30_000 });
        expect(await previa.getAttribute("src")).toMatch(/^data:image\/jpeg;base64,/);
        await pagina.screenshot({ path: captura("directo-previa"), fullPage: true });
        // The receiver writes its file once it has probed the stream: a stop before that (a loaded
        // machine's first seconds) leaves it with nothing to keep.
        await expect.poll(() => existsSync(archivo) && statSync(archivo).size > 0, { timeout: 90_000 }).toBe(true);
        await pagina.locator("[data-parar]").click();
        await pagina.locator("[data-resumen]").waitFor({ timeout: 60_000 });
        expect(await llamadas(pagina, "replay_directo_parar")).toEqual([{ plataforma: null }]);
        // The receiver got a stream that decodes.
        await fin;
        expect(statSync(archivo).size).toBeGreaterThan(0);
        const probado = spawnSync("ffprobe", ["-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", archivo], { encoding: "utf8" });
        expect(probado.stdout).toContain("h264");
      });
    } finally {
      receptor.kill();
      rmSync(carpeta, { recursive: true, force: true });
    }
  });

  it.runIf(NATIVO)("stops with a delay, shows when the stream ends there, and stops at once", async () => {
    // Nothing connects while the delay holds the stream back: the server is a closed port.
    const puerto = await puertoLibre();
    await conPantalla(async () => {
      const pagina = await abrirDirectos();
      const lado = e2e.lado(pagina);
      await pagina.locator('[data-pestana-directo="ajustes"]').click();
      await pagina.locator('[data-sub-directo="general"]').click();
      const retraso = pagina.locator('[data-campo="retraso"]');
      await retraso.fill("30");
      await retraso.blur();
      // The stream is also recorded, from the moment it is on air: while the delay holds it
      // back nothing is, so no recording runs.
      await pagina.locator('.directo-fila:has(.directo-fila-titulo:text-is("Grabar el directo")) [role="switch"]').click();
      type General = { retraso: number; grabar_directo: boolean };
      await expect.poll(async () => ((await lado.invocar("replay_directo_ajustes")) as { general: General }).general).toMatchObject({ retraso: 30, grabar_directo: true });
      await elegirOtroServidor(pagina, puerto);
      await pagina.locator("[data-empezar]").click();

      // The page runs on the fixture machine's clock, which stands still: what it shows is the
      // native side's time against that clock, to the second.
      const ahora = await pagina.evaluate(() => Date.now());
      const mmss = (ms: number) => {
        const s = Math.max(0, Math.floor(ms / 1000));
        return `${String(Math.floor(s / 60)).padStart(2, "0")}:${String(s % 60).padStart(2, "0")}`;
      };
      type Destino = { id: string; nombre: string; empieza: number; acaba: number };
      type Estado = { destinos: Destino[]; grabacion: { segundos: number } | null };
      const estado = async () => (await lado.invocar("replay_directo_estado")) as Estado;
      const destino = async () => (await estado()).destinos.find((d) => d.id === "otro");
      const fase = pagina.locator('[data-destino="otro"] .directo-fase');
      await expect.poll(() => faseDe(pagina), { timeout: 90_000 }).toBe("retraso");
      const esperando = (await destino())!;
      expect(esperando.empieza - ahora).toBeGreaterThanOrEqual(30_000);
      await expect.poll(() => fase.textContent()).toBe(`Empieza en ${esperando.nombre} dentro de ${mmss(esperando.empieza - ahora)} (retraso del directo)`);
      // Nothing is on air yet: no time on air is counted.
      expect(await pagina.locator(".directo-reloj").count()).toBe(0);

      expect((await estado()).grabacion?.segundos ?? 0).toBe(0);

      // Stopped with the delay once it holds a few seconds of the stream back: those still go
      // out, and the page says until when.
      await expect.poll(async () => ((await destino()) as { cola?: number } | undefined)?.cola ?? 0, { timeout: 90_000 }).toBeGreaterThanOrEqual(2);
      await pagina.locator("[data-parar]").click();
      await expect.poll(async () => (await destino())?.acaba ?? 0, { timeout: 30_000 }).toBeGreaterThan(0);
      const parando = (await destino())!;
      const queda = mmss(parando.acaba - ahora);
      expect(queda).not.toBe("00:00");
      await expect.poll(() => fase.textContent()).toBe(`El directo en ${parando.nombre} acaba en ${queda}: se está mandando lo que falta`);
      await pagina.screenshot({ path: captura("directo-retraso"), fullPage: true });

      // "Parar ya" ends it without waiting for the rest. It never went on air: there is nothing
      // to sum up.
      await pagina.locator(".directo-botones").getByRole("button", { name: "Parar ya" }).click();
      await expect.poll(async () => ((await lado.invocar("replay_directo_estado")) as { activo: boolean }).activo, { timeout: 60_000 }).toBe(false);
      await expect.poll(() => pagina.locator("[data-empezar]").count(), { timeout: 30_000 }).toBe(1);
      expect(await pagina.locator("[data-resumen]").count()).toBe(0);
      expect(await llamadas(pagina, "replay_directo_general")).toContainEqual({ general: expect.objectContaining({ retraso: 30 }) });
      expect(await llamadas(pagina, "replay_directo_parar")).toEqual([{ plataforma: null }]);
      expect(await llamadas(pagina, "replay_directo_parar_ya")).toEqual([{ plataforma: null }]);
    });
  });

  it.runIf(NATIVO)("signs in to Twitch with the code and to Kick through the browser, against loopback fakes", async () => {
    const pagina = await abrirDirectos("?inicios");
    const lado = e2e.lado(pagina);
    await pagina.locator('[data-pestana-directo="ajustes"]').click();
    await pagina.locator('[data-sub-directo="conexiones"]').click();
    await pagina.locator('[data-elegir-plataforma="twitch"]').click();
    const tarjeta = pagina.locator('[data-login="twitch"]');
    await tarjeta.getByRole("button", { name: "Iniciar sesión con Twitch" }).click();
    await expect.poll(() => tarjeta.locator("[data-codigo]").textContent()).toBe("ABCD-EFGH");
    expect(await tarjeta.textContent()).toContain("El código caduca en 30:00.");
    // The user approves the code on Twitch.
    expect((await lado.pedir("/prueba/twitch_conceder", {})).estado).toBe(200);
    await expect.poll(() => tarjeta.textContent(), { timeout: 60_000 }).toContain("Sesión iniciada con Twitch como ana_tw.");

    await pagina.locator('[data-elegir-plataforma="kick"]').click();
    const kick = pagina.locator('[data-login="kick"]');
    await kick.getByRole("button", { name: "Iniciar sesión con Kick" }).click();
    await expect.poll(() => kick.textContent()).toContain("Acepta en el navegador que se ha abierto");
    // The browser the native side opened comes back to its loopback listener with the code.
    const enlace = new URL(((await lado.invocar("replay_directo_kick")) as { enlace: string }).enlace);
    const vuelta = new URL(enlace.searchParams.get("redirect_uri")!);
    vuelta.hostname = "127.0.0.1";
    // As a browser follows Kick's redirect: the state comes back as it was sent (its characters are
    // all URL-safe, "~" included), not re-encoded the way URLSearchParams would write it.
    vuelta.search = `?code=codigo-1&state=${enlace.searchParams.get("state")!}`;
    expect((await fetch(vuelta)).status).toBe(200);
    await expect.poll(() => kick.textContent(), { timeout: 60_000 }).toContain("Sesión iniciada con Kick como ana_streams.");

    await pagina.locator('[data-pestana-directo="directo"]').click();
    for (const id of ["twitch", "kick"]) await expect.poll(() => pagina.locator(`[data-plataforma="${id}"]`).textContent(), { timeout: 60_000 }).toContain("Conectada con tu cuenta");
    const sin = await llamadas(pagina, "replay_directo_twitch_entrar");
    expect(sin).toHaveLength(1);
    expect(await llamadas(pagina, "replay_directo_kick_entrar")).toHaveLength(1);
  });

  it.runIf(NATIVO)("imports the one OBS collection the machine keeps, with the source it could not bring", async () => {
    // The fixture machine keeps one collection, "Directo": its scene "Charla" holds a picture and a
    // microphone the import cannot bring.
    const pagina = await abrirDirectos("?obs");
    await pagina.locator("[data-importar-obs]").click();
    const resultado = pagina.locator("[data-resultado-obs]");
    await resultado.waitFor({ timeout: ESPERA_LARGA });
    expect(await resultado.textContent()).toContain("Importado de OBS. Escenas: 1.");
    expect(await resultado.textContent()).toContain("Micro");
    expect(await llamadas(pagina, "replay_directo_obs_importar")).toEqual([{ archivo: "Directo.json" }]);
    await expect.poll(async () => (await pagina.locator("[data-editor-escenas]").textContent()) ?? "").toContain("Charla");
  });
});
