import { describe, expect, it } from "vitest";
import type { Hud } from "../../../formas.gen";
import {
  PLANTILLAS,
  alternarJuego,
  completarHud,
  editorDeEstado,
  fechaTarjeta,
  filasVistaPrevia,
  hudCambiado,
  hudPorDefecto,
  juegosElegidos,
  masLetras,
  escalaVista,
  origenVista,
  letrasPrincipales,
  plantillasDelEquipo,
  plantillaElegida,
  seccionesPorDefecto,
  textoInformeBaterias,
  type LecturaHud,
} from "./hud";
import { teclaAtajo } from "./Piezas";

const sin = (t: string) => t;
const ahora = new Date(2026, 11, 20, 9, 5);

// A reading with nothing in it, as the native side answers with no source for any value.
const vacia = {
  fps: null, frametime_ms: null, cpu_uso: null, cpu_mhz: null, gpu_uso: null, gpu_mhz: null, gpu_mem_mhz: null, gpu_temp: null,
  gpu_ventilador: null, gpu_consumo: null, vram_gb: null, vram_total_gb: null, ram_gb: null, ram_total_gb: null, cpu_temp: null,
  cpu_consumo_w: null, ram_temp: null, gpu_hotspot: null, gpu_vram_temp: null, gpu_consumo_w: null, cpu_vcore: null,
  cpu_ventilador: null, placa_vrm: null, placa_chipset: null, placa_sistema: null, placa_bomba: null, cpu_ppt: null, cpu_tdc: null,
  cpu_edc: null, cpu_soc_v: null, cpu_fclk: null, programas: [], fuentes: {}, alerta_conector: null, alerta_temp: null,
  baterias: [], bateria_equipo: null,
} satisfies LecturaHud;

const estado = (hud: Partial<Hud>) => ({ hud: hud as Hud, activo: true, juegos: null, siempre: false, pantalla: "" });

describe("a stored layout in the editor", () => {
  it("gets the sections it lacks at the end, switched off, without that counting as a change", () => {
    const guardado = editorDeEstado(estado({ elementos: [{ id: "gpu", activo: true, etiqueta: "G", color: "#ffffff", datos: ["uso"] }], tam: 20 }));
    const ids = guardado.hud.elementos.map((e) => e.id);
    expect(ids).toEqual(["gpu", ...seccionesPorDefecto().map((s) => s.id).filter((i) => i !== "gpu")]);
    expect(guardado.hud.elementos.slice(1).every((e) => !e.activo)).toBe(true);
    expect(guardado.hud).toMatchObject({ tam: 20, fuente: "Segoe UI", baterias: [] });
    expect(hudCambiado(guardado, editorDeEstado(estado({ elementos: guardado.hud.elementos.slice(0, 1), tam: 20 })))).toBe(false);
  });

  it("changes with any value, a section's order or its data keys, the games or the screen", () => {
    const g = editorDeEstado(estado(hudPorDefecto()));
    const h = g.hud;
    const casos: [string, Partial<typeof g>][] = [
      ["a value", { hud: { ...h, fondo: 54 } }],
      ["a section's data", { hud: { ...h, elementos: h.elementos.map((e, i) => (i === 0 ? { ...e, datos: ["frametime", "fps"] } : e)) } }],
      ["the order", { hud: { ...h, elementos: [h.elementos[1], h.elementos[0], ...h.elementos.slice(2)] } }],
      ["a battery name", { hud: { ...h, baterias: [{ id: "x:y", nombre: "Pad", activo: true }] } }],
      ["the games", { juegos: ["steam:1"] }],
      ["the screen", { pantalla: "HDMI-1" }],
      ["always on", { siempre: true }],
      ["drawn inside the game", { en_juego: true }],
    ];
    for (const [nombre, c] of casos) expect(hudCambiado(g, { ...g, ...c }), nombre).toBe(true);
    expect(hudCambiado(g, { ...g, hud: completarHud(structuredClone(h)) })).toBe(false);
    expect(hudCambiado(null, { ...g, activo: false }), "nothing stored yet").toBe(false);
  });

  it("takes an answer without the in-game setting as off", () => {
    expect(editorDeEstado(estado(hudPorDefecto())).en_juego).toBe(false);
    expect(editorDeEstado({ ...estado(hudPorDefecto()), en_juego: true }).en_juego).toBe(true);
  });

  it("never keeps an empty games list", () => {
    expect(juegosElegidos([])).toBeNull();
    expect(juegosElegidos(alternarJuego(alternarJuego(null, "a"), "a"))).toBeNull();
    expect(juegosElegidos(alternarJuego(["a"], "b"))).toEqual(["a", "b"]);
  });
});

describe("the preview's rows", () => {
  it("show a dash without a reading, and leave rows out under hide-without-data, except FPS", () => {
    const hud = hudPorDefecto();
    const filas = filasVistaPrevia(hud, null, ahora, sin);
    expect(filas.map((f) => [f.etiqueta, f.valor])).toEqual([
      ["FPS", "—"],
      ["CPU", "—"],
      ["RAM", "—"],
      ["GPU", "—"],
      ["VRAM", "—"],
      ["REC", "● EN DIRECTO 1:02:03  ● 12:34  120 GB libres"],
    ]);
    expect(filasVistaPrevia({ ...hud, ocultar_sin_datos: true }, vacia, ahora, sin).map((f) => f.etiqueta)).toEqual(["FPS", "REC"]);
  });

  it("write each value with its unit and rounding", () => {
    const hud = completarHud({
      elementos: [
        { id: "fps", activo: true, etiqueta: "FPS", color: "#2ee6a0", datos: ["fps", "frametime"] },
        { id: "cpu", activo: true, etiqueta: "CPU", color: "#3d9bff", datos: ["uso", "vcore", "ppt", "fclk"] },
        { id: "ram", activo: true, etiqueta: "RAM", color: "#ffd23f", datos: ["usada", "total"] },
        { id: "gpu", activo: true, etiqueta: "GPU", color: "#ff9000", datos: ["consumo"] },
        { id: "hora", activo: true, etiqueta: "", color: "#1de9d0", datos: [] },
        { id: "portatil", activo: true, etiqueta: "BAT", color: "#c6f432", datos: ["nivel", "cargando", "tiempo"] },
      ],
    });
    const l: LecturaHud = {
      ...vacia,
      fps: 143.5,
      frametime_ms: 6.96,
      cpu_uso: 12.5,
      cpu_vcore: 1.2,
      cpu_ppt: 40.4,
      cpu_fclk: 2000,
      ram_gb: 7.94,
      ram_total_gb: 31.6,
      gpu_consumo: 55.5,
      alerta_conector: { nivel: "peligro", corto: "12V 9.8A", texto: "" },
      bateria_equipo: { nivel: 15, enchufado: false, cargando: false, minutos: 75 },
    };
    expect(filasVistaPrevia(hud, l, ahora, sin)).toEqual([
      { id: "conector", etiqueta: "⚠ CONECTOR", color: "#ff3b3b", valor: "12V 9.8A" },
      { id: "fps", etiqueta: "FPS", color: "#2ee6a0", valor: "144  7.0 ms" },
      { id: "cpu", etiqueta: "CPU", color: "#3d9bff", valor: "13 %  1.200 V  PPT 40 %  FCLK 2000" },
      { id: "ram", etiqueta: "RAM", color: "#ffd23f", valor: "7.9 / 32 GB" },
      { id: "gpu", etiqueta: "GPU", color: "#ff9000", valor: "56 % TDP" },
      { id: "hora", etiqueta: "", color: "#1de9d0", valor: "09:05" },
      { id: "portatil", etiqueta: "BAT", color: "#ff3b3b", valor: "15 %  1 h 15 min" },
    ]);
  });

  it("give a battery row per device, not for one switched off, named by the user, its kind or its own name", () => {
    const hud = completarHud({
      elementos: [{ id: "bateria", activo: true, etiqueta: "", color: "#8ce04a", datos: ["nivel", "cargando", "micro"] }],
      baterias: [
        { id: "a", nombre: " Mi ratón ", activo: true },
        { id: "b", nombre: "", activo: false },
      ],
    });
    const aparato = (id: string, tipo: string, nombre: string, nivel: number | null, micro: boolean | null = null) =>
      ({ id, tipo, nombre, nivel, cargando: false, micro, aviso: null });
    const l: LecturaHud = {
      ...vacia,
      baterias: [aparato("a", "raton", "G Pro", 80), aparato("b", "cascos", "Arctis", 50), aparato("c", "cascos", "Cloud", 12, false), aparato("d", "", "Un nombre muy largo", null)],
    };
    expect(filasVistaPrevia(hud, l, ahora, sin).map((f) => [f.etiqueta, f.color, f.valor])).toEqual([
      ["Mi ratón", "#8ce04a", "80 %"],
      ["Cascos", "#ff3b3b", "12 %  MIC OFF"],
    ]);
  });
});

describe("fonts", () => {
  // A Debian desktop's families, as the font system lists them: none of the Windows faces.
  const DEBIAN = ["C059", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans", "Nimbus Mono PS", "Nimbus Sans", "Nimbus Sans Narrow", "Noto Sans", "Noto Sans Mono"];
  const WINDOWS = ["Arial", "Bahnschrift", "Consolas", "Courier New", "Franklin Gothic Medium", "Segoe UI", "Segoe UI Semibold", "Verdana"];
  const todas = (l: readonly string[]) => [...letrasPrincipales(l), ...masLetras(l), ...plantillasDelEquipo(l).map((p) => String(p.valores.fuente))];

  it("on a PC without the Windows faces, offer its own look-alikes and nothing it lacks", () => {
    expect(letrasPrincipales(DEBIAN)).toEqual(["Noto Sans", "Nimbus Sans Narrow", "DejaVu Sans Mono", "Liberation Sans"]);
    for (const f of todas(DEBIAN)) expect(DEBIAN, f).toContain(f);
    const fuentes = Object.fromEntries(plantillasDelEquipo(DEBIAN).map((p) => [p.nombre, p.valores.fuente]));
    expect(fuentes).toMatchObject({ Clásico: "Noto Sans", Neón: "DejaVu Sans Mono", Esports: "Nimbus Sans Narrow", Retro: "DejaVu Sans Mono" });
    // Each family once, the buttons' faces not again in the list.
    const mas = masLetras(DEBIAN);
    expect(new Set(mas).size).toBe(mas.length);
    expect(mas.filter((f) => letrasPrincipales(DEBIAN).includes(f))).toEqual([]);
    expect([...mas].sort()).toEqual(DEBIAN.filter((f) => !letrasPrincipales(DEBIAN).includes(f)));
  });

  it("keep the usual names where the PC has them, then each other family of it once", () => {
    const pc = [...WINDOWS, "Noto Sans", "Noto Sans"];
    expect(letrasPrincipales(pc)).toEqual(["Segoe UI", "Bahnschrift", "Consolas", "Arial"]);
    // A usual name the PC lacks (Tahoma) stands as its look-alike, in its place.
    expect(masLetras(pc)).toEqual(["Segoe UI Semibold", "Verdana", "Noto Sans", "Franklin Gothic Medium", "Courier New"]);
    expect(plantillasDelEquipo(pc).find((p) => p.nombre === "Clásico")).toBe(PLANTILLAS[0]);
  });

  it("with no list of the PC's fonts, offer the names as they are", () => {
    expect(letrasPrincipales([])).toEqual(["Segoe UI", "Bahnschrift", "Consolas", "Arial"]);
    expect(plantillasDelEquipo([])).toEqual(PLANTILLAS);
    expect(masLetras([])).toContain("Lucida Console");
  });
});

describe("the preview's scale", () => {
  const hud = (posicion: string, margen_x = 12, margen_y = 12) => ({ ...hudPorDefecto(), posicion, margen_x, margen_y }) as Hud;
  const AREA = { ancho: 380, alto: 230 };
  it.each([
    // At size 24 the layout with the recorder's line is wider than the preview: shrunk, not cut.
    { caso: "wider than the area, at the left", hud: hud("arriba_izq"), caja: { ancho: 552, alto: 200 }, escala: 0.666 },
    { caso: "wider than the area, at the right", hud: hud("arriba_der"), caja: { ancho: 552, alto: 200 }, escala: 0.666 },
    { caso: "centred has no side margin to keep", hud: hud("abajo_centro"), caja: { ancho: 760, alto: 100 }, escala: 0.5 },
    { caso: "taller than the area", hud: hud("abajo_izq", 12, 30), caja: { ancho: 200, alto: 400 }, escala: 0.5 },
    { caso: "fits as it is", hud: hud("arriba_izq"), caja: { ancho: 200, alto: 150 }, escala: 1 },
    { caso: "not laid out yet", hud: hud("arriba_izq"), caja: { ancho: 0, alto: 0 }, escala: 1 },
    { caso: "a margin wider than the area", hud: hud("arriba_izq", 400), caja: { ancho: 200, alto: 100 }, escala: 0.1 },
  ])("$caso", ({ hud, caja, escala }) => expect(escalaVista(hud, caja, AREA)).toBe(escala));

  it("keeps the corner the layout is anchored to", () => {
    expect(origenVista(hud("arriba_der"))).toBe("right top");
    expect(origenVista(hud("abajo_centro"))).toBe("center bottom");
    expect(origenVista(hud("abajo_izq"))).toBe("left bottom");
  });
});

describe("presets", () => {
  it("show as chosen only while every value they set holds", () => {
    const minimal = PLANTILLAS.find((p) => p.nombre === "Minimal")!;
    const hud = { ...hudPorDefecto(), ...minimal.valores, color_fondo: "#123456" };
    expect(plantillaElegida(minimal, hud), "Minimal leaves the background colour").toBe(true);
    expect(plantillaElegida(minimal, { ...hud, opacidad_texto: 100 })).toBe(false);
    expect(PLANTILLAS.filter((p) => plantillaElegida(p, hudPorDefecto())).map((p) => p.nombre)).toEqual(["Clásico"]);
  });
});

describe("cards and reports", () => {
  it.each([
    [0, 1000, "Nunca"],
    [-2, 0, "Hoy"],
    [0.5, 1, "Hoy"],
    [1.5, 1, "Ayer"],
    [29.9, 29, "días"],
    [30, 1, "mes"],
    [359, 11, "meses"],
    [360, 1, "año"],
    [800, 2, "años"],
  ])("dates a card %s days old", (dias, n, palabra) => {
    const ahoraS = 100 * 86400;
    const f = fechaTarjeta(dias === 0 ? 0 : Math.round(ahoraS - dias * 86400), ahoraS);
    if (["Nunca", "Hoy", "Ayer"].includes(palabra)) expect(f).toEqual({ texto: palabra });
    else {
      expect(f.n).toBe(n);
      expect(f.texto).toContain(`# ${palabra}}`);
    }
  });

  it("cuts the battery log in the report form, not in the clipboard", () => {
    const registro = "x".repeat(5000);
    const texto = textoInformeBaterias("Registro de las baterías del HUD:", registro);
    expect(texto).toHaveLength(4000);
    expect(texto.startsWith("Registro de las baterías del HUD:\nxxx")).toBe(true);
  });

  it.each([
    ["KeyA", 65],
    ["KeyZ", 90],
    ["Digit0", 48],
    ["Digit9", 57],
    ["F1", 112],
    ["F12", 123],
    ["F13", null],
    ["Numpad1", null],
    ["Space", null],
  ])("takes %s as the shortcut's key %s", (codigo, tecla) => {
    expect(teclaAtajo(codigo)).toBe(tecla);
  });
});
