// A game's graphics page, opened from its card: each kind of setting draws its control, a value
// the list does not know shows as "Actual (…)", a save sends only what changed, and the way back
// to the originals shows only while a copy of them exists. Against the native side the fixture
// machine's "graficos" scenario gives Elden Ring a settings file (tests/app/canal_pruebas_test.cpp).
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

const llamadas = (p: Page, cmd: string) =>
  p.evaluate((c) => (window.__llamadasEjemplo ?? []).filter((l) => l.cmd === c).map((l) => l.args), cmd);

describe("a game's graphics page", () => {
  it("draws each kind, saves only the changes and goes back to the originals", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?graficos", undefined, { width: 1400, height: 900 });
    await pagina.locator(".biblioteca").waitFor({ timeout: 60_000 });
    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    await pagina.locator('[data-accion="graficos"]').click();
    const pag = pagina.locator(".graficos-juego");
    await pag.locator(".graficos-grupo").first().waitFor();

    const control = (clave: string) => pag.locator(`[data-clave="${clave}"] .fila-opcion-control > *`).first();
    expect(await control("@resolucion").evaluate((e) => e.tagName)).toBe("SELECT");
    expect(await control("bUseVSync").getAttribute("role")).toBe("switch");
    expect(await control("sg.ResolutionQuality").locator("input").getAttribute("type")).toBe("range");
    // The list of resolutions names a resolution it lacks by itself.
    expect(await pag.locator('[data-clave="@resolucion"] select option:checked').textContent()).toBe("2048x1152");
    // The groups come in the catalogue's order, which each back end has its own.
    expect((await pag.locator(".graficos-grupo h3").allTextContents()).sort()).toEqual(["Calidad", "Pantalla"]);
    const grupo = (nombre: string) => pag.locator(".graficos-grupo", { has: pagina.locator("h3", { hasText: nombre }) });
    expect(await grupo("Pantalla").getAttribute("data-pantalla")).toBe("true");
    expect(await grupo("Calidad").getAttribute("data-pantalla")).toBe("false");
    expect(await pagina.locator('[data-accion="originales"]').count()).toBe(0);

    await pag.locator('[data-clave="sg.ShadowQuality"] select').selectOption("1");
    await pagina.locator('[data-accion="guardar"]').click();
    await pag.locator(".graficos-aviso").waitFor();
    expect(await llamadas(pagina, "graficos_guardar")).toEqual([
      { id: "steam:1245620", cambios: { "sg.ShadowQuality": "1" }, restaurar: false },
    ]);
    await pagina.locator('[data-accion="originales"]').waitFor();
    expect(await pag.locator(".graficos-copia").count()).toBe(1);

    await pagina.locator('[data-accion="originales"]').click();
    await expect.poll(() => pagina.locator('[data-accion="originales"]').count()).toBe(0);
    expect((await llamadas(pagina, "graficos_guardar")).at(-1)).toEqual({ id: "steam:1245620", cambios: {}, restaurar: true });
  });

  it("saves, marks, puts in, undoes and deletes presets, and the switch hides them", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?graficos", undefined, { width: 1400, height: 1000 });
    await pagina.locator(".biblioteca").waitFor({ timeout: 60_000 });
    const tarjeta = pagina.locator('[data-juego="steam:1245620"]');
    await tarjeta.hover();
    await tarjeta.getByRole("button", { name: "Ficha del juego" }).click();
    await pagina.locator('[data-accion="graficos"]').click();
    const pag = pagina.locator(".graficos-juego");
    const bloque = pag.locator(".graficos-perfiles");
    await bloque.waitFor();
    const perfil = (nombre: string) => bloque.locator(`li[data-perfil="${nombre}"]`);
    // Read in one go: counting first and then asking the first one for its name could find it gone
    // after a repaint, and the question would wait out the whole action timeout for it.
    const enUso = () =>
      bloque.locator("li.perfil-puesto").evaluateAll((puestos) => puestos[0]?.getAttribute("data-perfil") ?? null);
    const guardarComo = async (nombre: string) => {
      await bloque.getByRole("textbox", { name: "Nombre del perfil" }).fill(nombre);
      await bloque.locator('[data-accion="guardar-perfil"]').click();
      await expect.poll(() => bloque.getByRole("textbox", { name: "Nombre del perfil" }).inputValue()).toBe("");
    };

    // A name is trimmed, and the settings just saved are the ones in place.
    expect(await bloque.locator('[data-accion="guardar-perfil"]').isDisabled()).toBe(true);
    await guardarComo("  Alto  ");
    await perfil("Alto").waitFor();
    expect(await enUso()).toBe("Alto");
    expect(await perfil("Alto").locator(".perfil-en-uso").textContent()).toBe("En uso");

    // Another value in the game: "Alto" is no longer in place; a second preset takes it.
    await pag.locator('[data-clave="sg.ShadowQuality"] select').selectOption("1");
    await pagina.locator('[data-accion="guardar"]').click();
    await pag.locator(".graficos-aviso").waitFor();
    await expect.poll(enUso).toBe(null);
    await guardarComo("Bajo");
    await expect.poll(enUso).toBe("Bajo");
    expect(await bloque.locator('[data-accion="deshacer"]').count()).toBe(0);

    // Putting "Alto" in offers the way back, once.
    await perfil("Alto").locator('[data-accion="poner"]').click();
    await expect.poll(enUso).toBe("Alto");
    await expect.poll(() => pag.locator('[data-clave="sg.ShadowQuality"] select').inputValue()).not.toBe("1");
    await bloque.locator('[data-accion="deshacer"]').click();
    await expect.poll(enUso).toBe("Bajo");
    expect(await bloque.locator('[data-accion="deshacer"]').count()).toBe(0);
    await expect.poll(() => pag.locator('[data-clave="sg.ShadowQuality"] select').inputValue()).toBe("1");

    await perfil("Bajo").locator('[data-accion="borrar"]').click();
    await expect.poll(() => perfil("Bajo").count()).toBe(0);
    expect(await bloque.locator("li.perfil").count()).toBe(1);

    // Off: the list and the saving go; on again, they come back as they were.
    const interruptor = bloque.getByRole("switch", { name: "Usar perfiles gráficos" });
    await interruptor.click();
    await expect.poll(() => bloque.locator("li.perfil").count()).toBe(0);
    expect(await bloque.locator('[data-accion="guardar-perfil"]').count()).toBe(0);
    await interruptor.click();
    await perfil("Alto").waitFor();
  });
});
