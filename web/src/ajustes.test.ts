import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../pruebas/apoyo";
import { CLAVE_AJUSTES, aplicarAjustes, ajustesPorDefecto, guardarAjustes, leerAjustes } from "./ajustes";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("leerAjustes", () => {
  it.each([
    ["nothing stored", null],
    ["text that is not JSON", "{tema: claro"],
    ["a JSON array", '["claro"]'],
    ["a JSON number", "7"],
    ["JSON null", "null"],
  ])("gives the defaults for %s", (_, texto) => {
    if (texto !== null) localStorage.setItem(CLAVE_AJUSTES, texto);
    expect(leerAjustes()).toEqual(ajustesPorDefecto());
  });

  it("merges the stored object over the defaults", () => {
    localStorage.setItem(CLAVE_AJUSTES, JSON.stringify({ tema: "claro", tiendasOcultas: ["ea"], propio: 1 }));
    const a = leerAjustes();
    expect(a.idioma).toBe("auto");
    expect(a.tema).toBe("claro");
    expect(a.tiendasOcultas).toEqual(["ea"]);
    expect(a.propio).toBe(1);
    expect(a.mostrarAlTerminar).toBe(true);
  });

  it("gives the defaults when storage itself fails", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    expect(leerAjustes()).toEqual(ajustesPorDefecto());
  });

  it("never shares the default objects between reads", () => {
    leerAjustes().mandoPersonal.estilo = "switch";
    expect(leerAjustes().mandoPersonal.estilo).toBe("xbox");
  });
});

describe("aplicarAjustes", () => {
  it.each([
    ["neon", "neon"],
    ["claro", "claro"],
    ["no-existe", "vornelle"],
    ["toString", "vornelle"],
  ])("theme %s draws %s", (tema, esperado) => {
    const raiz = document.createElement("html");
    aplicarAjustes({ ...ajustesPorDefecto(), tema }, raiz);
    expect(raiz.dataset.tema).toBe(esperado);
  });

  it("sets and clears light mode", () => {
    const raiz = document.createElement("html");
    aplicarAjustes({ ...ajustesPorDefecto(), ligero: true }, raiz);
    expect(raiz.classList.contains("sin-efectos")).toBe(true);
    aplicarAjustes({ ...ajustesPorDefecto(), ligero: false }, raiz);
    expect(raiz.classList.contains("sin-efectos")).toBe(false);
  });

  it("keeps the stylesheet's gradients where no picture of the glow can be painted", () => {
    // No 2D canvas here, as in a browser without one: the page must not lose its background.
    const raiz = document.createElement("html");
    raiz.classList.add("aurora-pintada");
    expect(() => aplicarAjustes(ajustesPorDefecto(), raiz)).not.toThrow();
    expect(raiz.classList.contains("aurora-pintada")).toBe(false);
    expect(raiz.style.getPropertyValue("--aurora")).toBe("");
  });

  it("paints no glow in light mode, which hides it, and paints it once the mode is left", () => {
    const lienzo = vi.spyOn(HTMLCanvasElement.prototype, "getContext");
    try {
      const raiz = document.createElement("html");
      aplicarAjustes({ ...ajustesPorDefecto(), ligero: true }, raiz);
      expect(lienzo).not.toHaveBeenCalled();
      aplicarAjustes({ ...ajustesPorDefecto(), ligero: false }, raiz);
      expect(lienzo).toHaveBeenCalled();
    } finally {
      lienzo.mockRestore();
    }
  });
});

describe("guardarAjustes", () => {
  let puente: PuenteFalso;
  afterEach(() => puente?.quitar());

  it("stores the whole object and hands it to the native side", async () => {
    puente = instalarPuenteFalso();
    const a = { ...ajustesPorDefecto(), tema: "bosque", idioma: "de" };
    await guardarAjustes(a);
    expect(JSON.parse(localStorage.getItem(CLAVE_AJUSTES)!)).toEqual(a);
    expect(document.documentElement.dataset.tema).toBe("bosque");
    expect(puente.llamadas).toEqual([{ cmd: "configuracion_interfaz", args: { ajustes: a } }]);
  });

  it("still reaches the native side when storage is full, and ignores a native refusal", async () => {
    puente = instalarPuenteFalso({
      configuracion_interfaz: () => {
        throw "No se pudo guardar";
      },
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    await expect(guardarAjustes(ajustesPorDefecto())).resolves.toBeUndefined();
    expect(puente.llamadas.map((l) => l.cmd)).toEqual(["configuracion_interfaz"]);
  });
});
