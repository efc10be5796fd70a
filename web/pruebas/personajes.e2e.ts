// An Ankama game's characters: the question the characters thread raises, with the proposed
// server already chosen and a bad name refused on the page, then moving a character's hours of one
// day to another server. The recorded calls are checked. Against the native side the fixture
// machine's "personajes" scenario holds Dofus, its characters and the session waiting for its
// server (tests/apoyo/personajes_dofus.hpp).
import { describe, expect, it, vi } from "vitest";
import type { Page } from "playwright-core";
import { ESPERA_LARGA, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

type Llamada = { cmd: string; args: Record<string, unknown> };

async function abrir(): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + "?personajes", undefined, { width: 1400, height: 860 });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

async function llamadas(pagina: Page, cmd: string): Promise<Llamada[]> {
  await pagina.waitForFunction((c) => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === c), cmd, { timeout: ESPERA_LARGA });
  return (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) => l.cmd === cmd);
}

describe("characters of an Ankama game", () => {
  it("asks where a session was played and assigns it", async () => {
    const pagina = await abrir();
    // The native side says one question was raised.
    await e2e.evento(pagina, "personajes", 1);
    const campo = pagina.locator('.personajes-pregunta input[data-personaje="Kelvar#Sram"]');
    await campo.waitFor();
    expect(await campo.inputValue()).toBe("Tylezia");

    await campo.fill("x".repeat(41));
    await pagina.locator('[data-accion="asignar"]').click();
    await expect.poll(() => pagina.locator('.personajes-pregunta [role="alert"]').textContent()).toBe("Ese nombre de servidor no vale");

    await campo.fill("  Nuevo Mundo ");
    await pagina.locator('[data-accion="asignar"]').click();
    await pagina.locator(".personajes-pregunta").waitFor({ state: "detached" });
    const asignar = await llamadas(pagina, "personajes_asignar");
    expect(asignar).toHaveLength(1);
    expect(asignar[0].args.servidores).toEqual({ "Kelvar#Sram": "Nuevo Mundo" });
    // A name no list knows is proposed for the public list.
    const propuestas = await llamadas(pagina, "personajes_proponer_servidor");
    expect(propuestas.map((l) => l.args)).toEqual([{ juego: "ankama:dofus-main", nombre: "Nuevo Mundo" }]);
  });

  it("moves one day of a character's hours to another server", async () => {
    const pagina = await abrir();
    await pagina.locator('.tarjeta-juego[data-juego="ankama:dofus-main"]').hover();
    await pagina.locator('.tarjeta-juego[data-juego="ankama:dofus-main"] button[aria-label="Ficha del juego"]').click();
    const kelvar = pagina.locator('.personajes-servidor[data-servidor="Tylezia"] [data-personaje="Kelvar#Sram"]');
    await kelvar.locator('[data-accion="abrir-mover"]').click();
    await pagina.locator('[data-campo="hacia"]').fill("Draconiros");
    await pagina.locator('[data-modo="dias"]').check();
    // No day chosen yet: refused on the page.
    await pagina.locator('[data-accion="mover-horas"]').click();
    await expect.poll(() => pagina.locator('.personajes-mover [role="alert"]').textContent()).toBe("Esos días no tienen horas");
    const dia = await pagina.locator(".personajes-mover [data-dia]").first().getAttribute("data-dia");
    await pagina.locator(`.personajes-mover [data-dia="${dia}"]`).check();
    await pagina.locator('[data-accion="mover-horas"]').click();
    await pagina.locator(".personajes-mover").waitFor({ state: "detached" });

    const mover = await llamadas(pagina, "personajes_mover");
    expect(mover.map((l) => l.args)).toEqual([
      { juego: "ankama:dofus-main", nombre: "Kelvar", clase: "Sram", desde: "Tylezia", hacia: "Draconiros", dias: [dia] },
    ]);
    // The panel shows the answer: Kelvar now has hours on both servers.
    await pagina.locator('.personajes-servidor[data-servidor="Draconiros"] [data-personaje="Kelvar#Sram"]').waitFor();
    await pagina.locator('.personajes-servidor[data-servidor="Tylezia"] [data-personaje="Kelvar#Sram"]').waitFor();
    expect(await llamadas(pagina, "personajes_servidores_publicos")).not.toHaveLength(0);
  });
});
