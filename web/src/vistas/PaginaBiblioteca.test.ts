import { afterEach, describe, expect, it } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../../pruebas/apoyo";
import { filasVisibles, ordenarJuegos, portadaDe, type HorasJuego } from "./PaginaBiblioteca";
import type { Juego } from "./contexto";
import { leerIconos } from "./usarBiblioteca";
import { leerFechas } from "./usarRequisitos";

const j = (id: string, nombre: string, extra: Partial<Juego> = {}): Juego => ({ id, nombre, tienda: "steam", instalado: true, ...extra });

describe("library order", () => {
  const juegos = [
    j("steam:1", "Celeste", { ultima_vez: 100, minutos_tienda: 600 }),
    j("steam:2", "abzû", { ultima_vez: 300 }),
    j("steam:3", "Baba Is You"),
    j("sinlauncher:a", "Dead Cells", { tienda: "sinlauncher" }),
  ];
  const horas: Record<string, HorasJuego> = {
    "sinlauncher:a": { segundos: 90_000, ultima_vez: 500 },
    "steam:1": { segundos: 60, ultima_vez: 50 },
  };
  it.each([
    ["nombre", ["abzû", "Baba Is You", "Celeste", "Dead Cells"]],
    // The application's and the store's last session both count; never played goes last, by name.
    ["reciente", ["Dead Cells", "abzû", "Celeste", "Baba Is You"]],
    // The larger of the two counts: 600 store minutes beat 60 counted seconds.
    ["tiempo", ["Dead Cells", "Celeste", "abzû", "Baba Is You"]],
    // Newest release first; a date of 0 (1970) is still a date; unknown dates go last, by name.
    ["salida", ["Celeste", "Dead Cells", "abzû", "Baba Is You"]],
  ] as const)("by %s", (orden, nombres) => {
    const fechas = { "steam:1": 1_516_000_000, "sinlauncher:a": 1_400_000_000, "steam:2": 0 };
    expect(ordenarJuegos(juegos, orden, horas, fechas).map((g) => g.nombre)).toEqual(nombres);
  });

  it("does not reorder the caller's list", () => {
    const copia = [...juegos];
    ordenarJuegos(juegos, "tiempo", horas);
    expect(juegos).toEqual(copia);
  });
});

describe("covers", () => {
  it("takes the user's own cover first, then the store's, else none", () => {
    const propias = { "steam:1": "data:image/png;base64,AAAA" };
    expect(portadaDe(j("steam:1", "A", { portada: "steamcache://localhost/1/library_600x900.jpg" }), propias)).toBe(propias["steam:1"]);
    expect(portadaDe(j("steam:2", "B", { portada: "steamcache://localhost/2/library_600x900.jpg" }), propias)).toBe(
      "steamcache://localhost/2/library_600x900.jpg",
    );
    expect(portadaDe(j("steam:3", "C", { portada: null }), propias)).toBeNull();
    // A prototype key is not a cover of one's own.
    expect(portadaDe(j("constructor", "D"), propias)).toBeNull();
  });
});

describe("store covers on tiles inside the application", () => {
  let puente: PuenteFalso | undefined;
  const densidad = (valor: number) => Object.defineProperty(window, "devicePixelRatio", { value: valor, configurable: true });
  afterEach(() => {
    puente?.quitar();
    puente = undefined;
    densidad(1);
  });
  const tienda = "https://cdn.akamai.steamstatic.com/steam/apps/570/library_600x900.jpg";
  const hallada = "https://images.gog-statics.com/abc.jpg";

  it.each([
    // ratio, store cover, found cover
    [1, "imagenes://localhost/_mini/cdn.akamai.steamstatic.com/steam/apps/570/library_600x900.jpg", "imagenes://localhost/_mini/images.gog-statics.com/abc.jpg"],
    // A dense screen would show the reduced copy blurred: the full size.
    [2, "imagenes://localhost/cdn.akamai.steamstatic.com/steam/apps/570/library_600x900.jpg", "imagenes://localhost/images.gog-statics.com/abc.jpg"],
  ])("at ratio %s ask for the reduced copy only where it is sharp enough", (ratio, deTienda, encontrada) => {
    puente = instalarPuenteFalso();
    densidad(ratio);
    expect(portadaDe(j("steam:570", "A", { portada: tienda }), {})).toBe(deTienda);
    expect(portadaDe(j("gog:1", "B", { portada: null }), {}, { "gog:1": hallada })).toBe(encontrada);
    // Steam's own library cache on disk is no store image: used as given.
    expect(portadaDe(j("steam:2", "C", { portada: "steamcache://localhost/2/library_600x900.jpg" }), {})).toBe(
      "steamcache://localhost/2/library_600x900.jpg",
    );
  });
});

describe("rows drawn", () => {
  it.each([
    // total, per row, row height, scrolled, view height → first, last, rows
    [0, 5, 300, 0, 800, 0, -1, 0],
    [50, 5, 300, 0, 800, 0, 5, 10],
    [5000, 5, 300, 0, 800, 0, 5, 1000],
    [5000, 5, 300, 150_000, 800, 498, 505, 1000],
    [5000, 5, 300, 299_700, 800, 997, 999, 1000],
    [7, 3, 64, 0, 10_000, 0, 2, 3],
  ])("%i items, %i a row", (total, porFila, alto, desde, vista, primera, ultima, filas) => {
    expect(filasVisibles(total, porFila, alto, desde, vista)).toEqual({ primera, ultima, filas });
  });

  it("draws as many rows for 5,000 games as for 50", () => {
    const pocos = filasVisibles(50, 6, 314, 0, 900);
    const muchos = filasVisibles(5000, 6, 314, 0, 900);
    expect(muchos.ultima - muchos.primera).toBe(pocos.ultima - pocos.primera);
  });
});

describe("icons and release dates as the native side answers them", () => {
  it("keeps only PNG data addresses and whole non-negative seconds", () => {
    const png = "data:image/png;base64,iVBORw0KGgo=";
    expect(leerIconos({ a: png, b: "data:image/svg+xml;base64,PHN2Zz4=", c: "https://x/i.png", d: 4 })).toEqual({ a: png });
    expect(leerIconos(null)).toEqual({});
    expect(leerFechas({ a: 1_516_000_000, b: -1, c: 1.5, d: "1516000000", e: 0, f: Number.MAX_SAFE_INTEGER + 2 })).toEqual({
      a: 1_516_000_000,
      e: 0,
    });
    expect(leerFechas([1, 2])).toEqual({});
  });
});
