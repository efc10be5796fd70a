import { describe, expect, it } from "vitest";
import {
  SIN_FILTROS,
  alEnfocar,
  alternarTienda,
  aplicarRevision,
  chipsTiendas,
  coincide,
  diasQuedan,
  empezarVigilancia,
  filtrosVigentes,
  generos,
  listadas,
  modoApertura,
  vigente,
  type Fila,
} from "./lootvyr";

function fila(carpeta: string, cambios: Partial<Fila> = {}): Fila {
  return {
    carpeta, nombre: carpeta, tienda: "steam", tienda_nombre: "Steam", fin: null, fuente: "GamerPower", generos: [],
    desarrolladores: [], descripcion: "", nivel: "sin_datos", portada: null, fondo: null, en_app: false, obtenido: false,
    detectado: false, vigilable: true, oculto: false, ...cambios,
  };
}

// Noon, local time, of a fixed day.
const AHORA = new Date(2026, 5, 10, 12, 0, 0).getTime();
const seg = (d: Date) => Math.floor(d.getTime() / 1000);

describe("filtros de Lootvyr", () => {
  it("cuenta los días que quedan hacia arriba y nunca por debajo de cero", () => {
    expect(diasQuedan(null, AHORA)).toBeNull();
    expect(diasQuedan(AHORA / 1000 + 1, AHORA)).toBe(1);
    expect(diasQuedan(AHORA / 1000 + 86400, AHORA)).toBe(1);
    expect(diasQuedan(AHORA / 1000 + 86401, AHORA)).toBe(2);
    expect(diasQuedan(AHORA / 1000 - 5, AHORA)).toBe(0);
  });

  it("el filtro de días llega al final del día local", () => {
    const hoy23 = fila("a", { fin: seg(new Date(2026, 5, 10, 23, 0)) });
    const manana = fila("b", { fin: seg(new Date(2026, 5, 11, 23, 59, 59)) });
    const pasado = fila("c", { fin: seg(new Date(2026, 5, 12, 8, 0)) });
    const sinFin = fila("d");
    const con = (dias: 1 | 3) => [hoy23, manana, pasado, sinFin].filter((f) => coincide(f, { ...SIN_FILTROS, dias }, AHORA)).map((f) => f.carpeta);
    expect(con(1)).toEqual(["a", "b"]);
    expect(con(3)).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["funciona", ["r", "m"]],
    ["recomendado", ["r"]],
    ["no", ["n"]],
  ] as const)("nivel %s", (nivel, esperadas) => {
    const filas = [fila("r", { nivel: "recomendado" }), fila("m", { nivel: "minimo" }), fila("n", { nivel: "no" }), fila("s")];
    expect(filas.filter((f) => coincide(f, { ...SIN_FILTROS, nivel }, AHORA)).map((f) => f.carpeta)).toEqual(esperadas);
  });

  it("tienda, género y obtenidos; los ocultos solo con el interruptor", () => {
    const filas = [
      fila("s1", { generos: ["Acción"] }),
      fila("e1", { tienda: "epic", tienda_nombre: "Epic Games", obtenido: true }),
      fila("s2", { oculto: true, generos: ["Rol"] }),
    ];
    expect(listadas(filas, false).map((f) => f.carpeta)).toEqual(["s1", "e1"]);
    expect(listadas(filas, true)).toHaveLength(3);
    expect(filas.filter((f) => coincide(f, { ...SIN_FILTROS, tienda: "epic" }, AHORA)).map((f) => f.carpeta)).toEqual(["e1"]);
    expect(filas.filter((f) => coincide(f, { ...SIN_FILTROS, obtenido: "no" }, AHORA)).map((f) => f.carpeta)).toEqual(["s1", "s2"]);
    expect(filas.filter((f) => coincide(f, { ...SIN_FILTROS, genero: "Rol" }, AHORA)).map((f) => f.carpeta)).toEqual(["s2"]);
    // The hidden item's genre and a store no longer listed stop being filters.
    const vigentes = filtrosVigentes({ ...SIN_FILTROS, genero: "Rol", tienda: "gog" }, listadas(filas, false));
    expect(vigentes).toEqual(SIN_FILTROS);
  });

  it("chips por orden de aparición con el nombre de su primera oferta, y géneros ordenados", () => {
    const filas = [fila("a", { tienda: "epic", tienda_nombre: "Epic Games" }), fila("b"), fila("c", { tienda: "epic", tienda_nombre: "Epic" })];
    expect(chipsTiendas(filas)).toEqual([
      { tienda: "epic", nombre: "Epic Games", cuenta: 2 },
      { tienda: "steam", nombre: "Steam", cuenta: 1 },
    ]);
    expect(generos([fila("a", { generos: ["Rol", "Acción"] }), fila("b", { generos: ["Acción", "aventura"] })], "es")).toEqual([
      "Acción", "aventura", "Rol",
    ]);
    expect(alternarTienda(["gog"], "epic")).toEqual(["epic", "gog"]);
    expect(alternarTienda(["epic", "gog"], "epic")).toEqual(["gog"]);
  });
});

describe("abrir y vigilar", () => {
  it.each([
    [false, "app", "web"],
    [true, "app", "app"],
    [true, "web", "web"],
    [true, "", "preguntar"],
  ] as const)("en_app %s con abrir_en «%s» → %s", (enApp, abrirEn, modo) => {
    expect(modoApertura(fila("a", { en_app: enApp }), abrirEn)).toBe(modo);
  });

  it("la vigilancia dura cinco minutos, el foco la alarga a dos y la revisión marca y suelta", () => {
    let v = empezarVigilancia({ carpetas: [], hasta: null }, "a", AHORA);
    expect(vigente(v, AHORA + 299999)).toBe(true);
    expect(vigente(v, AHORA + 300000)).toBe(false);
    v = alEnfocar(v, AHORA + 250000);
    expect(v.hasta).toBe(AHORA + 370000);
    // Focus with nothing watched still checks for two minutes.
    expect(alEnfocar({ carpetas: [], hasta: null }, AHORA).hasta).toBe(AHORA + 120000);

    v = empezarVigilancia(v, "b", AHORA);
    const r = aplicarRevision([fila("a"), fila("b", { obtenido: true }), fila("c")], v, ["a", "b"]);
    expect(r.nuevas.map((f) => f.carpeta)).toEqual(["a"]);
    expect(r.filas.map((f) => f.obtenido)).toEqual([true, true, false]);
    expect(r.vigilancia.carpetas).toEqual([]);
  });
});
