// A game's card of what changes while it runs: the choices it offers, the replay lengths in
// ascending order with the stored one in its place, every change sending the whole profile with
// the replay length, the master switch, and a refusal that shows its sentence and asks for what
// is stored again.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

const llamadas = (p: Page, cmd: string) =>
  p.evaluate((c) => (window.__llamadasEjemplo ?? []).filter((l) => l.cmd === c).map((l) => l.args), cmd);

async function abrirTarjeta(consulta: string) {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 1000 });
  await pagina.locator(".biblioteca").waitFor({ timeout: 60_000 });
  const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
  await tarjeta.hover();
  await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
  const bloque = pagina.locator(".perfil-juego");
  await bloque.locator('[data-campo="hud"]').waitFor();
  return { pagina, bloque };
}

const textos = (bloque: ReturnType<Page["locator"]>, campo: string) =>
  bloque.locator(`[data-campo="${campo}"] option`).allTextContents();

describe("a game's per-run profile card", () => {
  // "presets": the game keeps two graphics presets; "perfilfalla": its profile cannot be saved.
  it("offers each choice and sends the whole profile with the replay length", async () => {
    const { pagina, bloque } = await abrirTarjeta("?presets");
    expect(await textos(bloque, "hud")).toEqual(["Como siempre", "Ninguno"]);
    expect(await textos(bloque, "mirilla")).toEqual(["Como siempre", "Ninguna"]);
    expect(await bloque.locator('[data-campo="potato"] option').evaluateAll((o) => o.map((x) => (x as HTMLOptionElement).value))).toEqual([
      "",
      "potato",
      "no",
      "plus",
    ]);
    expect(await textos(bloque, "graficos")).toEqual(["Dejar los ajustes como están", "Alto", "Bajo"]);
    expect(await textos(bloque, "replay")).toEqual([
      "La general (30 s)",
      "30 s",
      "1 min",
      "2 min",
      "5 min",
      "10 min",
      "30 min",
      "1 h",
      "2 h",
    ]);

    await bloque.locator('[data-campo="graficos"]').selectOption("Alto");
    await expect.poll(() => bloque.locator('[data-campo="graficos"]').inputValue()).toBe("Alto");
    await bloque.locator('[data-campo="hud"]').selectOption("");
    await expect.poll(() => bloque.locator('[data-campo="hud"]').inputValue()).toBe("");
    await bloque.locator('[data-campo="replay"]').selectOption("120");
    await expect.poll(() => bloque.locator('[data-campo="replay"]').inputValue()).toBe("120");
    expect(await llamadas(pagina, "perfil_juego_guardar")).toEqual([
      { id: "steam:1245620", perfil: { hud: null, mirilla: null, potato: "", graficos: "Alto" }, replay: null },
      { id: "steam:1245620", perfil: { hud: "", mirilla: null, potato: "", graficos: "Alto" }, replay: null },
      { id: "steam:1245620", perfil: { hud: "", mirilla: null, potato: "", graficos: "Alto" }, replay: 120 },
    ]);

    // Switched off for every game: only the way back on is offered.
    await bloque.locator('[data-accion="desactivar-perfiles"]').click();
    await bloque.locator('[data-accion="activar-perfiles"]').waitFor();
    expect(await bloque.locator('[data-campo="hud"]').count()).toBe(0);
    await bloque.locator('[data-accion="activar-perfiles"]').click();
    await bloque.locator('[data-campo="hud"]').waitFor();
    expect(await llamadas(pagina, "perfiles_juego_activar")).toEqual([{ activo: false }, { activo: true }]);
  });

  // On both back ends: what a game with no saved layout offers, and a choice that is kept.
  it("keeps a choice across reopening the card", async () => {
    const { pagina, bloque } = await abrirTarjeta("?graficos");
    expect(await textos(bloque, "hud")).toEqual(["Como siempre", "Ninguno"]);
    expect(await textos(bloque, "replay")).toEqual([
      "La general (30 s)",
      "30 s",
      "1 min",
      "2 min",
      "5 min",
      "10 min",
      "30 min",
      "1 h",
      "2 h",
    ]);
    await bloque.locator('[data-campo="potato"]').selectOption("no");
    await expect.poll(() => bloque.locator('[data-campo="potato"]').inputValue()).toBe("no");
    await bloque.locator('[data-campo="replay"]').selectOption("300");
    await expect.poll(() => bloque.locator('[data-campo="replay"]').inputValue()).toBe("300");

    await pagina.keyboard.press("Escape");
    await bloque.waitFor({ state: "detached" });
    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    await bloque.locator('[data-campo="potato"]').waitFor();
    expect(await bloque.locator('[data-campo="potato"]').inputValue()).toBe("no");
    expect(await bloque.locator('[data-campo="replay"]').inputValue()).toBe("300");
    // Back to the defaults, so the native side's files are as the other walks expect them.
    await bloque.locator('[data-campo="potato"]').selectOption("");
    await expect.poll(() => bloque.locator('[data-campo="potato"]').inputValue()).toBe("");
    await bloque.locator('[data-campo="replay"]').selectOption("");
    await expect.poll(() => bloque.locator('[data-campo="replay"]').inputValue()).toBe("");
  });

  it("shows a refusal and asks for the stored profile again", async () => {
    const { pagina, bloque } = await abrirTarjeta("?perfilfalla");
    expect(await llamadas(pagina, "perfil_juego")).toEqual([{ id: "steam:1245620" }]);
    await bloque.locator('[data-campo="potato"]').selectOption("plus");
    await bloque.getByRole("alert").waitFor();
    expect(await bloque.getByRole("alert").textContent()).toBe("No se pudo guardar el perfil del juego");
    await expect.poll(() => llamadas(pagina, "perfil_juego")).toEqual([{ id: "steam:1245620" }, { id: "steam:1245620" }]);
    // What is shown is what is stored, not the choice that was refused.
    expect(await bloque.locator('[data-campo="potato"]').inputValue()).toBe("");
  });
});
