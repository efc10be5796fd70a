// A game's community dialog on the emulator page against the real native side, on the
// "emuvyr emucomunidad" machine (tests/app/canal_pruebas_test.cpp): Mario is identified by its
// checksum, the nickname is set, and the fixes board is a loopback fake holding three reports,
// one in English and one whose nickname and settings are markup. The walk reads the reports
// grouped by emulator, votes, translates, sends its own report and deletes it, each body the
// board got checked. Needs KESTRUN_TEST_APP.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ESPERA_LARGA, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

/** The bodies the fake board got, by procedure, as sent (text, so their key order shows). */
async function tablon(pagina: Page): Promise<Record<string, string[]>> {
  const r = await e2e.lado(pagina).pedir("/prueba/tablon", {});
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`tablon: ${JSON.stringify(r.cuerpo)}`);
  return valor as Record<string, string[]>;
}

async function ultimo(pagina: Page, procedimiento: string): Promise<{ claves: string[]; cuerpo: Record<string, unknown> }> {
  const cuerpos = (await tablon(pagina))[procedimiento] ?? [];
  if (cuerpos.length === 0) throw new Error(`the board got no ${procedimiento}`);
  const cuerpo = JSON.parse(cuerpos[cuerpos.length - 1]) as Record<string, unknown>;
  return { claves: Object.keys(cuerpo), cuerpo };
}

describe("the emulator page's community dialog", () => {
  it("groups the reports, votes, translates, sends and deletes, other players' text shown as text", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?emuvyr+emucomunidad", undefined, { width: 1400, height: 1000 });
    const avisos: string[] = [];
    pagina.on("dialog", (d) => {
      avisos.push(d.message());
      void d.dismiss();
    });
    await pagina.locator('[data-tour="emu"] .entrada-menu-boton').click();
    await pagina.locator(".dialogo", { hasText: "Emuvyr está en pruebas" }).getByRole("button", { name: "Entendido" }).click();

    // The list shows the best emulator and how many reports the board counts.
    const juego = pagina.locator(".emu-juego", { hasText: "Mario" });
    await juego.waitFor({ timeout: ESPERA_LARGA });
    const resumen = juego.locator(".emu-comunidad-boton").first();
    await expect.poll(() => resumen.textContent(), { timeout: ESPERA_LARGA }).toMatch(/ · 3$/);
    await resumen.click();

    const dialogo = pagina.locator(".emu-comunidad");
    await dialogo.locator("[data-opinion]").first().waitFor({ timeout: ESPERA_LARGA });
    const id = (await dialogo.getAttribute("data-comunidad"))!;
    expect((await ultimo(pagina, "emu_juego")).cuerpo.p_juego).toBe("nes:h:9f3c2a71");
    const grupos = await dialogo
      .locator("section[data-emulador]")
      .evaluateAll((s) => s.map((x) => [x.getAttribute("data-emulador"), [...x.querySelectorAll("[data-opinion]")].map((o) => o.getAttribute("data-opinion"))]));
    expect(grupos).toEqual([
      ["retroarch", ["11", "12"]],
      ["mesen", ["13"]],
    ]);
    // Without this PC's scores there is no estimate yet.
    await dialogo.locator('[data-en-tu-pc="sin_datos"]').waitFor();

    // Another player's markup is text: no element is made from it and no script runs.
    const hostil = dialogo.locator('[data-opinion="12"]');
    expect(await hostil.textContent()).toContain("<img src=x onerror=alert(1)>");
    expect(await hostil.textContent()).toContain("<b>Intruso</b>");
    expect(await dialogo.locator("[data-opinion] img, [data-opinion] b").count()).toBe(0);

    // A vote raises the count the board answers.
    const voto = dialogo.locator('[data-opinion="11"] button[aria-pressed]');
    expect(await voto.textContent()).toBe("▲ 2");
    await voto.click();
    await expect.poll(() => voto.textContent()).toBe("▲ 3");
    expect(await voto.getAttribute("aria-pressed")).toBe("true");
    const votado = await ultimo(pagina, "emu_votar");
    expect(votado.claves).toEqual(["p_inst", "p_informe", "p_si"]);
    expect(votado.cuerpo).toMatchObject({ p_informe: 11, p_si: true });

    // The English report is translated into the page's language, its service named.
    const ingles = dialogo.locator('[data-opinion="13"]');
    await ingles.getByRole("button", { name: "Traducir" }).click();
    await ingles.getByText("Necesita saltar 1 fotograma en un portátil").waitFor();
    await ingles.getByText("Traducido con deepl").waitFor();
    expect(await ingles.getByRole("button", { name: "Traducir" }).count()).toBe(0);
    expect((await ultimo(pagina, "emu_traducir")).cuerpo).toMatchObject({ p_id: 13, p_idioma: "es" });

    // The user's own report: sent, shown in its emulator's group under the nickname, deleted.
    const formulario = dialogo.locator(".emu-opinion-propia");
    const emulador = await formulario.locator("select").first().inputValue();
    await formulario.locator("select").nth(1).selectOption("4");
    await formulario.getByPlaceholder("Ajustes que te funcionaron").fill("Con Nestopia y sombreado CRT");
    await formulario.getByRole("button", { name: "Enviar" }).click();
    const propio = dialogo.locator('[data-opinion="14"]');
    await propio.waitFor();
    expect(await propio.textContent()).toContain("Ana");
    expect(await propio.textContent()).toContain("Con Nestopia y sombreado CRT");
    expect(await dialogo.locator(`section[data-emulador="${emulador}"] [data-opinion="14"]`).count()).toBe(1);
    const enviado = await ultimo(pagina, "emu_informe");
    expect(enviado.claves).toEqual([
      "p_inst", "p_juego", "p_consola", "p_emulador", "p_nucleo", "p_version", "p_va", "p_ajustes", "p_idioma", "p_gpu", "p_cpu", "p_region", "p_nombre",
    ]);
    expect(enviado.cuerpo).toMatchObject({ p_juego: "nes:h:9f3c2a71", p_consola: "nes", p_emulador: emulador, p_va: 4, p_ajustes: "Con Nestopia y sombreado CRT", p_idioma: "es" });
    await pagina.screenshot({ path: captura("emuvyr-comunidad") });

    await propio.getByRole("button", { name: "Borrar" }).click();
    await propio.waitFor({ state: "detached" });
    const borrado = await ultimo(pagina, "emu_borrar");
    expect(borrado.claves).toEqual(["p_inst", "p_id"]);
    expect(borrado.cuerpo.p_id).toBe(14);
    // Only the user's own report can be deleted.
    expect(await dialogo.locator('[data-opinion="11"]').getByRole("button", { name: "Borrar" }).count()).toBe(0);

    expect(avisos).toEqual([]);
    expect(id).toContain("emuvyr:nes:");
    const enviados = await pagina.evaluate(() => (window.__llamadasEjemplo ?? []).map((l) => l.cmd));
    for (const c of ["emuvyr_comunidad_inicio", "emuvyr_comunidad_juego", "emuvyr_comunidad_votar", "emuvyr_comunidad_traducir",
      "emuvyr_comunidad_opinar", "emuvyr_comunidad_borrar"])
      expect(enviados).toContain(c);
  });
});
