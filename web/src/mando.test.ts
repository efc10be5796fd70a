import { afterEach, describe, expect, it, vi } from "vitest";
import {
  botonesConfirmar,
  familiaDeMando,
  glifo,
  guardarVuelta,
  leerVuelta,
  ordenarPorGuardado,
  ponerMandoPersonal,
  sondearMandos,
} from "./mando";

afterEach(() => {
  ponerMandoPersonal(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("familiaDeMando", () => {
  it.each([
    ["Xbox 360 Controller (XInput STANDARD GAMEPAD)", "xbox"],
    ["045e-0b13-Microsoft Controller", "xbox"],
    ["WIRELESS CONTROLLER (STANDARD GAMEPAD Vendor: 054c)", "playstation"],
    ["054c-0ce6-Sony", "playstation"],
    ["DualSense Wireless Controller", "playstation"],
    ["Pro Controller (STANDARD GAMEPAD Vendor: 057e)", "switch"],
    ["Joy-Con (L/R)", "switch"],
    ["8BitDo SN30 Pro", "xbox"],
    ["", "xbox"],
  ])("%s is %s", (id, familia) => {
    expect(familiaDeMando(id)).toBe(familia);
  });

  it("tries xbox rules before the others", () => {
    expect(familiaDeMando("xinput wrapper for a dualshock")).toBe("xbox");
  });
});

describe("confirm and back", () => {
  it.each([
    ["xbox", undefined, { confirmar: 0, volver: 1 }],
    ["playstation", undefined, { confirmar: 0, volver: 1 }],
    ["switch", undefined, { confirmar: 1, volver: 0 }],
    ["personalizado", { estilo: "switch", intercambiar: false }, { confirmar: 1, volver: 0 }],
    ["personalizado", { estilo: "switch", intercambiar: true }, { confirmar: 0, volver: 1 }],
    ["personalizado", { estilo: "xbox", intercambiar: true }, { confirmar: 1, volver: 0 }],
    ["personalizado", { estilo: "nada" }, { confirmar: 0, volver: 1 }],
  ])("%s with %j", (eleccion, personal, esperado) => {
    ponerMandoPersonal(personal);
    expect(botonesConfirmar(eleccion)).toEqual(esperado);
  });

  it("draws each family's glyphs, and swaps confirm and back for a swapped custom controller", () => {
    expect(glifo("xbox", "confirmar")).toEqual({ texto: "A", color: "#07080f", fondo: "#2ee6a0" });
    expect(glifo("playstation", "volver")).toEqual({ texto: "○", color: "#ff4d5e", fondo: "#10131f" });
    expect(glifo("switch", "menu").texto).toBe("+");
    expect(glifo("teclado", "buscar")).toEqual({ texto: "F", tecla: true });
    ponerMandoPersonal({ estilo: "playstation", intercambiar: true });
    expect(glifo("personalizado", "confirmar").texto).toBe("○");
    expect(glifo("personalizado", "volver").texto).toBe("✕");
    expect(glifo("personalizado", "ficha").texto).toBe("□");
  });
});

describe("ordenarPorGuardado", () => {
  it("puts the saved keys that exist first, then the rest in list order", () => {
    expect(ordenarPorGuardado(["a", "b", "c", "d"], ["c", "zz", "a"])).toEqual(["c", "a", "b", "d"]);
    expect(ordenarPorGuardado([["a", 1], ["b", 2]], null)).toEqual(["a", "b"]);
  });
});

describe("the return marker", () => {
  it("is read back within a day and ignored after 25 hours", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-12-01T10:00:00Z"));
    guardarVuelta({ fila: 2 });
    vi.setSystemTime(new Date("2026-12-02T09:00:00Z"));
    expect(leerVuelta()).toMatchObject({ fila: 2 });
    vi.setSystemTime(new Date("2026-12-02T11:00:00Z"));
    expect(leerVuelta()).toBeNull();
  });

  it("is none when the stored text is not JSON", () => {
    localStorage.setItem("volverPlayvyr", "{roto");
    expect(leerVuelta()).toBeNull();
  });
});

describe("sondearMandos", () => {
  it("polls four times a second while the window has no focus, and only with a gamepad connected", () => {
    vi.useFakeTimers();
    vi.spyOn(document, "hasFocus").mockReturnValue(false);
    const mandos = vi.fn(() => [{ id: "x", connected: true, buttons: [], axes: [] }] as unknown as Gamepad[]);
    Object.defineProperty(navigator, "getGamepads", { value: mandos, configurable: true });
    const pasadas: number[] = [];
    const parar = sondearMandos((t) => pasadas.push(t));
    expect(pasadas).toHaveLength(1);
    vi.advanceTimersByTime(1000);
    expect(pasadas).toHaveLength(5);
    mandos.mockReturnValue([]);
    vi.advanceTimersByTime(1000);
    expect(pasadas).toHaveLength(5);
    parar();
  });

  it("stops when asked", () => {
    vi.useFakeTimers();
    vi.spyOn(document, "hasFocus").mockReturnValue(false);
    Object.defineProperty(navigator, "getGamepads", {
      value: () => [{ id: "x", connected: true, buttons: [], axes: [] }],
      configurable: true,
    });
    const fn = vi.fn();
    const parar = sondearMandos(fn);
    parar();
    vi.advanceTimersByTime(2000);
    expect(fn).toHaveBeenCalledTimes(1);
  });
});
