// The cloud card of the save page in preview mode: linking with its waiting note and cancel, the
// expired account's banner, the storage bar and the upload switch.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { NATIVO, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

async function abrirTarjeta(consulta: string): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1280, height: 860 });
  await pagina.locator('[data-tour="savevyr"] .entrada-menu-boton').click();
  await pagina.locator('.tarjeta-nube[data-estado="listo"]').waitFor();
  return pagina;
}

async function llamadas(pagina: Page) {
  const todas = await pagina.evaluate(() => window.__llamadasEjemplo ?? []);
  return todas.filter((l) => l.cmd.startsWith("nube_") && l.cmd !== "nube_estado");
}

describe.skipIf(NATIVO)("the cloud card", () => {
  it("links with a provider, shows the wait and cancels it", async () => {
    const pagina = await abrirTarjeta("?nubeespera");
    const tarjeta = pagina.locator(".tarjeta-nube");
    expect(await tarjeta.locator("[data-nube]").evaluateAll((b) => b.map((x) => x.getAttribute("data-nube")))).toEqual([
      "google",
      "onedrive",
      "dropbox",
    ]);
    await tarjeta.locator('[data-nube="onedrive"]').click();
    await tarjeta.locator('[data-nota="esperando"]').waitFor();
    expect(await tarjeta.locator('[data-nube="google"]').isDisabled()).toBe(true);
    await tarjeta.locator('[data-accion="cancelar-nube"]').click();
    await tarjeta.locator('[data-error="nube"]').waitFor();
    expect(await tarjeta.locator('[data-error="nube"]').textContent()).toBe("Conexión cancelada.");
    expect(await tarjeta.locator('[data-nota="esperando"]').count()).toBe(0);
    expect(await llamadas(pagina)).toEqual([
      { cmd: "nube_conectar", args: { proveedor: "onedrive" } },
      { cmd: "nube_cancelar_conectar", args: {} },
    ]);
  });

  it("warns of an expired account, caps the full storage bar and links the same provider again", async () => {
    const pagina = await abrirTarjeta("?nubecaducada");
    const tarjeta = pagina.locator(".tarjeta-nube");
    const aviso = tarjeta.locator('[data-aviso="caducada"]');
    await aviso.waitFor();
    expect(await aviso.textContent()).toContain("Dropbox ya no acepta la sesión de Kestrun");
    expect(await tarjeta.locator("[data-cuenta]").textContent()).toContain("ana@dropbox.com");
    const cuota = tarjeta.locator(".nube-cuota");
    expect(await cuota.getAttribute("data-cuota")).toBe("100");
    expect(await cuota.locator(".barra-progreso > div").evaluate((d) => (d as HTMLElement).style.width)).toBe("100%");
    await tarjeta.locator('[data-accion="reconectar"]').click();
    await expect.poll(() => llamadas(pagina)).toEqual([{ cmd: "nube_conectar", args: { proveedor: "dropbox" } }]);
  });

  it("rounds the storage share and sends the upload switch", async () => {
    const pagina = await abrirTarjeta("?nubeconectada");
    const tarjeta = pagina.locator(".tarjeta-nube");
    await tarjeta.locator(".nube-cuota").waitFor();
    // 5.4 GB of 16.1 GB: 33.5 %, shown as 34.
    expect(await tarjeta.locator(".nube-cuota").getAttribute("data-cuota")).toBe("34");
    expect(await tarjeta.locator("[data-aviso]").count()).toBe(0);
    await tarjeta.locator('[data-interruptor="sincronizar"] [role="switch"]').click();
    await tarjeta.locator('[data-accion="desconectar-nube"]').click();
    await expect
      .poll(() => llamadas(pagina))
      .toEqual([
        { cmd: "nube_sincronizar", args: { si: false } },
        { cmd: "nube_desconectar", args: {} },
      ]);
  });
});
