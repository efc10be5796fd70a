import { describe, expect, it } from "vitest";
import {
  capturarTecla,
  codificadorMostrado,
  codificadorSinServir,
  convertirUnidad,
  formatoMostrado,
  formatoRecomendado,
  largoMedidor,
  mbpsDeCampo,
  mbpsMostrado,
  nombreCombinacion,
  pasoMando,
  picoMedidor,
  ramJusta,
  segundosDeCampo,
  teclaFisica,
  textoDuracion,
  textoMb,
  textoReloj,
  type Sitio,
  unidadInicial,
  TECLA_NO_VALE,
  TECLA_REPETIDA,
  TECLA_SOLA,
  type Pulsacion,
} from "./grabador";

const pulsar = (code: string, key: string, mods: Partial<Pulsacion> = {}): Pulsacion => ({
  code,
  key,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("key capture", () => {
  it.each([
    ["KeyK", "k", 75, "K", false],
    ["Digit7", "7", 55, "7", false],
    ["F9", "F9", 120, "F9", true],
    ["F24", "F24", 135, "F24", true],
    ["Numpad3", "3", 99, "Num 3", true],
    ["PageUp", "PageUp", 33, "PageUp", true],
    ["ScrollLock", "ScrollLock", 145, "ScrollLock", true],
    ["Pause", "Pause", 19, "Pause", true],
    ["Delete", "Delete", 46, "Delete", false],
    ["Space", " ", 32, "Space", false],
    ["Minus", "-", 189, "-", false],
    ["Semicolon", "ñ", 186, "Ñ", false],
    ["Backquote", "º", 192, "º", false],
    ["NumpadAdd", "+", 107, "+", false],
    ["NumpadDecimal", ",", 110, ",", false],
  ])("%s gives its code %i, text %s and alone=%s", (code, key, vk, texto, sola) => {
    expect(teclaFisica(code, key)).toEqual({ vk, texto, sola });
  });

  it.each(["F25", "Tab", "Enter", "ArrowUp", "CapsLock", "IntlBackslash", "NumpadEnter"])("%s is not offered", (code) => {
    expect(teclaFisica(code, code)).toBeNull();
  });

  it("takes F9 alone and refuses K alone", () => {
    expect(capturarTecla(pulsar("F9", "F9"), [])).toEqual({ tipo: "tecla", tecla: { mods: 0, vk: 120, texto: "F9" } });
    expect(capturarTecla(pulsar("KeyK", "k"), [])).toEqual({ tipo: "error", mensaje: TECLA_SOLA });
  });

  it("writes the held modifiers in a fixed order whatever is pressed", () => {
    const r = capturarTecla(pulsar("KeyK", "K", { shiftKey: true, metaKey: true, altKey: true, ctrlKey: true }), []);
    expect(r).toEqual({ tipo: "tecla", tecla: { mods: 15, vk: 75, texto: "Ctrl + Alt + Mayús + Win + K" } });
    expect(capturarTecla(pulsar("KeyK", "k", { shiftKey: true }), [])).toMatchObject({ tecla: { mods: 4, texto: "Mayús + K" } });
  });

  it("ignores a modifier pressed alone and cancels on Escape", () => {
    for (const [code, key] of [["ControlLeft", "Control"], ["AltRight", "AltGraph"], ["ShiftLeft", "Shift"], ["MetaLeft", "Meta"]])
      expect(capturarTecla(pulsar(code, key, { ctrlKey: true }), [])).toEqual({ tipo: "ignorar" });
    expect(capturarTecla(pulsar("Escape", "Escape"), [])).toEqual({ tipo: "cancelar" });
  });

  it("refuses an unknown key before checking modifiers", () => {
    expect(capturarTecla(pulsar("Tab", "Tab", { altKey: true }), [])).toEqual({ tipo: "error", mensaje: TECLA_NO_VALE });
  });

  it("refuses another recorder key with the same code and modifier bits, ignoring unset keys", () => {
    const otras = [
      { mods: 1, vk: 120, texto: "Alt + F9" },
      { mods: 0, vk: 0, texto: "" },
    ];
    expect(capturarTecla(pulsar("F9", "F9", { altKey: true }), otras)).toEqual({ tipo: "error", mensaje: TECLA_REPETIDA });
    // Bits above the four modifiers do not make a key different.
    expect(capturarTecla(pulsar("F9", "F9", { altKey: true }), [{ mods: 0x4001, vk: 120, texto: "" }])).toMatchObject({ tipo: "error" });
    expect(capturarTecla(pulsar("F9", "F9", { ctrlKey: true }), otras)).toMatchObject({ tipo: "tecla" });
    expect(capturarTecla(pulsar("F9", "F9"), otras)).toMatchObject({ tipo: "tecla" });
  });
});

describe("gamepad combination", () => {
  it("ORs the polls until one reports nothing", () => {
    let bits = 0;
    for (const sondeo of [0, 4096, 4096 | 8192, 8192]) {
      const paso = pasoMando(bits, sondeo);
      expect(paso.tipo).toBe("sigue");
      if (paso.tipo === "sigue") bits = paso.bits;
    }
    expect(pasoMando(bits, 0)).toEqual({ tipo: "combinacion", bits: 12288 });
  });

  it("refuses a single button once released", () => {
    expect(pasoMando(4096, 0)).toEqual({ tipo: "corta" });
  });

  it("names the buttons in their fixed order with arrows", () => {
    expect(nombreCombinacion(12288)).toBe("A + B");
    expect(nombreCombinacion(16 | 32 | 1 | 8)).toBe("Back + Start + ↑ + →");
    expect(nombreCombinacion(0)).toBeNull();
  });
});

describe("time field", () => {
  it.each([
    ["2,5", "minutos", 150],
    ["2.5", "minutos", 150],
    ["3", "segundos", 5],
    ["12,4", "segundos", 12],
    ["12,5", "segundos", 13],
    ["1", "minutos", 60],
    ["200", "minutos", 7200],
    [" 45 ", "segundos", 45],
  ] as const)("%s %s stores %i s", (texto, unidad, s) => {
    expect(segundosDeCampo(texto, unidad)).toBe(s);
  });

  it.each(["", "0", "-3", "abc", "2,5,1", "1e3", "Infinity"])("%j stores nothing", (texto) => {
    expect(segundosDeCampo(texto, "segundos")).toBeNull();
  });

  it("preselects minutes only for whole minutes", () => {
    expect([unidadInicial(30), unidadInicial(60), unidadInicial(90), unidadInicial(120)]).toEqual(["segundos", "minutos", "segundos", "minutos"]);
  });

  it("converts the shown number when the unit changes", () => {
    expect(convertirUnidad("90", "segundos", "minutos")).toBe("1,5");
    expect(convertirUnidad("100", "segundos", "minutos")).toBe("1,7");
    expect(convertirUnidad("2,5", "minutos", "segundos")).toBe("150");
    expect(convertirUnidad("abc", "minutos", "segundos")).toBe("abc");
  });
});

describe("custom bit rate", () => {
  it.each([
    ["0,4", 130, 1],
    ["999", 130, 130],
    ["12,34", 130, 12.3],
    ["12.35", 130, 12.4],
    ["50", null, 50],
  ] as const)("%s with a top of %s becomes %s", (texto, tope, v) => {
    expect(mbpsDeCampo(texto, tope)).toBe(v);
  });

  it("puts the shown value back for an unreadable entry", () => {
    expect(mbpsDeCampo("mucho", 130)).toBeNull();
    expect(mbpsDeCampo("", 130)).toBeNull();
  });

  it("shows the estimate's normal rate until one is set, and never above the top", () => {
    expect(mbpsMostrado(0, 130, 24)).toBe(24);
    expect(mbpsMostrado(null, 130, 24)).toBe(24);
    expect(mbpsMostrado(200, 130, 24)).toBe(130);
    expect(mbpsMostrado(40, 130, 24)).toBe(40);
  });
});

describe("shown figures", () => {
  it.each([
    [5400, "90 min"],
    [90, "1 min 30 s"],
    [7200, "2 h"],
    [3600, "1 h"],
    [60, "1 min"],
    [45, "45 s"],
    [3601, "60 min 1 s"],
  ])("a length of %i s shows as %s", (s, texto) => {
    expect(textoDuracion(s)).toBe(texto);
  });

  it("writes sizes in MB below 1000 and GB above, in the user's locale", () => {
    expect(textoMb(999.4)).toBe("999 MB");
    expect(textoMb(1000)).toBe("1 GB");
    expect(textoMb(2540)).toBe("2,5 GB");
    expect(textoMb(null)).toBe("—");
  });

  it("writes the elapsed time with hours only from one hour", () => {
    expect(textoReloj(59)).toBe("0:59");
    expect(textoReloj(754)).toBe("12:34");
    expect(textoReloj(3600)).toBe("1:00:00");
    expect(textoReloj(3725.9)).toBe("1:02:05");
  });

  it("keeps three quarters of a meter's last peak and scales to 60 dB", () => {
    expect(picoMedidor(0, 0.8)).toBeCloseTo(0.6);
    expect(picoMedidor(0.9, 0.8)).toBe(0.9);
    expect(largoMedidor(1)).toBe(1);
    expect(largoMedidor(0.001)).toBeCloseTo(0);
    expect(largoMedidor(0.0001)).toBe(0);
    expect(largoMedidor(0)).toBe(0);
    expect(largoMedidor(0.1)).toBeCloseTo(2 / 3);
  });

  it("warns about memory when the buffer in RAM wants more than half the free memory", () => {
    expect(ramJusta({ mb_memoria: 2500, ram_libre: 4000 }, false)).toBe(true);
    expect(ramJusta({ mb_memoria: 2000, ram_libre: 4000 }, false)).toBe(false);
    expect(ramJusta({ mb_memoria: 2500, ram_libre: 4000 }, true)).toBe(false);
    expect(ramJusta({ mb_memoria: 2500, ram_libre: null }, false)).toBe(false);
  });
});

describe("format and encoder choice", () => {
  it.each([
    [["av1", "hevc", "h264"], "av1"],
    [["hevc", "h264"], "h264"],
    [["hevc"], "hevc"],
    [[], null],
  ] as const)("offered %j recommends %s", (ofrecidos, rec) => {
    expect(formatoRecomendado(ofrecidos)).toBe(rec);
  });

  it("shows auto and formats not offered as the recommended one", () => {
    expect(formatoMostrado("auto", ["hevc", "h264"])).toBe("h264");
    expect(formatoMostrado("av1", ["hevc", "h264"])).toBe("h264");
    expect(formatoMostrado("hevc", ["hevc", "h264"])).toBe("hevc");
  });

  it("shows a card no longer offered, or an empty setting, as the graphics card", () => {
    const sitios = [
      { id: "gpu:c00", nombre: "A", formatos: [] },
      { id: "cpu", nombre: "P", formatos: [] },
    ];
    expect(codificadorMostrado("gpu:c00", sitios)).toBe("gpu:c00");
    expect(codificadorMostrado("gpu:d00", sitios)).toBe("grafica");
    expect(codificadorMostrado("", sitios)).toBe("grafica");
    expect(codificadorMostrado("cpu", sitios)).toBe("cpu");
  });

  it("shows the processor, and why, when no card of this PC encodes", () => {
    const soloCpu = [{ id: "cpu", nombre: "P", formatos: ["h264"] }];
    const conGrafica = [{ id: "gpu:c00", nombre: "A", formatos: [] }, ...soloCpu];
    const casos: [string, readonly Sitio[], string, ReturnType<typeof codificadorSinServir>][] = [
      ["grafica", soloCpu, "cpu", "sin_grafica"],
      ["", soloCpu, "cpu", "sin_grafica"],
      ["gpu:c00", soloCpu, "cpu", "sin_grafica"],
      ["cpu", soloCpu, "cpu", null],
      ["grafica", conGrafica, "grafica", null],
      ["", conGrafica, "grafica", null],
      ["gpu:d00", conGrafica, "grafica", "grafica_ausente"],
      ["gpu:c00", conGrafica, "gpu:c00", null],
      // Nothing listed yet: the card, as before the list comes.
      ["grafica", [], "grafica", null],
    ];
    for (const [guardado, sitios, mostrado, motivo] of casos) {
      expect([guardado, codificadorMostrado(guardado, sitios)]).toEqual([guardado, mostrado]);
      expect([guardado, codificadorSinServir(guardado, sitios)]).toEqual([guardado, motivo]);
    }
  });
});
