import { describe, expect, it } from "vitest";
import {
  AJUSTES_AIM,
  ajustesMotor,
  cambiarJuego,
  cmPorVuelta,
  comprobarDpi,
  copiarConfiguracion,
  entradas,
  evolucion,
  fovEnUso,
  juegoDeBiblioteca,
  leerNumero,
  puedeGuardarSens,
  puestoHall,
  respectoMedia,
  resumenSens,
  sensDeAjustes,
  seGuarda,
  unirAjustes,
  type AjustesAim,
  type Run,
} from "./aimvyr";
import { MIRILLA_POR_DEFECTO } from "../hud/mirilla_juegos";
import { escalaJuego, FONDOS, pintarFondo, veredicto } from "./visibilidad";

const ajustes = (a: Partial<AjustesAim> = {}): AjustesAim => ({ ...unirAjustes({}), ...a });

describe("sensitivity", () => {
  it("CS2 at 1.25 and 800 DPI is 41.6 cm a turn, and VALORANT keeps that distance at about 0.393", () => {
    const cs2 = ajustes({ juego: "cs2", sens: 1.25, dpi: 800 });
    expect(cmPorVuelta(cs2)).toBeCloseTo(41.56, 2);
    const val = cambiarJuego(cs2, "valorant");
    expect(val.sens).toBe(0.393);
    expect(cmPorVuelta(val)).toBeCloseTo(41.56, 1);
    const libre = cambiarJuego(cs2, "");
    expect(libre).toMatchObject({ juego: "", cm: 41.6 });
  });

  it.each([
    ["1,5", 1.5],
    ["1.5", 1.5],
    [" 2 ", 2],
    ["5000", 1000],
    ["0", 0.001],
    ["abc", 7],
    ["", 7],
    ["1,5,2", 7],
  ])("a typed sensitivity %j becomes %s", (texto, v) => {
    expect(leerNumero(texto, 7, 0.001, 1000)).toBe(v);
  });

  it("stored settings merge over the defaults and keep their bounds", () => {
    const a = unirAjustes({ cm: 900, dpi: 1600.4, bolas: 12, duracion: 45, modo: "nada", fovs: { "": 100 }, fps: 5, juego: "cs2" });
    expect(a).toMatchObject({ cm: 200, dpi: 1600, bolas: 16, duracion: 60, modo: "rejilla", fovTipoLibre: "h169", fps: 10, juego: "cs2" });
    expect(unirAjustes("basura")).toEqual(AJUSTES_AIM);
  });

  it("saving the current sensitivity is offered while under 20 and none is the same", () => {
    const a = ajustes({ juego: "apex", sens: 2 });
    expect(puedeGuardarSens(a)).toBe(true);
    expect(puedeGuardarSens({ ...a, guardadas: [sensDeAjustes(a, "mía")] })).toBe(false);
    const otras = Array.from({ length: 20 }, (_, i) => sensDeAjustes({ ...a, sens: i + 10 }));
    expect(puedeGuardarSens({ ...a, guardadas: otras })).toBe(false);
    expect(puedeGuardarSens({ ...a, guardadas: otras.slice(1) })).toBe(true);
  });

  it("names a sensitivity by its game without the parenthesis, its suffix and the DPI", () => {
    expect(resumenSens(ajustes({ juego: "cod", sens: 1.23456, dpi: 1600 }))).toBe("Call of Duty 1.235 · 1600 DPI");
    expect(resumenSens(ajustes({ juego: "fortnite", sens: 8.5 }))).toBe("Fortnite 8.5% · 800 DPI");
    expect(resumenSens(ajustes({ juego: "", cm: 34.56 }))).toBe("34.6 cm · 800 DPI");
  });

  it("the field of view is the game's when it fixes it, and the engine gets it as vertical", () => {
    expect(fovEnUso(ajustes({ juego: "cs2", fovs: { cs2: 120 } }))).toEqual({ valor: 90, tipo: "h43", fijo: true });
    expect(fovEnUso(ajustes({ juego: "apex", fovs: { apex: 110 } })).valor).toBe(110);
    const m = ajustesMotor(ajustes({ juego: "cs2", sens: 1 }));
    expect(m.fovV).toBeCloseTo(73.74, 2);
    expect(m.fov).toBe(106.3);
  });

  it("recognises library games by Steam id or by name", () => {
    expect(juegoDeBiblioteca({ tienda: "steam", id_tienda: "730", nombre: "x" })?.id).toBe("cs2");
    expect(juegoDeBiblioteca({ tienda: "epic", nombre: "Tom Clancy's Rainbow Six® Siege" })?.id).toBe("r6");
    expect(juegoDeBiblioteca({ tienda: "gog", nombre: "Portal" })).toBeNull();
  });

  it("the DPI check tells the real DPI and when the display scale may explain them", () => {
    expect(comprobarDpi(3150, 0, 10, 800, true, 1)).toMatchObject({ reales: 800, cuadra: true });
    const r = comprobarDpi(3937 * 1.25, 0, 10, 1000, false, 1.25);
    expect(r).toMatchObject({ cuadra: false, diferencia: 25, escalaSospechosa: true, crudo: false });
  });
});

const parte = (modo: string, extra: Record<string, unknown>) => ({ modo, completa: true, segundos: 60, ...extra });
const dia = (d: number, h = 12) => new Date(2026, 11, d, h).getTime();

describe("history", () => {
  it("a warm-up run adds one entry per part, the timed ones under 45 s", () => {
    const run: Run = {
      modo: "calentamiento",
      completa: true,
      fecha: dia(10),
      duracion: null,
      partes: [parte("rejilla", { puntos: 10 }), parte("flick", { puntos: 20 }), parte("seguimiento", { puntos: 30 }), parte("micro", { puntos: 40 }), parte("reaccion", { media_ms: 250 })],
    };
    expect(entradas([run]).map((e) => e.categoria)).toEqual(["rejilla:45", "flick:45", "seguimiento:45", "micro:45", "reaccion"]);
    expect(entradas([{ ...run, partes: [{ ...run.partes[0], completa: false }] }])).toEqual([]);
  });

  it("the chart has 60 days, the best of each, the best day tallest; less is better for reaction", () => {
    const runs: Run[] = [
      { modo: "reaccion", completa: true, fecha: dia(18, 9), duracion: null, partes: [parte("reaccion", { media_ms: 300 })] },
      { modo: "reaccion", completa: true, fecha: dia(18, 20), duracion: null, partes: [parte("reaccion", { media_ms: 200 })] },
      { modo: "reaccion", completa: true, fecha: dia(19), duracion: null, partes: [parte("reaccion", { media_ms: 400 })] },
    ];
    const e = evolucion(runs, null, new Date(2026, 11, 20, 8))!;
    expect(e).toMatchObject({ categoria: "reaccion", partidas: 3, mejor: 200, media: 300, ultimo: 400 });
    expect(e.dias).toHaveLength(60);
    const [d18, d19, d20] = e.dias.slice(-3);
    expect([d18.valor, d19.valor, d20.valor]).toEqual([200, 400, null]);
    expect(d18.alto).toBe(1);
    expect(d19.alto).toBeCloseTo(0.2);
    expect(e.ultimas.map((x) => x.valor)).toEqual([400, 200, 300]);
  });

  it("compares a part with the mean of the other runs of its category", () => {
    const runs: Run[] = [
      { modo: "orden", completa: true, fecha: 1, duracion: 16, partes: [parte("orden", { tiempo: 20 })] },
      { modo: "orden", completa: true, fecha: 2, duracion: 16, partes: [parte("orden", { tiempo: 10 })] },
    ];
    const nueva: Run = { modo: "orden", completa: true, fecha: 3, duracion: 16, partes: [parte("orden", { tiempo: 12 })] };
    expect(respectoMedia(nueva, nueva.partes[0], [...runs, nueva])).toBe(20);
    expect(respectoMedia(nueva, nueva.partes[0], [nueva])).toBeNull();
  });

  it("has no comparison for a part left unfinished", () => {
    const runs: Run[] = [
      { modo: "rejilla", completa: true, fecha: 1, duracion: 60, partes: [parte("rejilla", { puntos: 5000 })] },
      { modo: "rejilla", completa: true, fecha: 2, duracion: 60, partes: [parte("rejilla", { puntos: 7000 })] },
    ];
    const sinTerminar: Run = { modo: "rejilla", completa: false, fecha: 3, duracion: 60, partes: [{ ...parte("rejilla", { puntos: 0 }), completa: false }] };
    expect(respectoMedia(sinTerminar, sinTerminar.partes[0], [...runs, sinTerminar])).toBeNull();
  });

  it("a run ended from the pause, or without parts, is not saved", () => {
    expect(seGuarda({ completa: false, partes: [{}] })).toBe(false);
    expect(seGuarda({ completa: true, partes: [] })).toBe(false);
    expect(seGuarda({ completa: true, partes: [{}] })).toBe(true);
  });
});

describe("hall of fame", () => {
  const run = (fecha: number, puntos: number, enviada = true): Run => ({
    modo: "rejilla",
    completa: true,
    fecha,
    duracion: 60,
    enviada,
    partes: [parte("rejilla", { puntos })],
  });
  const top = (n: number, desde = 9000) => Array.from({ length: n }, (_, i) => ({ apodo: "", clave: i, fecha: i, valor: desde - i }));

  it.each([
    ["no run sent", [run(1, 5000, false)], { top: [], valores: [5000] }, { tipo: "sin_enviar" }],
    ["found in the top by its date", [run(77, 5000)], { top: [{ apodo: "", clave: 77, fecha: 77, valor: 5000 }], valores: [6000, 5000, 4000] }, { tipo: "puesto", n: 2, de: 3 }],
    ["found among the values", [run(1, 4000.004), run(2, 100)], { top: [], valores: [6000, 5000, 4000] }, { tipo: "puesto", n: 3, de: 3 }],
    ["not there yet", [run(1, 4500)], { top: [], valores: [6000, 4000] }, { tipo: "sin_publicar" }],
    ["a value that would be in a full top but is not", [run(1000, 9999)], { top: top(50), valores: [9999, 100] }, { tipo: "sin_publicar" }],
  ])("%s", (_, historia, cat, esperado) => {
    expect(puestoHall(historia, "rejilla:60", cat, "rejilla")).toEqual(esperado);
  });

  it("copying a configuration recomputes the sensitivity for the user's own DPI", () => {
    const a = copiarConfiguracion(ajustes({ dpi: 1600 }), { game: "cs2", cm360: 41.56, vertical: 1, screen: "43e", fov: 106.26 });
    expect(a).toMatchObject({ juego: "cs2", pantalla: "43e" });
    expect(a.sens).toBeCloseTo(0.625, 3);
    const b = copiarConfiguracion(ajustes(), { game: null, cm360: 25.55, fov: 106.26 });
    expect(b).toMatchObject({ juego: "", cm: 25.6 });
    expect(b.fovs[""]).toBe(90);
  });
});

describe("crosshair visibility", () => {
  it("every background is the same on every call", () => {
    expect(pintarFondo(6, 32, 18)).toEqual(pintarFondo(6, 32, 18));
    expect(pintarFondo(0, 32, 18)).not.toEqual(pintarFondo(1, 32, 18));
  });

  it("a white crosshair is lost on snow; a black outline brings it back everywhere", () => {
    const v = veredicto({ ...MIRILLA_POR_DEFECTO, color: "#ffffff", contorno: 0, opacidad: 100 });
    expect(v.perdida).toContain("Nieve");
    expect(v.contorno).toBe(true);
    const bien = veredicto({ ...MIRILLA_POR_DEFECTO, color: "#ffffff", contorno: 1, color_contorno: "#000000", opacidad: 100 });
    expect(bien.perdida).toEqual([]);
    expect(FONDOS).toHaveLength(7);
  });

  it("draws at the game's scale, 1 within 5 %", () => {
    expect(escalaJuego(1080, 1100)).toBe(1);
    expect(escalaJuego(480, 2160)).toBe(0.25);
    expect(escalaJuego(2160, 1080)).toBe(2);
  });
});
