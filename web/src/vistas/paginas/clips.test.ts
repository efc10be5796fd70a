import { describe, expect, it } from "vitest";
import {
  ajustarDesde,
  ajustarHasta,
  conBuscador,
  direccionClip,
  filtrar,
  formatoParaSubir,
  juegosDe,
  marcaAnterior,
  marcaNube,
  marcaSiguiente,
  pasoDesde,
  textoPosicion,
  tiposPresentes,
  type Clip,
} from "./clips";

function clip(nombre: string, juego: string, tipo: "rep" | "grab" | "clip" = "rep", extra: Partial<Clip> = {}): Clip {
  return {
    ruta: `/v/${juego}/${nombre}.mkv`,
    nombre,
    juego,
    fecha: 0,
    bytes: 1,
    editado: tipo === "clip",
    grabacion: tipo === "grab",
    nombre_nube: `${juego} - ${nombre}.mkv`,
    subido: false,
    ...extra,
  };
}

const biblioteca = [
  clip("Malenia", "Elden Ring", "clip"),
  clip("Jefe", "Elden Ring"),
  clip("As", "Counter-Strike 2"),
  clip("Tarde", "Elden Ring", "grab"),
  clip("Dados", "Baldur's Gate 3"),
  clip("Otro", "elden ring"),
  clip("Último", "Ábaco"),
];

describe("library filters", () => {
  it("shows the search field from seven clips", () => {
    expect(conBuscador(biblioteca.slice(0, 6))).toBe(false);
    expect(conBuscador(biblioteca)).toBe(true);
  });

  it("matches the trimmed search against name and game in lower case", () => {
    const nombres = (buscar: string) => filtrar(biblioteca, { juego: null, tipo: null, buscar }).map((c) => c.nombre);
    expect(nombres("  ELDEN ")).toEqual(["Malenia", "Jefe", "Tarde", "Otro"]);
    expect(nombres("jefe elden")).toEqual(["Jefe"]);
    expect(nombres("ring j")).toEqual([]);
    expect(nombres("")).toHaveLength(7);
  });

  it("ignores a search typed while the library had more clips once it shrinks to six", () => {
    expect(filtrar(biblioteca.slice(0, 6), { juego: null, tipo: null, buscar: "zzz" })).toHaveLength(6);
  });

  it("lists games in the locale's alphabetical order with their counts", () => {
    expect(juegosDe(biblioteca, "es")).toEqual([
      { juego: "Ábaco", n: 1 },
      { juego: "Baldur's Gate 3", n: 1 },
      { juego: "Counter-Strike 2", n: 1 },
      { juego: "elden ring", n: 1 },
      { juego: "Elden Ring", n: 3 },
    ]);
  });

  it("offers only the kinds present for the chosen game", () => {
    expect(tiposPresentes(biblioteca, null)).toEqual(["repeticiones", "grabaciones", "clips"]);
    expect(tiposPresentes(biblioteca, "Counter-Strike 2")).toEqual(["repeticiones"]);
  });

  it("falls back to all when the chosen game or kind has no clips left", () => {
    expect(filtrar(biblioteca, { juego: "Portal", tipo: null, buscar: "" })).toHaveLength(7);
    expect(filtrar(biblioteca, { juego: "Counter-Strike 2", tipo: "grabaciones", buscar: "" }).map((c) => c.nombre)).toEqual(["As"]);
    expect(filtrar(biblioteca, { juego: "Elden Ring", tipo: "grabaciones", buscar: "" }).map((c) => c.nombre)).toEqual(["Tarde"]);
  });
});

describe("cloud mark", () => {
  const subido = clip("A", "J", "rep", { subido: true });
  const local = clip("B", "J");
  it.each([
    ["listing read", new Set([local.nombre_nube]), false, true],
    ["no cloud connected", new Set<string>(), false, false],
    ["card or listing failed", undefined, true, false],
  ])("%s", (_, nube, marcaSubido, marcaLocal) => {
    expect(marcaNube(subido, nube)).toBe(marcaSubido);
    expect(marcaNube(local, nube)).toBe(marcaLocal);
  });
});

describe("cut range", () => {
  const claves = [10, 15, 0, 5];
  it.each([
    [12.3, 10],
    [14.9995, 15],
    [14.998, 10],
    [15, 15],
    [0, 0],
    [-3, 0],
  ])("a start chosen at %s snaps to %s", (t, desde) => {
    expect(ajustarDesde(t, 30, claves)).toBe(desde);
  });

  it.each([
    // from, forward, expected: key frames at 0, 2, 4 (unsorted on purpose), the end at 5
    [0, true, 2],
    [2, true, 4],
    [4, true, 4], // no key frame after it: it stays
    [4, false, 2],
    [2, false, 0],
    [0, false, 0],
  ])("an arrow press moves the start from %s (forward: %s) to the key frame at %s", (desde, adelante, esperado) => {
    expect(pasoDesde(desde, 4.4 + 0.5, [4, 0, 2], adelante)).toBe(esperado);
  });

  it("takes the first key frame when none is before, and 0 without key frames", () => {
    expect(ajustarDesde(1, 30, [2, 4])).toBe(2);
    expect(ajustarDesde(12.3, 30, [])).toBe(0);
  });

  it("keeps the start half a second before the end", () => {
    expect(ajustarDesde(16, 15.2, claves)).toBe(10);
    expect(ajustarDesde(14.9, 15.5, claves)).toBe(10);
  });

  it("keeps the end half a second after the start and within the clip", () => {
    expect(ajustarHasta(10.2, 10, 30)).toBe(10.5);
    expect(ajustarHasta(40, 10, 30)).toBe(30);
    expect(ajustarHasta(20, 10, 30)).toBe(20);
  });
});

describe("player", () => {
  const marcas = [7.5, 18, 2];
  it.each([
    [0, 2, null],
    [2, 7.5, null],
    [1.96, 7.5, null],
    [7.4, 7.5, 2],
    [7.6, 18, 2],
    [8.1, 18, 7.5],
    [18.4, null, 7.5],
    [18.6, null, 18],
  ])("at %s the next marker is %s and the previous %s", (pos, siguiente, anterior) => {
    expect(marcaSiguiente(pos, marcas)).toBe(siguiente);
    expect(marcaAnterior(pos, marcas)).toBe(anterior);
  });

  it("shows positions as M:SS.s", () => {
    expect(textoPosicion(0)).toBe("0:00.0");
    expect(textoPosicion(12.34)).toBe("0:12.3");
    expect(textoPosicion(59.96)).toBe("1:00.0");
    expect(textoPosicion(754.25)).toBe("12:34.3");
  });

  it("addresses the video and each track with the path encoded", () => {
    const ruta = "/home/ana/Vídeos/K&R #1/a?b.mkv";
    expect(direccionClip("http://127.0.0.1:4/t", ruta)).toBe("http://127.0.0.1:4/t/?r=%2Fhome%2Fana%2FV%C3%ADdeos%2FK%26R%20%231%2Fa%3Fb.mkv");
    expect(direccionClip("http://127.0.0.1:4/t", ruta, 2)).toMatch(/\?r=[^&]+&p=2$/);
  });
});

describe("upload format note", () => {
  it.each([
    ["H.264", "/v/a.mp4", null],
    ["H.264", "/v/a.MP4", null],
    ["H.264", "/v/a.mkv", "H.264 · MKV"],
    ["AV1", "/v/a.mp4", "AV1 · MP4"],
    ["HEVC", "C:\\v\\a.mkv", "HEVC · MKV"],
  ])("%s in %s", (codec, ruta, nota) => {
    expect(formatoParaSubir(codec, ruta)).toBe(nota);
  });
});
