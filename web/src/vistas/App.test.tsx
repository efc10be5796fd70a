import { act } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { esperar, idiomasNavegador, instalarPuenteFalso, pintar, pulsar } from "../../pruebas/apoyo";
import { CLAVE_AJUSTES } from "../ajustes";
import { idiomaActual, ponerIdioma } from "../idioma";
import { vistaEfectiva } from "../plataforma";
import { manejadoresEjemplo } from "../vistaPrevia";
import { App } from "./App";
import { esperarPrimeraLista, pedirPrimeraLista } from "./primeraLista";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  ponerIdioma("es");
});

describe("vistaEfectiva", () => {
  it.each([
    [undefined, "principal"],
    ["barra-chats", "barra-chats"],
    ["fondo-chats", "fondo-chats"],
    ["teamspeak", "teamspeak"],
    ["opciones-chats", "opciones-chats"],
    ["chat-directo", "chat-directo"],
    ["Barra-Chats", "principal"],
    ["ajustes", "principal"],
    ["", "principal"],
  ])("%j shows %s", (nombre, vista) => {
    expect(vistaEfectiva(nombre)).toBe(vista);
  });
});

describe("a secondary window", () => {
  it("redraws in the language the shared settings change to", async () => {
    idiomasNavegador(["es-ES"]);
    // A view with no page of its own yet shows its placeholder, which carries the language.
    const { contenedor, cerrar } = await pintar(<App vista="sin-pagina" />);
    try {
      expect(contenedor.textContent).toContain("Vista: sin-pagina");
      localStorage.setItem(CLAVE_AJUSTES, JSON.stringify({ idioma: "de", tema: "neon" }));
      await act(async () => {
        window.dispatchEvent(new StorageEvent("storage", { key: CLAVE_AJUSTES }));
      });
      await esperar(() => expect(contenedor.textContent).toContain("Ansicht: sin-pagina"));
      expect(idiomaActual()).toBe("de");
      expect(document.documentElement.dataset.tema).toBe("neon");
    } finally {
      await cerrar();
    }
  });
});

describe("the main view", () => {
  it("tells the native side its language and shows the version", async () => {
    idiomasNavegador(["fr-FR"]);
    const puente = instalarPuenteFalso({ version_app: () => "26.11.3-beta.8" });
    const { contenedor, cerrar } = await pintar(<App vista="principal" />);
    try {
      await esperar(() => expect(contenedor.querySelector(".version")?.textContent).toBeTruthy());
      // The one version text, as the fault report and the lab's results give it.
      expect(contenedor.querySelector(".version")?.textContent?.replace(/[\u2066\u2069]/g, "")).toBe("26.11.3-beta.8");
      expect(puente.llamadas.map((l) => l.cmd)).toEqual(expect.arrayContaining(["idioma_cambiar", "version_app"]));
      expect(puente.llamadas.find((l) => l.cmd === "idioma_cambiar")?.args).toEqual({ idioma: "fr" });
      expect(contenedor.querySelector(".insignia-previa")).toBeNull();
    } finally {
      await cerrar();
      puente.quitar();
    }
  });

  it("draws the library that came while the page loaded in its first render, and does not ask again", async () => {
    const puente = instalarPuenteFalso({
      listar_juegos: () => [{ id: "steam:620", nombre: "Portal 2", tienda: "steam", instalado: true }],
    });
    pedirPrimeraLista();
    await esperarPrimeraLista(60_000);
    const contenedor = document.createElement("div");
    document.body.appendChild(contenedor);
    const raiz = createRoot(contenedor);
    try {
      // The first render alone, committed before any effect of it runs.
      flushSync(() => raiz.render(<App vista="principal" />));
      expect(contenedor.querySelector('[data-juego="steam:620"]')).not.toBeNull();
      expect(contenedor.textContent).not.toContain("Buscando juegos");
      await act(async () => {});
      await esperar(() => expect(puente.llamadas.map((l) => l.cmd)).toContain("version_app"));
      expect(puente.llamadas.filter((l) => l.cmd === "listar_juegos")).toHaveLength(1);
      expect(contenedor.querySelector('[data-juego="steam:620"]')).not.toBeNull();
    } finally {
      await act(async () => raiz.unmount());
      contenedor.remove();
      puente.quitar();
    }
  });

  it("reads the open page's native texts again once the native side speaks the language switched to", async () => {
    idiomasNavegador(["en-US"]);
    // The native side says a stored error in the language it was last told, as it does.
    let idioma = "";
    const dicho: Record<string, string> = { en: "The Chromecast didn't open the player.", de: "Der Chromecast hat den Player nicht geöffnet." };
    const puente = instalarPuenteFalso({
      ...manejadoresEjemplo,
      idioma_cambiar: (a) => {
        idioma = String(a.idioma);
        return null;
      },
      tvvyr_cast_estado: () => ({ activo: false, equipo: null, fase: "acabado", error: dicho[idioma] ?? idioma, cortafuegos: false }),
    });
    const { contenedor, cerrar } = await pintar(<App vista="principal" />);
    const boton = (texto: string) =>
      [...document.querySelectorAll("button")].find((b) => (b.textContent ?? "").replace(/^[^\p{L}]+/u, "").startsWith(texto));
    try {
      await pulsar(document.querySelector('[data-tour="tv"] button'));
      await esperar(() => expect(contenedor.textContent).toContain(dicho.en));
      await pulsar(document.querySelector('[data-tour="opciones"] button'));
      await pulsar(await esperar(() => boton("Deutsch") ?? Promise.reject(new Error("no Deutsch yet"))));
      await esperar(() => expect(contenedor.textContent).toContain(dicho.de));
      expect(contenedor.textContent).not.toContain(dicho.en);
      const orden = puente.llamadas.map((l) => (l.cmd === "idioma_cambiar" ? `idioma:${l.args.idioma}` : l.cmd));
      expect(orden.lastIndexOf("tvvyr_cast_estado")).toBeGreaterThan(orden.lastIndexOf("idioma:de"));
    } finally {
      await cerrar();
      puente.quitar();
    }
  });

  it("asks a Traditional Chinese reader to choose, and stores the choice", async () => {
    idiomasNavegador(["zh-TW"]);
    const { cerrar } = await pintar(<App vista="principal" />);
    try {
      const titulo = () => document.querySelector(".dialogo-titulo")?.textContent;
      expect(titulo()).toBe("選擇語言 · Choose a language");
      expect(document.querySelector(".dialogo-cerrar")).toBeNull();
      expect(document.activeElement?.textContent).toBe("简体中文");
      await act(async () => (document.activeElement as HTMLElement).click());
      expect(titulo()).toBeUndefined();
      expect(JSON.parse(localStorage.getItem(CLAVE_AJUSTES)!).idioma).toBe("zh-CN");
    } finally {
      await cerrar();
    }
  });
});
