// The TV player pages in Chromium against the real native side ("tvdirecto" machine,
// tests/app/canal_pruebas_test.cpp): the page's bridge starts the TV server, the fixture feeds it a
// live stream with its sound apart, and a second browser context is the TV. The live page reaches
// playing, reads the sound after OK, and keeps playing across a 410 and a restart of the stream,
// then a new code sends it back to the form; a recording sent with the open-file command plays in
// the file player and seeks. The TV page of the application is not built yet; runs in the
// "nativo" project only.
import type { Page, Request } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 240_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

type EstadoTv = { activa: boolean; codigo: string; puerto: number; error: string | null; archivo: string | null };

async function paso<T>(pagina: Page, nombre: string): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, {});
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

const tiempo = (tv: Page) => tv.evaluate(() => (document.getElementById("v") as HTMLVideoElement).currentTime);

/** Waits until the video's time has moved on by `cuanto` seconds from where it is now. */
async function avanza(tv: Page, cuanto = 0.5) {
  const desde = await tiempo(tv);
  await expect.poll(() => tiempo(tv), { timeout: ESPERA_LARGA }).toBeGreaterThan(desde + cuanto);
}

describe("the TV player pages", () => {
  itNativo("plays the live stream, resyncs after a 410, restarts in place and follows a code change", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tvdirecto", undefined, { width: 1200, height: 800 });
    await pagina.locator(".barra-lateral").waitFor({ timeout: ESPERA_LARGA });
    const lado = e2e.lado(pagina);
    const estado = (await lado.invocar("tvvyr_web_empezar")) as EstadoTv;
    expect(estado.activa).toBe(true);
    await paso(pagina, "tv_emitir");
    await paso(pagina, "tv_sonido");
    const base = `http://127.0.0.1:${estado.puerto}`;

    const tele = await e2e.chromium.newContext({ viewport: { width: 1280, height: 720 } });
    try {
      const tv = await tele.newPage();
      await tv.goto(base + "/");
      // The stream is H.264: this Chromium's Media Source must take it, or the walk would be
      // checking the progressive fallback instead.
      expect(await tv.evaluate(() => MediaSource.isTypeSupported('video/mp4; codecs="avc1.640028"'))).toBe(true);

      const pedidas: string[] = [];
      tv.on("request", (r: Request) => pedidas.push(new URL(r.url()).pathname));
      await tv.goto(`${base}/${estado.codigo}`);
      await tv.getByText("Pulsa OK en el mando para empezar").waitFor({ timeout: ESPERA_LARGA });
      await avanza(tv);
      expect(pedidas).toContain(`/${estado.codigo}/imagen.mp4`);
      expect(pedidas.some((p) => /\/imagen\/\d+\/corrido$/.test(p))).toBe(true);
      await tv.evaluate(() => ((window as unknown as { marca: number }).marca = 1));
      await tv.getByRole("button", { name: "Empezar" }).click();
      await expect.poll(() => tv.locator("#ok").isVisible()).toBe(false);
      // After OK the sound apart is read as it arrives, while the picture goes on.
      await expect.poll(() => pedidas.some((p) => /\/sonido\/\d+\/corrido$/.test(p)), { timeout: ESPERA_LARGA }).toBe(true);
      await avanza(tv);
      await tv.screenshot({ path: captura("tv-reproductor") });

      // The numbers being read leave the store: the page asks info again and goes on from the newest.
      const antes = pedidas.length;
      await paso(pagina, "tv_saltar");
      await expect
        .poll(() => pedidas.slice(antes).some((p) => /\/imagen\/(\d{3,})\/corrido$/.test(p)), { timeout: ESPERA_LARGA })
        .toBe(true);
      expect(pedidas.slice(antes)).toContain(`/${estado.codigo}/info`);
      await avanza(tv);

      // A restart of the stream: a new init segment in the same page, which is not reloaded.
      const inicios = pedidas.filter((p) => p.endsWith("/imagen.mp4")).length;
      await paso(pagina, "tv_reiniciar");
      await expect.poll(() => pedidas.filter((p) => p.endsWith("/imagen.mp4")).length, { timeout: ESPERA_LARGA }).toBe(inicios + 1);
      await avanza(tv);
      expect(await tv.evaluate(() => (window as unknown as { marca?: number }).marca)).toBe(1);
      expect(await tv.locator("#ok").isVisible()).toBe(false);

      // A new code: the page says so, then goes back to the form.
      await lado.invocar("tvvyr_web_codigo");
      await tv.getByText("El código ha cambiado. Escribe el nuevo que sale en Kestrun, en TVvyr.").waitFor({ timeout: ESPERA_LARGA });
      await tv.waitForURL(base + "/", { timeout: ESPERA_LARGA });
      await tv.getByText("Escribe el código que sale en Kestrun, en TVvyr").waitFor();
    } finally {
      await tele.close();
    }
    expect(await lado.invocar("tvvyr_web_parar")).toBeNull();
  });

  itNativo("sends a recording to the TV through the file dialog and plays it with a seek", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tvdirecto", undefined, { width: 1200, height: 800 });
    await pagina.locator(".barra-lateral").waitFor({ timeout: ESPERA_LARGA });
    const lado = e2e.lado(pagina);
    await paso(pagina, "tv_video");
    const estado = (await lado.invocar("tvvyr_archivo_elegir")) as EstadoTv;
    expect(estado.activa).toBe(true);
    expect(estado.archivo).toBe("Partida.mkv");
    const dialogos = await paso<{ titulo: string; filtro: string; extensiones: string[] }[]>(pagina, "tv_dialogos");
    expect(dialogos).toEqual([
      { titulo: "Elige el vídeo que quieres ver en la TV", filtro: "Vídeo", extensiones: ["mp4", "m4v", "webm", "mov", "mkv"] },
    ]);
    const base = `http://127.0.0.1:${estado.puerto}`;
    const tele = await e2e.chromium.newContext({ viewport: { width: 1280, height: 720 } });
    try {
      const tv = await tele.newPage();
      const parciales: number[] = [];
      tv.on("response", (r) => {
        if (r.url().endsWith("/archivo")) parciales.push(r.status());
      });
      await tv.goto(`${base}/${estado.codigo}`);
      const v = tv.locator("#v");
      await expect.poll(() => v.evaluate((e: HTMLVideoElement) => e.readyState), { timeout: ESPERA_LARGA }).toBeGreaterThanOrEqual(1);
      expect(await v.evaluate((e: HTMLVideoElement) => e.duration)).toBeGreaterThan(5);
      // Enter plays (a key press is the gesture a browser asks for sound), right seeks 10 s on:
      // past the end of a six-second clip, so to its end.
      await tv.keyboard.press("Enter");
      await avanza(tv, 0.3);
      await v.evaluate((e: HTMLVideoElement) => {
        e.pause();
        e.currentTime = 4;
      });
      await expect.poll(() => v.evaluate((e: HTMLVideoElement) => !e.seeking && Math.abs(e.currentTime - 4) < 0.1), { timeout: ESPERA_LARGA }).toBe(true);
      await tv.keyboard.press("ArrowLeft");
      await expect.poll(() => v.evaluate((e: HTMLVideoElement) => e.currentTime), { timeout: ESPERA_LARGA }).toBe(0);
      expect(parciales.length).toBeGreaterThan(0);
      expect(parciales.every((s) => s === 206 || s === 200)).toBe(true);
      await tv.screenshot({ path: captura("tv-archivo") });
    } finally {
      await tele.close();
    }
    expect(await lado.invocar("tvvyr_web_parar")).toBeNull();
  });
});
