// The advanced sensors' update notice in the main window's frame, with an older service installed
// ("sensoresviejos"): shown once per carried version, and the update. Against the native side the
// older service answers on the sensor socket of the fixture machine, whose install puts the real one
// in its place.
import { describe, expect, it, vi } from "vitest";
import type { Page } from "playwright-core";
import { captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

async function abrir(consulta: string): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 860 });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

describe("the sensor service update notice", () => {
  it("stays away after Ahora no until a newer service ships", async () => {
    const pagina = await abrir("?sensoresviejos");
    const aviso = pagina.getByText("¿Actualizar el servicio de sensores?");
    await aviso.waitFor();
    await pagina.screenshot({ path: captura("sensores-aviso") });
    await pagina.getByRole("button", { name: "Ahora no" }).click();
    await aviso.waitFor({ state: "detached" });
    expect(await pagina.evaluate(() => localStorage.getItem("sensores_aviso_version"))).toBe("17");
    await pagina.reload();
    await pagina.locator(".barra-lateral").waitFor();
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "sensores_avanzados"));
    expect(await pagina.getByText("¿Actualizar el servicio de sensores?").count()).toBe(0);
  });

  it("updates the service and says so", async () => {
    const pagina = await abrir("?sensoresviejos");
    await pagina.getByText("¿Actualizar el servicio de sensores?").waitFor();
    await pagina.getByRole("button", { name: "Actualizar el servicio" }).click();
    await pagina.getByText("Servicio de sensores actualizado").waitFor();
    expect(await pagina.getByText("¿Actualizar el servicio de sensores?").count()).toBe(0);
    const llamadas = await pagina.evaluate(() => (window.__llamadasEjemplo ?? []).map((l) => l.cmd));
    expect(llamadas.filter((c) => c === "sensores_avanzados_activar")).toHaveLength(1);
  });

  it("does not show without an older service", async () => {
    const pagina = await abrir("");
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "sensores_avanzados"));
    expect(await pagina.getByText("¿Actualizar el servicio de sensores?").count()).toBe(0);
  });
});
