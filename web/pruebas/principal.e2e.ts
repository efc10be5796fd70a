// The main window's pages in preview mode, walked as a new user would. Each test reads back
// the commands the page sent (the preview records them) and checks their arguments.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { arrancarChromium, asegurarConstruida, lanzar, servir, type Navegador } from "./navegador";

let servidor: Awaited<ReturnType<typeof servir>>;
let chromium: Browser;
let navegador: Navegador | undefined;

const WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

beforeAll(async () => {
  asegurarConstruida();
  servidor = await servir();
  chromium = await arrancarChromium();
});
afterAll(async () => {
  await chromium?.close();
  await servidor?.cerrar();
});
afterEach(async () => {
  const errores = navegador?.errores ?? [];
  await navegador?.cerrar();
  navegador = undefined;
  expect(errores).toEqual([]);
});

type Llamada = { cmd: string; args: Record<string, unknown> };

async function abrir(consulta = "", opciones: { ajustes?: object; windows?: boolean } = {}): Promise<Page> {
  navegador = await lanzar(chromium, "es-ES");
  if (opciones.windows) {
    await navegador.contexto.close();
    const contexto = await chromium.newContext({ locale: "es-ES", userAgent: WINDOWS, viewport: { width: 1400, height: 860 } });
    const errores: string[] = [];
    contexto.on("page", (p) => {
      p.on("console", (m) => m.type() === "error" && errores.push(m.text()));
      p.on("pageerror", (e) => errores.push(String(e)));
    });
    navegador = { contexto, errores, abrir: async () => { throw new Error("unused"); }, cerrar: () => contexto.close() };
  }
  const pagina = await navegador.contexto.newPage();
  await pagina.setViewportSize({ width: 1400, height: 860 });
  if (opciones.ajustes) {
    await pagina.addInitScript((a) => {
      if (!sessionStorage.getItem("ajustesPuestos")) {
        localStorage.setItem("kestrun_ajustes", JSON.stringify(a));
        sessionStorage.setItem("ajustesPuestos", "1");
      }
    }, opciones.ajustes);
  }
  await pagina.goto(servidor.url + consulta);
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

async function llamadas(pagina: Page, cmd?: string): Promise<Llamada[]> {
  const todas = await pagina.evaluate(() => window.__llamadasEjemplo ?? []);
  return cmd ? todas.filter((l) => l.cmd === cmd) : todas;
}

async function olvidarLlamadas(pagina: Page): Promise<void> {
  await pagina.evaluate(() => (window.__llamadasEjemplo = []));
}

async function ajustesGuardados(pagina: Page): Promise<Record<string, unknown>> {
  return pagina.evaluate(() => JSON.parse(localStorage.getItem("kestrun_ajustes") ?? "{}"));
}

async function evento(pagina: Page, nombre: string, detalle: unknown): Promise<void> {
  await pagina.evaluate(([n, d]) => window.dispatchEvent(new CustomEvent(`ejemplo:${n}`, { detail: d })), [nombre, detalle] as const);
}

describe("the main view", () => {
  it("looks right in two themes", async () => {
    const pagina = await abrir();
    await pagina.locator(".tarjeta-juego").first().waitFor();
    await pagina.screenshot({ path: "/tmp/kestrun-principal-vornelle.png" });
    await pagina.evaluate(() => localStorage.setItem("kestrun_ajustes", JSON.stringify({ tema: "claro" })));
    await pagina.reload();
    await pagina.locator(".tarjeta-juego").first().waitFor();
    expect(await pagina.evaluate(() => document.documentElement.dataset.tema)).toBe("claro");
    await pagina.screenshot({ path: "/tmp/kestrun-principal-claro.png" });
  });
});
