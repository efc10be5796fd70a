// Checks of the channel to the native side itself, and of what only the real native side can
// show: the system the page learns from it, and the commands whose arguments it checks. Runs in
// the "nativo" project only (KESTRUN_TEST_APP names the built test_app program).
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

async function abrir() {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url, undefined, { width: 1400, height: 860 });
  return { pagina, nativo: e2e.lado(pagina) };
}

describe("the page against the real native side", () => {
  it("refuses a request without the run's token", async () => {
    const { nativo } = await abrir();
    const r = await fetch(nativo.canal.url + "/invocar", {
      method: "POST",
      headers: { "content-type": "application/json", "x-kestrun-token": "otro" },
      body: JSON.stringify({ cmd: "version_app", args: {} }),
    });
    expect(r.status).toBe(403);
  });

  it("the welcome names the system it runs on, and the sidebar shows what this build offers", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?bienvenida", undefined, { width: 1400, height: 860 });
    const tarjeta = pagina.locator(".bienvenida");
    await tarjeta.getByText("He detectado que Linux está en", { exact: false }).waitFor();
    // No compatibility-tool manager in this build: its entry is not offered; the TV's is.
    expect(await pagina.locator('.barra-lateral [data-tour="proton"]').count()).toBe(0);
    expect(await pagina.locator('.barra-lateral [data-tour="tv"]').count()).toBe(1);
    expect(await pagina.evaluate(() => document.documentElement.classList.contains("linux"))).toBe(true);
  });

  it("the sidebar's Chat entry opens the chat, which loads a service only when switched on", async () => {
    const { pagina, nativo } = await abrir();
    await pagina.locator(".barra-lateral").waitFor();
    // Docked (the default) the entry goes to the chat page once the page knows it is docked: its
    // first report of the docked panel's cover says so.
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "chat_tapar"), undefined, {
      timeout: ESPERA_LARGA,
    });
    await pagina.locator('.barra-lateral [data-tour="chat"]').click();
    await expect.poll(async () => (await nativo.estado()).vistas, { timeout: ESPERA_LARGA }).toContain("chats-barra");
    expect((await nativo.estado()).vistas.filter((v) => v.startsWith("chat-"))).toEqual([]);
    // The service shows switched off until the user turns it on.
    await pagina.locator(".chat-acoplado").getByRole("button", { name: "ON", exact: true }).click();
    await expect.poll(async () => (await nativo.estado()).vistas, { timeout: ESPERA_LARGA }).toContain("chat-discord");
    expect(await pagina.locator(".aviso", { hasText: "invalid args" }).count()).toBe(0);
  });

  it("the Options dialog speaks of this system and its switches reach the native settings", async () => {
    const { pagina, nativo } = await abrir();
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    const dialogo = pagina.locator(".dialogo");
    await dialogo.locator(".opciones-banner", { hasText: "General" }).waitFor();
    expect(await dialogo.getByText("Iniciar con Windows").count()).toBe(0);
    const fila = dialogo.locator(".fila-opcion", { hasText: "Iniciar con el sistema" });
    const antes = (await nativo.invocar("general_estado")) as { con_windows: boolean };
    await fila.getByRole("switch").click();
    await expect.poll(async () => ((await nativo.invocar("general_estado")) as typeof antes).con_windows).toBe(!antes.con_windows);
  });
});
