// This machine's screen on a TV, against the real native side ("tvpantalla" machine,
// tests/app/canal_pruebas_test.cpp: an X server of its own with a desktop filled by a red window): the page's bridge
// starts the TV server, whose capture records that desktop with the CPU's H.264, and a second
// browser context is the TV, whose live player shows that red desktop. The TV page of the
// application is not built yet; runs in the "nativo" project only.
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 180_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

type EstadoTv = { activa: boolean; codigo: string; puerto: number; error: string | null; codificador: string | null };

describe("the screen on the TV", () => {
  itNativo("shows the PC's desktop in the TV's live player", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tvpantalla", undefined, { width: 1200, height: 800 });
    await pagina.locator(".barra-lateral").waitFor({ timeout: ESPERA_LARGA });
    const lado = e2e.lado(pagina);
    const estado = (await lado.invocar("tvvyr_web_empezar")) as EstadoTv;
    expect(estado.activa).toBe(true);
    const base = `http://127.0.0.1:${estado.puerto}`;

    const tele = await e2e.chromium.newContext({ viewport: { width: 640, height: 480 } });
    try {
      const tv = await tele.newPage();
      await tv.goto(`${base}/${estado.codigo}`);
      await tv.getByText("Pulsa OK en el mando para empezar").waitFor({ timeout: ESPERA_LARGA });
      await tv.getByRole("button", { name: "Empezar" }).click();
      await expect.poll(() => tv.evaluate(() => (document.getElementById("v") as HTMLVideoElement).currentTime), { timeout: ESPERA_LARGA })
        .toBeGreaterThan(0.5);
      // The frame on screen, read back away from the pointer (drawn at the screen's centre): the
      // window's red, whatever the encoder's rounding.
      const color = await tv.evaluate(() => {
        const v = document.getElementById("v") as HTMLVideoElement;
        const c = document.createElement("canvas");
        c.width = v.videoWidth;
        c.height = v.videoHeight;
        const g = c.getContext("2d")!;
        g.drawImage(v, 0, 0);
        const d = g.getImageData(Math.floor((c.width * 3) / 4), Math.floor(c.height / 4), 1, 1).data;
        return { r: d[0], g: d[1], b: d[2], ancho: v.videoWidth, alto: v.videoHeight };
      });
      await tv.screenshot({ path: captura("tv-pantalla") });
      expect(color.r).toBeGreaterThan(180);
      expect(color.g).toBeLessThan(80);
      expect(color.b).toBeLessThan(80);
      expect([color.ancho, color.alto]).toEqual([320, 240]);
      const ahora = (await lado.invocar("tvvyr_web_estado")) as EstadoTv;
      expect(ahora.codificador).toBe("libx264");
    } finally {
      await tele.close();
    }
    expect(await lado.invocar("tvvyr_web_parar")).toBeNull();
  });
});
