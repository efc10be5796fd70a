import { afterEach, describe, expect, it } from "vitest";
import { esDesarrollo, fijarSistema, sistemaDelShell } from "./plataforma";
import { seccionesOfrecidas } from "./vistas/opciones/comun";

describe("the system as the shell writes it into the page", () => {
  afterEach(() => {
    delete window.__KESTRUN__;
  });

  it("takes a whole answer, and a copy of its areas", () => {
    const areas = ["savevyr", "proton"];
    window.__KESTRUN__ = { sistema: { sistema: "linux", areas } };
    const s = sistemaDelShell();
    expect(s).toEqual({ sistema: "linux", areas: ["savevyr", "proton"], desarrollo: false });
    areas.push("emu");
    expect(s?.areas).toEqual(["savevyr", "proton"]);
  });

  // Anything else sends the page to ask the native side, as before the shell wrote it.
  it.each([
    ["no shell", undefined],
    ["nothing written", {}],
    ["null", { sistema: null }],
    ["a word", { sistema: "linux" }],
    ["an unknown system", { sistema: { sistema: "beos", areas: [] } }],
    ["no areas", { sistema: { sistema: "windows" } }],
    ["areas not a list", { sistema: { sistema: "windows", areas: "savevyr" } }],
    ["an area not a word", { sistema: { sistema: "windows", areas: ["savevyr", 3] } }],
  ])("asks instead with %s", (_, entrada) => {
    if (entrada === undefined) delete window.__KESTRUN__;
    else window.__KESTRUN__ = entrada as NonNullable<Window["__KESTRUN__"]>;
    expect(sistemaDelShell()).toBeNull();
  });
});

describe("a developer build", () => {
  afterEach(() => {
    delete window.__KESTRUN__;
    fijarSistema(null);
  });

  it("is one only when the native side says so", () => {
    for (const [escrito, desarrollo] of [
      [{ sistema: "linux", areas: [], desarrollo: true }, true],
      [{ sistema: "linux", areas: [], desarrollo: false }, false],
      [{ sistema: "linux", areas: [] }, false],
      [{ sistema: "linux", areas: [], desarrollo: "yes" }, false],
    ] as const) {
      window.__KESTRUN__ = { sistema: escrito };
      fijarSistema(sistemaDelShell());
      expect(esDesarrollo(), JSON.stringify(escrito)).toBe(desarrollo);
    }
    fijarSistema(null);
    expect(esDesarrollo()).toBe(false);
  });

  it("alone offers the internal test tools in Options", () => {
    expect(seccionesOfrecidas(false).map((s) => s.clave)).not.toContain("test");
    expect(seccionesOfrecidas(true).map((s) => s.clave)).toContain("test");
    expect(seccionesOfrecidas(false).length).toBe(seccionesOfrecidas(true).length - 1);
  });
});
