import { describe, expect, it } from "vitest";
import {
  alturaBarra,
  appidSteam,
  juegosDelMes,
  juegosJugados,
  leerEstadoInforme,
  leerHorasJugadas,
  porGenero,
  porMes,
  porTienda,
  sesionesTotales,
  ultimosMeses,
  type JuegoEstadisticas,
} from "./estadisticas";

const segundosDe = (fecha: Date) => Math.floor(fecha.getTime() / 1000);

function juego(id: string, segundos: number, extra: Partial<JuegoEstadisticas> = {}): JuegoEstadisticas {
  const [tienda, idTienda] = id.split(":");
  return { id, nombre: id, tienda, id_tienda: idTienda, portada: null, segundos, ...extra };
}

describe("Steam application id of a game", () => {
  const casos: { nombre: string; j: Partial<JuegoEstadisticas>; esperado: string | null }[] = [
    { nombre: "a Steam game's own id", j: { tienda: "steam", id_tienda: "570" }, esperado: "570" },
    {
      nombre: "another store's cover on Steam's servers",
      j: { tienda: "gog", id_tienda: "1207664643", portada: "https://cdn.steamstatic.com/steam/apps/632470/header.jpg" },
      esperado: "632470",
    },
    { nombre: "letters after apps are no id", j: { tienda: "epic", portada: "https://x/apps/abc/header.jpg" }, esperado: null },
    { nombre: "the digits must end at a slash", j: { tienda: "epic", portada: "https://x/apps/632470.jpg" }, esperado: null },
    { nombre: "no cover", j: { tienda: "epic", id_tienda: "hades", portada: null }, esperado: null },
    { nombre: "a Steam game without its id falls back on its cover", j: { tienda: "steam", id_tienda: "", portada: "/apps/10/a" }, esperado: "10" },
  ];
  it.each(casos)("$nombre", ({ j, esperado }) => {
    expect(appidSteam({ tienda: "", ...j })).toBe(esperado);
  });
});

describe("time per month", () => {
  const horas = leerHorasJugadas({
    "steam:1": { segundos: 9000, ultima_vez: segundosDe(new Date(2026, 2, 3)), sesiones: 4, exes: [], meses: { "2026-02": 3000, "2026-03": 6000 } },
    // Counted before months were kept: all of it goes to the month it was last played.
    "steam:2": { segundos: 7200, ultima_vez: segundosDe(new Date(2026, 0, 31, 23, 30)), sesiones: 2, exes: [], meses: {} },
    // Neither months nor a last play: in no month, still in the sessions.
    "steam:3": { segundos: 600, ultima_vez: 0, sesiones: 5, exes: [] },
    "steam:4": { ultima_vez: segundosDe(new Date(2026, 2, 10)), sesiones: 1, exes: [] },
  });

  it("takes a game's months, else its last play's month, else nothing", () => {
    const { totales, juegosMes } = porMes(horas);
    expect(Object.fromEntries(totales)).toEqual({ "2026-01": 7200, "2026-02": 3000, "2026-03": 6000 });
    expect(juegosMes.get("2026-03")).toEqual([["steam:1", 6000], ["steam:4", 0]]);
    expect(juegosMes.get("2026-01")).toEqual([["steam:2", 7200]]);
    expect(sesionesTotales(horas)).toBe(12);
  });

  it("lists the last twelve months up to this one, across the year's turn", () => {
    const meses = ultimosMeses(new Date(2026, 1, 28, 23, 59), new Map([["2025-03", 60], ["2026-02", 120], ["2025-02", 999]]));
    expect(meses.map((m) => m.clave)).toEqual([
      "2025-03", "2025-04", "2025-05", "2025-06", "2025-07", "2025-08",
      "2025-09", "2025-10", "2025-11", "2025-12", "2026-01", "2026-02",
    ]);
    expect(meses[0].fecha).toEqual(new Date(2025, 2, 1));
    expect(meses.map((m) => m.segundos).filter((s) => s > 0)).toEqual([60, 120]);
  });

  it.each([
    [0, 1000, 2],
    [1, 1000, 4],
    [500, 1000, 50],
    [1000, 1000, 100],
    [30, 0, 100],
  ])("a month of %i s beside a largest of %i s is %i %% high", (segundos, mayor, esperado) => {
    expect(alturaBarra(segundos, mayor)).toBe(esperado);
  });

  it("lists a month's games still in the library, most played first", () => {
    const juegos = [juego("steam:1", 1), juego("steam:4", 1)];
    expect(juegosDelMes([["steam:4", 50], ["borrado:9", 900], ["steam:1", 100]], juegos).map((x) => [x.juego.id, x.segundos])).toEqual([
      ["steam:1", 100],
      ["steam:4", 50],
    ]);
    expect(juegosDelMes([["borrado:9", 900]], juegos)).toEqual([]);
  });
});

describe("stores and genres", () => {
  it("count only played games, most played first", () => {
    const jugados = juegosJugados([juego("steam:1", 100), juego("epic:2", 0), juego("epic:3", 300), juego("steam:4", 250)]);
    expect(jugados.map((j) => j.id)).toEqual(["epic:3", "steam:4", "steam:1"]);
    expect(porTienda(jugados).map((f) => [f.clave, f.nombre, f.segundos])).toEqual([
      ["steam", "Steam", 350],
      ["epic", "Epic Games", 300],
    ]);
  });

  it("add a game's whole time to each of its genres, found by its Steam id or its cover", () => {
    const jugados = [
      juego("steam:10", 3600),
      juego("gog:7", 600, { portada: "https://cdn.steamstatic.com/steam/apps/20/header.jpg" }),
      juego("epic:8", 900),
    ];
    const { filas, conGenero } = porGenero(jugados, { "10": ["Acción", "Rol", "Acción"], "20": ["Rol"] });
    expect(filas.map((f) => [f.nombre, f.segundos])).toEqual([
      ["Rol", 4200],
      ["Acción", 3600],
    ]);
    expect(conGenero).toBe(2);
  });

  it("show the eight largest genres, coloured by rank", () => {
    const nombres = ["a", "b", "c", "d", "e", "f", "g", "h", "i", "j"];
    const jugados = nombres.map((_n, i) => juego(`steam:${i}`, (i + 1) * 100));
    const generos = Object.fromEntries(nombres.map((n, i) => [String(i), [n]]));
    const { filas, conGenero } = porGenero(jugados, generos);
    expect(filas.map((f) => f.nombre)).toEqual(["j", "i", "h", "g", "f", "e", "d", "c"]);
    expect(filas[0].color).toBe("#ff3b3b");
    expect(filas[7].color).toBe("#ff5fb8");
    expect(conGenero).toBe(10);
  });
});

describe("reading the native answers", () => {
  it("keeps odd play-time values out of the sums", () => {
    expect(leerHorasJugadas({ a: { segundos: "12", ultima_vez: -5, sesiones: null, meses: { "2026-01": 60, malo: 5, "2026-02": -1 } }, b: 3 })).toEqual({
      a: { segundos: 0, ultima_vez: null, sesiones: 0, meses: { "2026-01": 60 } },
      b: { segundos: 0, ultima_vez: null, sesiones: 0, meses: {} },
    });
  });

  it.each([
    ["no object", null],
    ["a switch that is not a boolean", { partida: 1, semanal: true, semana: { juegos: [] } }],
    ["no week", { partida: true, semanal: true }],
  ])("refuses a report state with %s", (_n, v) => {
    expect(leerEstadoInforme(v)).toBeNull();
  });

  it("reads the week with its missing measures as null", () => {
    const e = leerEstadoInforme({
      partida: false,
      semanal: true,
      semana: { segundos: 600, partidas: 2, fps_media: null, gpu_temp_max: 66.5, juegos: [["a", "", 600], ["b"]] },
    });
    expect(e).toEqual({
      partida: false,
      semanal: true,
      semana: { segundos: 600, partidas: 2, fps_media: null, gpu_temp_max: 66.5, cpu_temp_max: null, juegos: [["a", "", 600], ["b", "", 0]] },
    });
  });
});
