// The aim trainer walked against the real native side: a 30-second grid played in the room with
// the pointer lock the test grants and mouse movement that turns the view, its result, the run
// in aimvyr.json after a reload, the missing ticket's notice, and the hall of fame from the
// loopback backend ("aimvyr" scenario), whose hostile nickname stays text.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, vi } from "vitest";
import type { Page } from "playwright-core";
import { captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 300_000 });

const e2e = prepararArchivo();

// Pointer lock as a browser grants it: the canvas becomes the lock's element and the change is
// announced; the page's own exit ends it. Headless Chromium has no window that could hold one.
async function concederBloqueo(p: Page) {
  await p.addInitScript(() => {
    let bloqueado: Element | null = null;
    Object.defineProperty(Document.prototype, "pointerLockElement", { configurable: true, get: () => bloqueado });
    const avisar = () => setTimeout(() => document.dispatchEvent(new Event("pointerlockchange")), 0);
    Element.prototype.requestPointerLock = function (this: Element) {
      bloqueado = this;
      avisar();
      return Promise.resolve();
    } as Element["requestPointerLock"];
    Document.prototype.exitPointerLock = function () {
      bloqueado = null;
      avisar();
    };
  });
}

async function abrirAimvyr(): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + "?aimvyr", undefined, { width: 1400, height: 900 }, concederBloqueo, { relojFijo: false });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

// The page's clock stops: the run moves on only as far as the test advances it.
async function detenerReloj(p: Page) {
  await p.clock.install();
  await p.clock.pauseAt((await p.evaluate(() => Date.now())) + 1000);
}

const mover = (p: Page, movementX: number, movementY = 0) =>
  p.evaluate(([x, y]) => document.dispatchEvent(new MouseEvent("mousemove", { movementX: x, movementY: y, bubbles: true })), [movementX, movementY]);
const clic = (p: Page) =>
  p.evaluate(() => document.querySelector(".aim-lienzo")!.dispatchEvent(new MouseEvent("mousedown", { button: 0, bubbles: true })));

describe("Aimvyr", () => {
  it("plays a 30-second grid, shows the result, keeps the run and says the ticket is missing", async () => {
    const pagina = await abrirAimvyr();
    const lado = e2e.lado(pagina);
    // Contributions on: the hall is active, so the page asks for the nickname once and a ticket.
    await lado.invocar("contribuir_cambiar", { activado: true });
    await pagina.locator('.barra-lateral [data-tour="aim"] button').click();
    await pagina.locator('[data-pagina="aim"] [data-modo="rejilla"]').click();
    await pagina.locator('[data-duracion="30"]').click();
    const sala = pagina.locator('[data-prueba="sala"]');
    await expect.poll(() => pagina.evaluate(() => !!document.querySelector<HTMLCanvasElement>(".aim-lienzo")?.getContext("webgl2"))).toBe(true);

    // Ten frames a second are enough to play and draw the room.
    await pagina.locator('[data-campo="fps"]').fill("10");
    await pagina.locator('[data-campo="fps"]').blur();
    await detenerReloj(pagina);
    await pagina.locator('[data-accion="empezar"]').click();
    await pagina.locator('[data-accion="apodo-anonimo"]').click();
    await pagina.locator('[data-prueba="cuenta"]').waitFor();
    await pagina.clock.runFor(200);
    const antes = await sala.screenshot();
    // A quarter turn at 30 cm and 800 DPI: the room seen from the side.
    await mover(pagina, 2362);
    await pagina.clock.runFor(200);
    const despues = await sala.screenshot();
    expect(Buffer.compare(antes, despues)).not.toBe(0);
    await mover(pagina, -2362);
    await pagina.clock.runFor(3000);
    await expect.poll(() => pagina.locator(".aim-sala").getAttribute("data-estado")).toBe("jugando");
    for (let i = 0; i < 5; i++) {
      await clic(pagina);
      await pagina.clock.runFor(500);
    }
    await pagina.screenshot({ path: captura("aimvyr-sala") });
    await pagina.clock.runFor(30_000);
    const resultado = pagina.locator('[data-prueba="resultado"]');
    await resultado.waitFor();
    expect(await resultado.getAttribute("data-completa")).toBe("si");
    await expect.poll(() => resultado.textContent()).toContain("5");
    await pagina.locator('[data-prueba="aviso-ticket"]').waitFor();
    expect(await pagina.locator('[data-prueba="aviso-ticket"]').textContent()).toContain("esta partida no irá al Hall of Fame");
    await pagina.screenshot({ path: captura("aimvyr-resultado") });

    // The run as the native side stored it, in the fixture user's data folder.
    const raiz = (await lado.estado()).raiz;
    const leer = async () => {
      await expect.poll(() => readdirSync(raiz, { recursive: true }).some((f) => String(f).endsWith("aimvyr.json"))).toBe(true);
      const archivo = readdirSync(raiz, { recursive: true }).map(String).find((f) => f.endsWith("aimvyr.json"))!;
      return JSON.parse(readFileSync(join(raiz, archivo), "utf8")) as Record<string, unknown>[];
    };
    await expect.poll(async () => (await leer()).length).toBe(1);
    const partidas = await leer();
    expect(partidas).toHaveLength(1);
    expect(partidas[0]).toMatchObject({ modo: "rejilla", completa: true, duracion: 30, crudo: true });
    expect(partidas[0].fps).toBe(10);
    expect(partidas[0]).not.toHaveProperty("ticket");
    expect((partidas[0].partes as Record<string, unknown>[])[0]).toMatchObject({ modo: "rejilla", disparos: 5, completa: true, segundos: 30 });
    expect(partidas[0].config).toMatchObject({ juego: "", dpi: 800, cm: 30, pantalla: "169" });
    const hall = (await lado.invocar("aimvyr_hall")) as { elegido: boolean; apodo: string };
    expect(hall).toMatchObject({ elegido: true, apodo: "" });

    await pagina.keyboard.press("Escape");
    await resultado.waitFor({ state: "detached" });
    await pagina.reload();
    await pagina.locator('.barra-lateral [data-tour="aim"] button').click();
    // After a reload the page reads the run back: it is the evolution's one run of the grid.
    await expect.poll(() => pagina.locator('[data-prueba="evolucion"]').textContent()).toContain("Partidas1");
    expect(await leer()).toEqual(partidas);
  });

  it("an unfinished run is shown as such and not saved", async () => {
    const pagina = await abrirAimvyr();
    await pagina.locator('.barra-lateral [data-tour="aim"] button').click();
    await pagina.locator('[data-modo="flick"]').click();
    await detenerReloj(pagina);
    await pagina.locator('[data-accion="empezar"]').click();
    await pagina.clock.runFor(3500);
    // The user lets go of the mouse: the run pauses, and is ended from the pause.
    await pagina.evaluate(() => document.exitPointerLock());
    await pagina.clock.runFor(50);
    await pagina.locator('[data-prueba="pausa"]').waitFor();
    await pagina.locator('[data-accion="terminar"]').click();
    const resultado = pagina.locator('[data-prueba="resultado"]');
    await resultado.waitFor();
    expect(await resultado.getAttribute("data-completa")).toBe("no");
    expect(await resultado.textContent()).toContain("Sin terminar");
    expect(await e2e.lado(pagina).invocar("aimvyr_resultados")).toEqual([]);
  });

  it("shows the hall of fame's rows, a hostile nickname as text, and copies a shared setup", async () => {
    const pagina = await abrirAimvyr();
    await pagina.locator('.barra-lateral [data-tour="aim"] button').click();
    await pagina.locator('[data-pestana-boton="hall"]').click();
    await pagina.locator('[data-hall-modo="rejilla"]').click();
    await pagina.locator('.aim-hall button', { hasText: "30 s" }).click();
    const filas = pagina.locator('[data-prueba="ranking"] li');
    await expect.poll(() => filas.count()).toBe(2);
    expect(await filas.nth(0).locator('[data-prueba="apodo"]').textContent()).toContain("<img src=x onerror=alert(1)>");
    expect(await pagina.locator('[data-prueba="ranking"] img').count()).toBe(0);
    expect(await filas.nth(1).textContent()).toContain("Counter-Strike 2 1.25");
    expect(await pagina.locator('[data-prueba="puesto"]').textContent()).toBe("Aún no has enviado ninguna partida de este modo.");
    await filas.nth(1).getByRole("button", { name: "Copiar su configuración" }).click();
    await pagina.locator('[data-pestana-boton="entrenar"]').click();
    expect(await pagina.locator('[data-campo="juego"]').inputValue()).toBe("cs2");
    expect(await pagina.locator('[data-prueba="vuelta"]').textContent()).toContain("41,6");
    await pagina.screenshot({ path: captura("aimvyr-hall") });
  });
});
