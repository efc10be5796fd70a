// The TVvyr page against the real native side, on the "tvpagina" machine
// (tests/app/canal_pruebas_test.cpp): the PC's home address is a fake adapter's, 192.168.77.10,
// the TV server listens on a free block of ports and captures a small X server of its own. The
// walk opens the page from the sidebar, closes the being-tested notice, finds the wireless
// projection refused in Linux's words, sends a recording through the file button and watches it
// on the TV, then starts the browser stream, reads the address and the code from the page and the
// QR code back with zbar, lets a second browser in as the TV, kicks it from the viewers' list,
// changes the code and stops. On the "tvcast" machine it finds a Chromecast in a network namespace
// of the test's, sends to it, sees it playing and stops. Runs in the "nativo" project.
import { execFileSync } from "node:child_process";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 90_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);
// Network namespaces are made by root only, as the native cast tests skip elsewhere.
const itConEspacios = it.runIf(NATIVO && process.getuid?.() === 0);

async function paso<T>(pagina: Page, nombre: string): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, {});
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

describe("the TVvyr page", () => {
  itNativo("sends a recording, starts the browser stream, shows its address, code and QR, kicks a viewer and changes the code", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tvpagina", undefined, { width: 1400, height: 1000 });
    await pagina.locator(".barra-lateral").waitFor({ timeout: ESPERA_LARGA });
    await pagina.locator('.barra-lateral [data-tour="tv"] button').first().click();
    // A fresh installation has not seen this version's notice yet; once closed it stays closed.
    const aviso = pagina.locator(".dialogo-fondo", { hasText: "TVvyr está en pruebas" });
    await aviso.getByRole("button", { name: "Entendido" }).click({ timeout: ESPERA_LARGA });
    await aviso.waitFor({ state: "detached" });
    await pagina.getByText("La proyección inalámbrica no está disponible en Linux").waitFor({ timeout: ESPERA_LARGA });

    // A recording of the recorder's own (Matroska) through the file button: named as chosen, and
    // playing on the TV from the rewritten copy.
    await paso(pagina, "tv_video");
    await pagina.getByRole("button", { name: "Mandar un vídeo del PC" }).click();
    await pagina.getByText("Mandando «Partida.mkv»").waitFor({ timeout: ESPERA_LARGA });
    const dialogos = await paso<{ titulo: string }[]>(pagina, "tv_dialogos");
    expect(dialogos.map((d) => d.titulo)).toEqual(["Elige el vídeo que quieres ver en la TV"]);
    const codigoArchivo = (await pagina.locator('[data-prueba="codigo"]').textContent())!.trim();
    const puertoArchivo = /:(\d+)$/.exec((await pagina.locator('[data-prueba="direccion"]').textContent())!.trim())![1];
    // Before any kick: a kicked TV stays out for as long as the application runs.
    const enLaTv = await e2e.chromium.newContext({ viewport: { width: 640, height: 360 } });
    try {
      const tv = await enLaTv.newPage();
      await tv.goto(`http://127.0.0.1:${puertoArchivo}/${codigoArchivo}`);
      const v = tv.locator("#v");
      await expect.poll(() => v.evaluate((e: HTMLVideoElement) => e.readyState), { timeout: ESPERA_LARGA }).toBeGreaterThanOrEqual(1);
      expect(await v.evaluate((e: HTMLVideoElement) => e.duration)).toBeGreaterThan(5);
    } finally {
      await enLaTv.close();
    }
    await pagina.screenshot({ path: captura("tvvyr-archivo"), fullPage: true });
    await pagina.getByRole("button", { name: "Parar" }).first().click();
    await pagina.getByRole("button", { name: "Empezar" }).waitFor({ timeout: ESPERA_LARGA });

    await pagina.getByRole("button", { name: "Empezar" }).click();
    const codigo = pagina.locator('[data-prueba="codigo"]');
    await codigo.waitFor({ timeout: ESPERA_LARGA });
    const elCodigo = (await codigo.textContent())!.trim();
    expect(elCodigo).toMatch(/^\d{6}$/);
    const direccion = (await pagina.locator('[data-prueba="direccion"]').textContent())!.trim();
    const partes = /^192\.168\.77\.10:(\d+)$/.exec(direccion);
    expect(partes, direccion).not.toBeNull();
    const puerto = Number(partes![1]);

    const imagen = captura("tvvyr-qr");
    await pagina.locator("svg.tv-qr").screenshot({ path: imagen });
    const leido = execFileSync("zbarimg", ["--quiet", "--raw", imagen], { encoding: "utf8" }).trim();
    expect(leido.startsWith(`http://${direccion}`), leido).toBe(true);
    await pagina.screenshot({ path: captura("tvvyr-empezada"), fullPage: true });

    const tele = await e2e.chromium.newContext({ viewport: { width: 1280, height: 720 } });
    try {
      const base = `http://127.0.0.1:${puerto}`;
      const tv = await tele.newPage();
      await tv.goto(`${base}/?c=${elCodigo}`, { waitUntil: "commit" });
      const echar = pagina.getByRole("button", { name: "Echar" });
      await echar.waitFor({ timeout: ESPERA_LARGA });
      expect(await pagina.locator(".tv-lista li").first().textContent()).toContain("127.0.0.1");
      await echar.click();
      await echar.waitFor({ state: "detached", timeout: ESPERA_LARGA });
      const otra = await tele.newPage();
      expect((await otra.goto(base + "/"))?.status()).toBe(403);
      await otra.getByText("echada", { exact: true }).waitFor();
    } finally {
      await tele.close();
    }

    await pagina.getByRole("button", { name: "Cambiar código" }).click();
    await expect.poll(async () => (await codigo.textContent())!.trim(), { timeout: ESPERA_LARGA }).not.toBe(elCodigo);
    await pagina.getByRole("button", { name: "Parar" }).first().click();
    await pagina.getByRole("button", { name: "Empezar" }).waitFor({ timeout: ESPERA_LARGA });
    await pagina.close();
  });

  // The "tvcast" machine: the application in the PC's side of two network namespaces, a Chromecast
  // on the TV's side (the fake receiver, published as "Sala" by avahi-daemon).
  itConEspacios("finds the Chromecast, sends to it, shows it playing and stops", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?tvcast", undefined, { width: 1400, height: 1000 });
    await pagina.locator(".barra-lateral").waitFor({ timeout: ESPERA_LARGA });
    await pagina.locator('.barra-lateral [data-tour="tv"] button').first().click();
    await pagina.locator(".dialogo-fondo").getByRole("button", { name: "Entendido" }).click({ timeout: ESPERA_LARGA });

    await pagina.getByRole("button", { name: "Buscar", exact: true }).click();
    const sala = pagina.getByRole("radio", { name: /Sala/ });
    await sala.waitFor({ timeout: ESPERA_LARGA });
    expect(await sala.textContent()).toContain("Chromecast");
    // The only device found is chosen already.
    expect(await sala.getAttribute("aria-checked")).toBe("true");
    await pagina.getByRole("button", { name: "Enviar", exact: true }).click();
    await pagina.getByText("Conectando con el Chromecast…").waitFor({ timeout: ESPERA_LARGA });
    await paso(pagina, "cast_ver");
    await pagina.getByText("Se está viendo en la TV.").waitFor({ timeout: ESPERA_LARGA });
    const seccion = pagina.locator("section", { hasText: "Enviar por Chromecast" });
    await seccion.screenshot({ path: captura("tvvyr-cast") });

    // The Chromecast section's own stop (the browser stream's is the first "Parar").
    await seccion.getByRole("button", { name: "Parar" }).click();
    await pagina.getByRole("button", { name: "Buscar otra vez" }).waitFor({ timeout: ESPERA_LARGA });
    await expect.poll(() => paso<string[]>(pagina, "cast_recibidos"), { timeout: ESPERA_LARGA }).toContain("STOP");
    await pagina.close();
  });
});
