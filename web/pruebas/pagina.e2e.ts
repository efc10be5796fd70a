import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { lanzar as lanzarEn, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

const lanzar = (locale: string) => lanzarEn(e2e.chromium, locale);


async function ajustes(pagina: Page, valor: object): Promise<void> {
  await pagina.evaluate((v) => localStorage.setItem("kestrun_ajustes", JSON.stringify(v)), valor);
}

describe("the page outside the application", () => {
  it("shows the main view in preview mode, answered by sample data", async () => {
    e2e.navegador = await lanzar("es-ES");
    const pagina = await e2e.navegador.abrir(e2e.servidor.url);
    await pagina.locator(".marca").waitFor();
    expect(await pagina.title()).toBe("Vornelle Kestrun");
    expect(await pagina.locator(".insignia-previa").textContent()).toBe("Vista previa");
    expect(await pagina.locator(".titulo-pagina").textContent()).toBe("Biblioteca");
    // The version comes from the preview handler of version_app, shown as on a non-Windows system.
    expect(await pagina.locator(".version").textContent()).toBe("\u206626.11.3.preview2\u2069");
    const raiz = await pagina.evaluate(() => ({
      tema: document.documentElement.dataset.tema,
      clases: document.documentElement.className,
      lang: document.documentElement.lang,
    }));
    expect(raiz.tema).toBe("vornelle");
    expect(raiz.clases).toContain("linux");
    expect(raiz.lang).toBe("es");
    expect(await pagina.evaluate(() => document.fonts.check("16px 'Plus Jakarta Sans Variable'"))).toBe(true);
    await pagina.screenshot({ path: "/tmp/kestrun-principal.png" });
  });

  it("starts in the stored language and theme, fetching the table it needs", async () => {
    e2e.navegador = await lanzar("es-ES");
    const pagina = await e2e.navegador.abrir(e2e.servidor.url);
    await ajustes(pagina, { idioma: "en", tema: "claro", ligero: true });
    const tablas: string[] = [];
    pagina.on("request", (r) => {
      if (/\/assets\/[a-zA-Z-]+-[\w-]{8}\.js$/.test(r.url()) && !r.url().includes("index-")) tablas.push(r.url());
    });
    await pagina.reload();
    await pagina.locator(".insignia-previa", { hasText: "Preview" }).waitFor();
    expect(await pagina.locator(".titulo-pagina").textContent()).toBe("Library");
    const raiz = await pagina.evaluate(() => [document.documentElement.dataset.tema, document.documentElement.className]);
    expect(raiz[0]).toBe("claro");
    expect(raiz[1]).toContain("sin-efectos");
    expect(tablas.some((u) => /\/en-/.test(u))).toBe(true);
    expect(tablas.some((u) => /\/(de|fr|it|ca|pt-BR)-/.test(u))).toBe(false);
  });

  it("falls back to the defaults when the stored settings are damaged", async () => {
    e2e.navegador = await lanzar("de-DE");
    const pagina = await e2e.navegador.abrir(e2e.servidor.url);
    await pagina.evaluate(() => localStorage.setItem("kestrun_ajustes", "{no es json"));
    await pagina.reload();
    await pagina.locator(".insignia-previa", { hasText: "Vorschau" }).waitFor();
    expect(await pagina.evaluate(() => document.documentElement.dataset.tema)).toBe("vornelle");
  });
});

describe("secondary windows", () => {
  it("follow the language chosen in the main window as soon as storage tells them", async () => {
    e2e.navegador = await lanzar("es-ES");
    const principal = await e2e.navegador.abrir(e2e.servidor.url);
    const chats = await e2e.navegador.abrir(e2e.servidor.url, "chat-directo");
    await chats.locator(".nombre-vista", { hasText: "Vista: chat-directo" }).waitFor();

    await ajustes(principal, { idioma: "de" });
    await chats.locator(".nombre-vista", { hasText: "Ansicht: chat-directo" }).waitFor();

    await ajustes(principal, { idioma: "ar" });
    await chats.locator(".nombre-vista", { hasText: "العرض: chat-directo" }).waitFor();
    expect(await chats.evaluate(() => document.documentElement.dir)).toBe("rtl");
    await chats.screenshot({ path: "/tmp/kestrun-barra-chats.png" });
  });
});

describe("a Traditional Chinese browser", () => {
  it("must choose a language before going on", async () => {
    e2e.navegador = await lanzar("zh-TW");
    const pagina = await e2e.navegador.abrir(e2e.servidor.url);
    const dialogo = pagina.locator(".dialogo");
    await dialogo.waitFor();
    await pagina.screenshot({ path: "/tmp/kestrun-chino.png" });
    await pagina.keyboard.press("Escape");
    await pagina.mouse.click(5, 5);
    expect(await dialogo.count()).toBe(1);
    await pagina.getByText("简体中文").click();
    await dialogo.waitFor({ state: "detached" });
    expect(await pagina.evaluate(() => JSON.parse(localStorage.getItem("kestrun_ajustes")!).idioma)).toBe("zh-CN");
    expect(await pagina.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
  });
});

describe("inside the application", () => {
  it("speaks the shell's bridge: settings and language at start, faults reported anonymised", async () => {
    e2e.navegador = await lanzar("es-ES");
    const pagina = await e2e.navegador.contexto.newPage();
    await pagina.addInitScript(() => {
      const llamadas: unknown[] = [];
      (window as unknown as { llamadas: unknown[] }).llamadas = llamadas;
      window.__KESTRUN__ = {};
      window.__TIENDA_MS__ = false;
      window.webkit = {
        messageHandlers: {
          kestrun: {
            postMessage: async (m: unknown) => {
              llamadas.push(m);
              const { cmd } = m as { cmd: string };
              if (cmd === "version_app") return "26.11.3-beta.8";
              if (cmd === "idioma_pedir") throw new Error("limite");
              return null;
            },
          },
        },
      };
    });
    await pagina.goto(e2e.servidor.url);
    await pagina.locator(".version").waitFor();
    expect(await pagina.locator(".insignia-previa").count()).toBe(0);

    const fallo = await pagina.evaluate(async () => {
      setTimeout(() => {
        throw new Error("No se abre C:\\Users\\Ana\\Saved Games\\partida.sav");
      });
      void Promise.reject(new Error("promesa rota"));
      const recibido = new Promise<unknown>((listo) => {
        const esperar = () => {
          const ll = (window as unknown as { llamadas: { cmd: string }[] }).llamadas;
          const fallos = ll.filter((l) => l.cmd === "fallo_interfaz");
          if (fallos.length >= 2) listo(fallos);
          else setTimeout(esperar, 20);
        };
        esperar();
      });
      const rechazo = await (window.webkit!.messageHandlers!.kestrun!.postMessage({ cmd: "idioma_pedir", args: {} }).catch((e: Error) => e.message));
      return { fallos: await recibido, rechazo };
    });
    const llamadas = (await pagina.evaluate(() => (window as unknown as { llamadas: { cmd: string; args: Record<string, unknown> }[] }).llamadas));
    const cmds = llamadas.map((l) => l.cmd);
    expect(cmds.slice(0, 1)).toEqual(["configuracion_interfaz"]);
    expect(cmds).toEqual(expect.arrayContaining(["idioma_cambiar", "version_app"]));
    expect(llamadas.find((l) => l.cmd === "idioma_cambiar")!.args).toEqual({ idioma: "es" });
    const fallos = fallo.fallos as { args: { mensaje: string; donde: string; pila: string } }[];
    const mensajes = fallos.map((f) => f.args.mensaje).join("\n");
    expect(mensajes).toContain("<ruta> Games");
    expect(mensajes).not.toContain("Ana");
    expect(fallos.map((f) => f.args.donde)).toEqual(expect.arrayContaining(["principal promesa"]));
    expect(fallos.every((f) => f.args.pila.startsWith("pantalla: biblioteca · abierto: 0 min\n"))).toBe(true);
    // Uncaught errors are the point of this test, not faults of the page.
    e2e.navegador.errores.length = 0;
  });
});
