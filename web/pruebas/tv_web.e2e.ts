// The TV server against the real native side, on the "tv" machine (tests/app/canal_pruebas_test.cpp:
// its own block of ports): started through the page's bridge, it serves the code form to a second
// browser standing in for the TV, refuses a wrong code with the red message, sends the right one on
// to the player's address, keeps a kicked TV out and stops listening when told. The TV page itself
// is not built yet; runs in the "nativo" project only.
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 180_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

type EstadoTv = { activa: boolean; codigo: string; puerto: number; error: string | null; viendo: number };

describe("the TV server a TV browser reaches", () => {
  itNativo("asks for the code, refuses a wrong one, lets the right one through and keeps a kicked TV out", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tv", undefined, { width: 1200, height: 800 });
    await pagina.locator(".barra-lateral").waitFor({ timeout: ESPERA_LARGA });
    const lado = e2e.lado(pagina);
    const estado = (await lado.invocar("tvvyr_web_empezar")) as EstadoTv;
    expect(estado.activa).toBe(true);
    expect(estado.codigo).toMatch(/^\d{6}$/);
    const base = `http://127.0.0.1:${estado.puerto}`;

    const tele = await e2e.chromium.newContext({ viewport: { width: 1280, height: 720 } });
    try {
      const tv = await tele.newPage();
      await tv.goto(base + "/");
      await tv.getByText("Escribe el código que sale en Kestrun, en TVvyr").waitFor();
      expect(await tv.locator("script").count()).toBe(0);
      const malo = estado.codigo === "000000" ? "111111" : "000000";
      await tv.locator('input[name="c"]').fill(malo);
      await tv.getByRole("button", { name: "Ver" }).click();
      await tv.getByText("Ese código no es. Míralo en Kestrun, en TVvyr.").waitFor({ timeout: ESPERA_LARGA });
      await tv.screenshot({ path: captura("tv-codigo-malo") });

      await tv.locator('input[name="c"]').fill(estado.codigo);
      // The right code leads on to the player's address.
      const [jugador] = await Promise.all([
        tv.waitForResponse((r) => r.url() === `${base}/${estado.codigo}`, { timeout: ESPERA_LARGA }),
        tv.getByRole("button", { name: "Ver" }).click({ noWaitAfter: true }),
      ]);
      expect(jugador.request().redirectedFrom()?.url()).toBe(`${base}/?c=${estado.codigo}`);
      // The TV that asked under the code is a viewer.
      await expect.poll(async () => ((await lado.invocar("tvvyr_web_estado")) as EstadoTv).viendo, { timeout: ESPERA_LARGA }).toBe(1);

      const echado = (await lado.invocar("tvvyr_web_echar", { ip: "127.0.0.1" })) as EstadoTv;
      expect(echado.viendo).toBe(0);
      const otra = await tele.newPage();
      const fuera = await otra.goto(base + "/");
      expect(fuera?.status()).toBe(403);
      await otra.getByText("echada", { exact: true }).waitFor();
    } finally {
      await tele.close();
    }

    expect(await lado.invocar("tvvyr_web_parar")).toBeNull();
    await expect(fetch(base + "/")).rejects.toThrow();
    expect(((await lado.invocar("tvvyr_web_estado")) as EstadoTv).activa).toBe(false);
  });
});
