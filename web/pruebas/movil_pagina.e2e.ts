// The phone's own page against the real native side, on the "remote" machine: the desktop page
// makes a browser QR, a phone-sized Chromium (touch, three device pixels per point) opens the
// link it holds on the phone server over loopback, pairs by itself, shows the PC's state, records
// the PC's screen from its record button, switches tabs, shows the PC's figures, follows the PC into German, and goes back to its pairing
// screen once the phone is removed on the PC. Runs in the "nativo" project only.
import { execFileSync } from "node:child_process";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 240_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

describe("the phone page", () => {
  itNativo("pairs from the QR's link, polls, sends an order, speaks the PC's language and is let go", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const escritorio = await navegador.abrir(e2e.servidor.url + "?remote", undefined, { width: 1400, height: 1000 });
    await escritorio.locator(".barra-lateral").waitFor();
    await escritorio.locator('.barra-lateral [data-tour="remote"] button').first().click();
    await escritorio.locator('.remote-cabecera [role="switch"]').click();
    await expect.poll(() => escritorio.locator('.remote-cabecera [role="switch"]').getAttribute("aria-checked")).toBe("true");
    await escritorio.getByRole("button", { name: "QR para el navegador" }).click();
    const qr = escritorio.locator("svg.tv-qr");
    await qr.waitFor({ timeout: ESPERA_LARGA });
    const imagen = captura("movil-pagina-qr");
    await qr.screenshot({ path: imagen });
    const texto = execFileSync("zbarimg", ["--quiet", "--raw", imagen], { encoding: "utf8" }).trim();
    const partes = /^http:\/\/192\.168\.77\.10:(\d+)\/#n=([0-9a-f]{32})$/.exec(texto);
    expect(partes, texto).not.toBeNull();

    // The fake adapter's address is not this machine's: the phone reaches the same server on loopback.
    const telefono = await e2e.chromium.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, locale: "es-ES",
      userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36",
    });
    try {
      const errores: string[] = [];
      const movil = await telefono.newPage();
      movil.on("pageerror", (e) => errores.push(String(e)));
      const base = `http://127.0.0.1:${partes![1]}/`;
      await movil.goto(`${base}#n=${partes![2]}`);
      const barra = movil.locator("#barra");
      await barra.waitFor({ timeout: ESPERA_LARGA });
      expect(movil.url()).toBe(base);  // the code leaves the address at once
      const guardada = await movil.evaluate(() => JSON.parse(localStorage.getItem("vornelle-remotevyr") ?? "null"));
      expect(guardada.id).toMatch(/^[0-9a-f]{16}$/);
      await expect.poll(() => movil.locator("#linea-directo").textContent(), { timeout: ESPERA_LARGA }).toBe("Sin emitir");
      await movil.screenshot({ path: captura("movil-pagina-directo") });

      // The record button: the PC records its screen, and the next poll turns the button into the
      // recording's own, which stops it.
      await movil.getByRole("button", { name: "Grabar", exact: true }).tap();
      const grabando = movil.locator("button.marcado", { hasText: "Parar" });
      await grabando.waitFor({ timeout: ESPERA_LARGA });
      await expect.poll(() => movil.getByRole("button", { name: "Marcador" }).isEnabled()).toBe(true);
      await movil.screenshot({ path: captura("movil-pagina-grabando") });
      await grabando.tap();
      await movil.getByRole("button", { name: "Grabar", exact: true }).waitFor({ timeout: ESPERA_LARGA });

      const fila = escritorio.locator(`.remote-movil[data-movil="${guardada.id}"]`);
      await expect.poll(() => fila.textContent(), { timeout: ESPERA_LARGA }).toContain("Conectado");
      expect(await fila.textContent()).toContain("Android");

      // The PC's figures, one box a part; a browser's phone gets no power buttons, only why.
      await barra.getByRole("button", { name: "PC" }).tap();
      await movil.getByRole("heading", { name: "Procesador" }).waitFor();
      expect(await movil.locator("h2:text-is('Procesador') + .caja .cifra").allTextContents()).toEqual([
        expect.stringMatching(/^(–|\d+)%$/), expect.stringMatching(/^(–|\d+)°C$/), expect.stringMatching(/^(–|\d+)MHz$/),
        expect.stringMatching(/^(–|\d+)W$/)]);
      await movil.getByText("Por seguridad, el ratón, el teclado y apagar el PC solo funcionan en la app de Android, vinculada con un QR nuevo.").waitFor();
      expect(await movil.getByRole("button", { name: "Suspender" }).count()).toBe(0);
      await movil.screenshot({ path: captura("movil-pagina-pc") });

      await barra.getByRole("button", { name: "Mando a distancia" }).tap();
      await movil.getByText("Por seguridad, el ratón, el teclado y apagar el PC solo funcionan en la app de Android, vinculada con un QR nuevo.").first().waitFor();
      expect(await barra.locator("button.activa").textContent()).toBe("Mando a distancia");
      await movil.screenshot({ path: captura("movil-pagina-mando") });

      await e2e.lado(escritorio).invocar("idioma_cambiar", { idioma: "de" });
      await movil.reload();
      await movil.locator("#barra").getByRole("button", { name: "Fernbedienung" }).waitFor({ timeout: ESPERA_LARGA });
      await expect.poll(() => movil.locator("#linea-directo").textContent(), { timeout: ESPERA_LARGA }).toBe("Nicht live");
      await e2e.lado(escritorio).invocar("idioma_cambiar", { idioma: "es" });

      await escritorio.reload();
      await escritorio.locator('.barra-lateral [data-tour="remote"] button').first().click();
      const fila2 = escritorio.locator(`.remote-movil[data-movil="${guardada.id}"]`);
      await fila2.getByRole("button", { name: "Quitar" }).click();
      await fila2.getByRole("button", { name: "¿Seguro? Toca otra vez" }).click();
      await expect.poll(() => fila2.count(), { timeout: ESPERA_LARGA }).toBe(0);
      await movil.locator("#vincular").waitFor({ timeout: ESPERA_LARGA });
      expect(await movil.evaluate(() => localStorage.getItem("vornelle-remotevyr"))).toBeNull();
      expect(await movil.locator("#vincular").textContent()).toContain("Remotevyr");
      await movil.screenshot({ path: captura("movil-pagina-vincular") });
      expect(errores).toEqual([]);
    } finally {
      await telefono.close();
    }
  });
});
