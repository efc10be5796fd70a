import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { NATIVO, captura, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();


async function ajustes(pagina: Page, valor: object): Promise<void> {
  await pagina.evaluate((v) => localStorage.setItem("kestrun_ajustes", JSON.stringify(v)), valor);
}

describe("the main page", () => {
  it("shows the main view, answered by this run's back end", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url);
    await pagina.locator(".marca").waitFor();
    expect(await pagina.title()).toBe("Vornelle Kestrun");
    // Only sample answers carry the preview's badge.
    await pagina.locator(".titulo-pagina", { hasText: "Biblioteca" }).waitFor();
    expect(await pagina.locator(".insignia-previa").allTextContents()).toEqual(NATIVO ? [] : ["Vista previa"]);
    // The version comes from version_app (the preview's sample, or the build's own), shown as it is.
    const version = NATIVO ? String(await e2e.lado(pagina).invocar("version_app")) : "26.11.3";
    await pagina.locator(".version", { hasText: version }).waitFor();
    const raiz = await pagina.evaluate(() => ({
      tema: document.documentElement.dataset.tema,
      clases: document.documentElement.className,
      lang: document.documentElement.lang,
    }));
    expect(raiz.tema).toBe("vornelle");
    expect(raiz.clases).toContain("linux");
    expect(raiz.lang).toBe("es");
    expect(await pagina.evaluate(() => document.fonts.check("16px 'Plus Jakarta Sans Variable'"))).toBe(true);
    await pagina.screenshot({ path: captura("principal") });
  });

  it("marks the library's first cards once, for the start-up measures", async () => {
    const navegador = await e2e.lanzar("es-ES");
    // A fixed clock would replace the timeline the marks are kept in.
    const pagina = await navegador.abrir(e2e.servidor.url, undefined, undefined, undefined, { relojFijo: false });
    await pagina.locator(".tarjeta-juego").first().waitFor();
    const marcas = () => pagina.evaluate(() => performance.getEntriesByName("tarjetas").map((m) => m.startTime));
    await expect.poll(async () => (await marcas()).length).toBe(1);
    const [primera] = await marcas();
    // Drawn again as a list and back as a grid, the cards keep their first mark.
    await pagina.locator('.conmutador-vista [data-vista="lista"]').click();
    await pagina.locator('.biblioteca[data-vista="lista"]').waitFor();
    await pagina.locator('.conmutador-vista [data-vista="cuadricula"]').click();
    await pagina.locator('.biblioteca[data-vista="cuadricula"] .tarjeta-juego').first().waitFor();
    await pagina.evaluate(() => new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo))));
    expect(await marcas()).toEqual([primera]);
    // Marked after the brand's first paint, not before.
    const pintura = await pagina.evaluate(() => performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")?.startTime ?? 0);
    expect(primera).toBeGreaterThanOrEqual(pintura);
  });

  it("draws the background glow as a picture that looks as its gradients did, in every theme", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url);
    await pagina.locator(".titulo-pagina", { hasText: "Biblioteca" }).waitFor();
    // The window's background alone: the glow as the page paints it, then as the stylesheet's
    // own gradients (the root without the picture's class), pixel against pixel.
    const fondo = async () => {
      await pagina.evaluate(() => document.getElementById("root")!.style.setProperty("visibility", "hidden"));
      const imagen = await pagina.screenshot();
      const gradientes = await pagina.evaluate(() => {
        document.documentElement.classList.remove("aurora-pintada");
        return new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
      }).then(() => pagina.screenshot());
      return pagina.evaluate(async ([a, b]) => {
        const pixeles = async (png: string) => {
          const img = new Image();
          img.src = `data:image/png;base64,${png}`;
          await img.decode();
          const l = document.createElement("canvas");
          [l.width, l.height] = [img.width, img.height];
          const c = l.getContext("2d")!;
          c.drawImage(img, 0, 0);
          return c.getImageData(0, 0, l.width, l.height).data;
        };
        const [p, q] = [await pixeles(a), await pixeles(b)];
        let mayor = 0;
        let suma = 0;
        let distintos = 0;
        for (let i = 0; i < p.length; i += 4)
          for (let k = 0; k < 3; k++) {
            const d = Math.abs(p[i + k] - q[i + k]);
            mayor = Math.max(mayor, d);
            suma += d;
            if (d > 0) distintos++;
          }
        return { mayor, media: suma / ((p.length / 4) * 3), distintos, iguales: p.length === q.length };
      }, [imagen.toString("base64"), gradientes.toString("base64")] as const);
    };
    const aurora = () => pagina.evaluate(() => ({
      clase: document.documentElement.classList.contains("aurora-pintada"),
      imagen: document.documentElement.style.getPropertyValue("--aurora"),
    }));
    const porDefecto = await aurora();
    expect(porDefecto.clase).toBe(true);
    expect(porDefecto.imagen).toMatch(/^url\("data:image\/png;base64,/);
    const diferencia = await fondo();
    expect(diferencia.iguales).toBe(true);
    // The glow is there at all (the pictures differ from a flat fill somewhere), and nowhere does
    // the picture stray by more than a few steps of 255 from the gradients.
    expect(diferencia.distintos).toBeGreaterThan(0);
    expect(diferencia.mayor).toBeLessThanOrEqual(4);
    expect(diferencia.media).toBeLessThan(1);
    // Another theme paints its own colours, on a light background too.
    for (const tema of ["neon", "claro"]) {
      await ajustes(pagina, { tema });
      await pagina.reload();
      await pagina.locator(".titulo-pagina", { hasText: "Biblioteca" }).waitFor();
      const otra = await aurora();
      expect(otra.clase).toBe(true);
      expect(otra.imagen).not.toBe(porDefecto.imagen);
      const d = await fondo();
      expect(d.mayor, tema).toBeLessThanOrEqual(4);
      expect(d.media, tema).toBeLessThan(1);
    }
  });

  it("starts in the stored language and theme, fetching the table it needs", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url);
    await ajustes(pagina, { idioma: "en", tema: "claro", ligero: true });
    const tablas: string[] = [];
    pagina.on("request", (r) => {
      if (/\/assets\/[a-zA-Z-]+-[\w-]{8}\.js$/.test(r.url()) && !r.url().includes("index-")) tablas.push(r.url());
    });
    await pagina.reload();
    await pagina.locator(".titulo-pagina", { hasText: "Library" }).waitFor();
    expect(await pagina.locator(".insignia-previa").allTextContents()).toEqual(NATIVO ? [] : ["Preview"]);
    const raiz = await pagina.evaluate(() => [document.documentElement.dataset.tema, document.documentElement.className]);
    expect(raiz[0]).toBe("claro");
    expect(raiz[1]).toContain("sin-efectos");
    expect(tablas.some((u) => /\/en-/.test(u))).toBe(true);
    expect(tablas.some((u) => /\/(de|fr|it|ca|pt-BR)-/.test(u))).toBe(false);
  });

  it("falls back to the defaults when the stored settings are damaged", async () => {
    const navegador = await e2e.lanzar("de-DE");
    const pagina = await navegador.abrir(e2e.servidor.url);
    await pagina.evaluate(() => localStorage.setItem("kestrun_ajustes", "{no es json"));
    await pagina.reload();
    await pagina.locator(".titulo-pagina", { hasText: "Bibliothek" }).waitFor();
    expect(await pagina.evaluate(() => document.documentElement.dataset.tema)).toBe("vornelle");
  });
});

describe("secondary windows", () => {
  it("follow the language chosen in the main window as soon as storage tells them", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const principal = await navegador.abrir(e2e.servidor.url);
    const chats = await navegador.abrir(e2e.servidor.url, "opciones-chats");
    await chats.getByText("Opciones del chat", { exact: true }).waitFor();

    await ajustes(principal, { idioma: "de" });
    await chats.getByText("Chat-Optionen", { exact: true }).waitFor();

    await ajustes(principal, { idioma: "ar" });
    await chats.getByText("خيارات الدردشة", { exact: true }).waitFor();
    expect(await chats.evaluate(() => document.documentElement.dir)).toBe("rtl");
    await chats.screenshot({ path: captura("barra-chats") });
  });
});

describe("a Traditional Chinese browser", () => {
  it("must choose a language before going on", async () => {
    const navegador = await e2e.lanzar("zh-TW");
    const pagina = await navegador.abrir(e2e.servidor.url);
    const dialogo = pagina.locator(".dialogo");
    await dialogo.waitFor();
    await pagina.screenshot({ path: captura("chino") });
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
  // A stand-in for the shell's own bridge: the channel to the native side takes its place.
  it.skipIf(NATIVO)("speaks the shell's bridge: settings and language at start, faults reported anonymised", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.contexto.newPage();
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
              // As the shell does for the page's bridge: the answer as its JSON text.
              if (cmd === "version_app") return JSON.stringify("26.11.3-beta.8");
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
    navegador.errores.length = 0;
  });
});
