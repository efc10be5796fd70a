import { describe, expect, it } from "vitest";
import {
  alternarPlataforma,
  borrarEscena,
  cadenciaEstado,
  cambiarVisual,
  colocar,
  combinaciones,
  elegirConjunto,
  encajeImagen,
  escenaVista,
  estirarCaja,
  mbpsDeCampoDirecto,
  memoriaRetraso,
  minutosDeCampo,
  moverCaja,
  nuevaEscena,
  nuevoElemento,
  ordenEscenas,
  pierdeCopias,
  puedeAnadirElemento,
  puedeAnadirEscena,
  reintentosDeCampo,
  retrasoDeCampo,
  subidaNecesaria,
  tiempoDirecto,
  tocaPrevia,
} from "./reglas";
import type { Destino, EscenaPropia, Escenas } from "./tipos";

const destino = (id: string, mbps: number, extra: Partial<Destino> = {}): Destino => ({
  id,
  nombre: id,
  servidor: "",
  servidor_de_serie: "",
  tiene_clave: true,
  de_sesion: false,
  mbps,
  mbps_de_serie: 6,
  mbps_max: 10,
  formato: "h264",
  formatos: ["h264"],
  resolucion: "1080",
  fps: 60,
  ...extra,
});

const escena = (id: string, extra: Partial<EscenaPropia> = {}): EscenaPropia => ({
  id,
  conjunto: "",
  base: "",
  nombre: id,
  vertical: false,
  fondo: "#0d0b1a",
  fondo_imagen: "",
  elementos: [nuevoElemento("pantalla", false, "")],
  ...extra,
});

const escenas = (propias: EscenaPropia[], extra: Partial<Escenas> = {}): Escenas =>
  ({
    version: 2,
    propias,
    pausa: "",
    silencio: true,
    privacidad: true,
    por_plataforma: {},
    conjuntos: {},
    copias: [],
    chat: {},
    orden: [],
    teclas: {},
    ...extra,
  }) as Escenas;

describe("the upload a stream needs", () => {
  const destinos = [destino("twitch", 6), destino("youtube", 10), destino("kick", 8)];
  it.each([
    { elegidas: ["twitch", "youtube"], igualar: false, esperado: 16.32 },
    { elegidas: ["twitch", "youtube"], igualar: true, esperado: 12.32 },
    { elegidas: ["youtube"], igualar: true, esperado: 10.16 },
    { elegidas: [], igualar: false, esperado: 0 },
    { elegidas: ["nadie"], igualar: false, esperado: 0 },
  ])("$elegidas with igualar $igualar needs $esperado", ({ elegidas, igualar, esperado }) => {
    expect(subidaNecesaria(destinos, elegidas, igualar)).toBeCloseTo(esperado, 6);
  });

  it("counts one encoding per distinct quality, one when the quality is made equal", () => {
    const d = [destino("twitch", 6), destino("youtube", 6), destino("kick", 6, { fps: 30 })];
    expect(combinaciones(d, ["twitch", "youtube"], false)).toBe(1);
    expect(combinaciones(d, ["twitch", "youtube", "kick"], false)).toBe(2);
    expect(combinaciones(d, ["twitch", "youtube", "kick"], true)).toBe(1);
  });
});

describe("the delay", () => {
  it("holds about 612 MB for 300 s at 16.32 Mbit/s, and at least 1 MB", () => {
    expect(memoriaRetraso(300, 16.32)).toBe(612);
    expect(memoriaRetraso(1, 0.16)).toBe(1);
  });

  it.each([
    ["900", 600],
    ["300", 300],
    ["12,6", 13],
    ["-5", 0],
    ["", 0],
    ["diez", 0],
  ])("typed %j stores %i", (texto, esperado) => expect(retrasoDeCampo(texto)).toBe(esperado));

  it("limits the retries to 50", () => expect(reintentosDeCampo("80")).toBe(50));
});

describe("the pause card's countdown", () => {
  it.each([
    ["130", 120],
    ["", 0],
    ["5", 5],
    ["x", 0],
  ])("%j becomes %i", (texto, esperado) => expect(minutosDeCampo(texto)).toBe(esperado));
});

describe("a quality row's Mbps", () => {
  it.each([
    ["0", 6],
    ["abc", 6],
    ["", 6],
    ["0,4", 1],
    ["7,5", 7.5],
    ["500", 100],
  ])("%j on leaving gives %d", (texto, esperado) => expect(mbpsDeCampoDirecto(texto, 100, 6)).toBe(esperado));
});

describe("choosing platforms", () => {
  it("appends a platform switched on, so one switched off and on again moves to the end", () => {
    const sin = alternarPlataforma(["twitch", "youtube", "kick"], "twitch", false);
    expect(sin).toEqual(["youtube", "kick"]);
    expect(alternarPlataforma(sin, "twitch", true)).toEqual(["youtube", "kick", "twitch"]);
    expect(alternarPlataforma(["twitch"], "twitch", true)).toEqual(["twitch"]);
  });
});

describe("polling", () => {
  it("reads the status every second while live and every three otherwise", () => {
    expect(cadenciaEstado(true)).toBe(1000);
    expect(cadenciaEstado(false)).toBe(3000);
  });

  it.each([
    { caso: "focused", p: { oculta: false, pendiente: false, enfocada: true, ultima: 1000, ahora: 1066 }, esperado: true },
    { caso: "hidden", p: { oculta: true, pendiente: false, enfocada: true, ultima: 0, ahora: 5000 }, esperado: false },
    { caso: "a request pending", p: { oculta: false, pendiente: true, enfocada: true, ultima: 0, ahora: 5000 }, esperado: false },
    { caso: "unfocused, under a second", p: { oculta: false, pendiente: false, enfocada: false, ultima: 1000, ahora: 1999 }, esperado: false },
    { caso: "unfocused, a second on", p: { oculta: false, pendiente: false, enfocada: false, ultima: 1000, ahora: 2000 }, esperado: true },
  ])("asks for a preview picture when $caso: $esperado", ({ p, esperado }) => expect(tocaPrevia(p)).toBe(esperado));
});

describe("scene limits and order", () => {
  it("offers new scenes below 16 and new elements below 24", () => {
    const quince = escenas(Array.from({ length: 15 }, (_, i) => escena(`s${i}`)));
    expect(puedeAnadirEscena(quince)).toBe(true);
    expect(puedeAnadirEscena(escenas([...quince.propias, escena("x")]))).toBe(false);
    const llena = escena("a", { elementos: Array.from({ length: 24 }, () => nuevoElemento("texto", false, "")) });
    expect(puedeAnadirElemento(llena)).toBe(false);
    expect(puedeAnadirElemento({ ...llena, elementos: llena.elementos.slice(1) })).toBe(true);
  });

  it("shows the scenes `orden` names first, then the rest in list order, ignoring unknown ids", () => {
    const e = escenas([escena("a"), escena("b"), escena("c")], { orden: ["c", "zz", "a"] });
    expect(ordenEscenas(e).map((s) => s.id)).toEqual(["c", "a", "b"]);
  });

  it("deleting the pause scene empties `pausa` and removes what names it", () => {
    const e = escenas([escena("a"), escena("b")], {
      pausa: "b",
      orden: ["b", "a"],
      teclas: { b: { mods: 1, vk: 112, texto: "Alt + F1" } },
      por_plataforma: { tiktok: "b", twitch: "a" },
    });
    const r = borrarEscena(e, "b");
    expect(r.propias.map((s) => s.id)).toEqual(["a"]);
    expect(r.pausa).toBe("");
    expect(r.orden).toEqual(["a"]);
    expect(r.teclas).toEqual({});
    expect(r.por_plataforma).toEqual({ twitch: "a" });
    expect(borrarEscena(e, "a").pausa).toBe("b");
  });

  it("names a new scene by its count and kind, with the game filling it", () => {
    const e = escenas([escena("a")]);
    const n = nuevaEscena(e, true, 36 ** 3, "");
    expect(n).toMatchObject({ id: "p1000", nombre: "Vertical 2", vertical: true, fondo: "#0d0b1a" });
    expect(n.elementos).toEqual([expect.objectContaining({ tipo: "pantalla", x: 0, y: 0, ancho: 1, alto: 0.5, recortar: true })]);
  });
});

describe("boxes on the canvas", () => {
  it("stops a box dragged past the right edge at 1 minus its width", () => {
    const r = moverCaja({ x: 0.5, y: 0.2, ancho: 0.3, alto: 0.2 }, 0.6, -0.5);
    expect(r.x).toBeCloseTo(0.7, 9);
    expect(r.y).toBe(0);
  });

  it.each([
    { esquina: "se" as const, dx: -0.9, dy: -0.9, esperado: { x: 0.2, y: 0.2, ancho: 0.05, alto: 0.05 } },
    { esquina: "no" as const, dx: 0.9, dy: 0.9, esperado: { x: 0.45, y: 0.35, ancho: 0.05, alto: 0.05 } },
    { esquina: "ne" as const, dx: 0.9, dy: -0.9, esperado: { x: 0.2, y: 0, ancho: 0.8, alto: 0.4 } },
    { esquina: "so" as const, dx: -0.1, dy: 0.1, esperado: { x: 0.1, y: 0.2, ancho: 0.4, alto: 0.3 } },
  ])("resizing the $esquina corner keeps the other edges and the 0.05 minimum", ({ esquina, dx, dy, esperado }) => {
    const r = estirarCaja({ x: 0.2, y: 0.2, ancho: 0.3, alto: 0.2 }, esquina, dx, dy);
    for (const k of ["x", "y", "ancho", "alto"] as const) expect(r[k]).toBeCloseTo(esperado[k], 9);
  });

  it.each([
    { donde: "arriba-derecha" as const, desde: { x: 0, y: 0, ancho: 1, alto: 1 }, esperado: { x: 0.735, y: 0.025, ancho: 0.25, alto: 0.25 } },
    { donde: "abajo-izquierda" as const, desde: { x: 0.3, y: 0.3, ancho: 0.2, alto: 0.1 }, esperado: { x: 0.015, y: 0.875, ancho: 0.2, alto: 0.1 } },
    { donde: "todo" as const, desde: { x: 0.3, y: 0.3, ancho: 0.2, alto: 0.1 }, esperado: { x: 0, y: 0, ancho: 1, alto: 1 } },
  ])("quick placement $donde", ({ donde, desde, esperado }) => {
    const r = colocar(desde, donde);
    for (const k of ["x", "y", "ancho", "alto"] as const) expect(r[k]).toBeCloseTo(esperado[k], 9);
  });

  // As the stream draws a picture: whole after its crop and centred; `foto` is the whole picture's
  // place in the shown part, so a crop puts the cut part outside it.
  it.each([
    { caso: "wide in a square", w: 200, h: 100, caja: [100, 100], recorte: [0, 0, 0, 0], forma: [0, 0.25, 1, 0.5], foto: [0, 0, 1, 1] },
    { caso: "tall in a wide box", w: 100, h: 400, caja: [160, 90], recorte: [0, 0, 0, 0], forma: [0.4296875, 0, 0.140625, 1], foto: [0, 0, 1, 1] },
    { caso: "left half cut away", w: 200, h: 100, caja: [100, 100], recorte: [0.5, 0, 0, 0], forma: [0, 0, 1, 1], foto: [-1, 0, 2, 1] },
    { caso: "a quarter off every side", w: 100, h: 100, caja: [50, 100], recorte: [0.25, 0.25, 0.25, 0.25], forma: [0, 0.25, 1, 0.5], foto: [-0.5, -0.5, 2, 2] },
  ])("a picture $caso", ({ w, h, caja, recorte, forma, foto }) => {
    const r = encajeImagen(w, h, caja[0], caja[1], recorte)!;
    const k = ["x", "y", "ancho", "alto"] as const;
    k.forEach((c, i) => expect(r.forma[c]).toBeCloseTo(forma[i], 9));
    k.forEach((c, i) => expect(r.foto[c]).toBeCloseTo(foto[i], 9));
  });

  it("draws nothing when the crop leaves nothing or the box has no size", () => {
    expect(encajeImagen(100, 100, 50, 50, [0.5, 0, 0.5, 0])).toBeNull();
    expect(encajeImagen(100, 100, 0, 50, [0, 0, 0, 0])).toBeNull();
    expect(encajeImagen(0, 100, 50, 50, [0, 0, 0, 0])).toBeNull();
  });
});

describe("platform scene sets", () => {
  const base = () => escenas([escena("a"), escena("b")], { conjuntos: { tiktok: "tiktok" } });

  it("editing a background for a platform with its own set makes the copy and leaves the scene", () => {
    const r = cambiarVisual(base(), "a", "tiktok", { fondo: "#22c55e" });
    expect(r.propias.find((s) => s.id === "a")?.fondo).toBe("#0d0b1a");
    expect(r.copias).toEqual([expect.objectContaining({ id: "a__tiktok", conjunto: "tiktok", base: "a", fondo: "#22c55e", nombre: "a" })]);
    expect(escenaVista(r, r.propias[0], "tiktok").fondo).toBe("#22c55e");
    expect(escenaVista(r, r.propias[0], "twitch").fondo).toBe("#0d0b1a");
    // A second edit changes the same copy.
    const otra = cambiarVisual(r, "a", "tiktok", { fondo_imagen: "x.png" });
    expect(otra.copias).toHaveLength(1);
    expect(otra.copias[0]).toMatchObject({ fondo: "#22c55e", fondo_imagen: "x.png" });
  });

  it("editing for a platform on the common scenes changes the scene itself", () => {
    const r = cambiarVisual(base(), "a", "twitch", { fondo: "#000000" });
    expect(r.propias[0].fondo).toBe("#000000");
    expect(r.copias).toEqual([]);
  });

  it("asks before going back to the common scenes only when copies would be lost", () => {
    const conCopia = cambiarVisual(base(), "a", "tiktok", { fondo: "#fff" });
    expect(pierdeCopias(conCopia, "tiktok", "")).toBe(true);
    expect(pierdeCopias(conCopia, "tiktok", "tiktok")).toBe(false);
    expect(pierdeCopias(base(), "tiktok", "")).toBe(false);
  });

  it("leaving an own set drops its copies and sends its followers back to the common scenes", () => {
    const e = cambiarVisual({ ...base(), conjuntos: { tiktok: "tiktok", youtube: "tiktok" } }, "a", "tiktok", { fondo: "#fff" });
    const r = elegirConjunto(e, "tiktok", "");
    expect(r.conjuntos).toEqual({});
    expect(r.copias).toEqual([]);
    expect(elegirConjunto(base(), "kick", "tiktok").conjuntos).toEqual({ tiktok: "tiktok", kick: "tiktok" });
  });
});

describe("times", () => {
  it.each([
    [0, "00:00"],
    [65, "01:05"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [-3, "00:00"],
  ])("%i s shows %s", (s, t) => expect(tiempoDirecto(s)).toBe(t));
});
