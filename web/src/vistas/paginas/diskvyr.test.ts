import { describe, expect, it } from "vitest";
import { INICIAL, carpetaSuperior, etiquetaResto, faltaMedir, pausaSondeo, reducir, textoTotalBiblioteca, type EstadoDisco } from "./diskvyr";
import { formatoTamano } from "../../util";

const disco = (medidas: (number | null)[], midiendo = false): EstadoDisco => ({
  discos: [],
  bibliotecas: [
    {
      ruta: "/juegos",
      disco: "C:",
      juegos: medidas.map((b, i) => ({
        id: `steam:${i}`,
        carpeta: `/juegos/${i}`,
        disco: "C:",
        medida: b === null ? null : { bytes: b, en_disco: b, archivos: 1, fecha: 1 },
        workshop: null,
        creado: null,
        desinstalar: true,
      })),
      restos: [],
    },
  ],
  midiendo,
});

describe("the disk page's state", () => {
  it("measures by itself only when no listed game was ever measured and nothing runs", () => {
    expect(faltaMedir(disco([null, null]))).toBe(true);
    expect(faltaMedir(disco([null, 5]))).toBe(false);
    expect(faltaMedir(disco([null], true))).toBe(false);
    expect(faltaMedir(disco([]))).toBe(false);
  });

  it("follows a run's events: counts never go back, a pause shows, the end clears it", () => {
    let e = reducir(INICIAL, { tipo: "medir" });
    e = reducir(e, { tipo: "evento", carga: { hechos: 3, total: 10, esperando: false } });
    e = reducir(e, { tipo: "evento", carga: { hechos: 2, total: 10 } });
    expect(e.progreso).toEqual({ hechos: 3, total: 10, esperando: false });
    e = reducir(e, { tipo: "evento", carga: { hechos: 3, total: 10, esperando: true } });
    expect(e.progreso?.esperando).toBe(true);
    e = reducir(reducir(e, { tipo: "parar" }), { tipo: "evento", carga: { hechos: 3, total: 10, fin: true } });
    expect(e.progreso).toBeNull();
    expect(e.parando).toBe(false);
  });

  it("a run another window started shows as running", () => {
    expect(reducir(INICIAL, { tipo: "estado", disco: disco([1], true) }).progreso).not.toBeNull();
    expect(reducir(INICIAL, { tipo: "estado", disco: disco([1]) }).progreso).toBeNull();
  });

  it("a folder's events and answer count only for the folder shown", () => {
    let e = reducir(INICIAL, { tipo: "abrir_dentro", ruta: "/juegos/a", nombre: "a" });
    e = reducir(e, { tipo: "evento_dentro", carga: { ruta: "/juegos/b", hechos: 1, total: 2 } });
    expect(e.dentro?.progreso).toBeNull();
    e = reducir(e, { tipo: "evento_dentro", carga: { ruta: "/juegos/a", hechos: 1, total: 2 } });
    e = reducir(e, { tipo: "evento_dentro", carga: { ruta: "/juegos/a", esperando: true } });
    expect(e.dentro?.progreso).toEqual({ hechos: 1, total: 2, esperando: true });
    // The stopped answer of a folder left behind does not replace the one shown.
    e = reducir(e, { tipo: "dentro", ruta: "/juegos/b", entradas: [] });
    expect(e.dentro?.entradas).toBeNull();
    e = reducir(e, { tipo: "dentro", ruta: "/juegos/a", entradas: [] });
    expect(e.dentro?.entradas).toEqual([]);
  });

  it.each([
    [null, 10_000],
    [{ "steam:1": ["pendiente", null, null, null] }, 10_000],
    [{ "steam:1": ["pausa", 50, null, null], "epic:x": ["instalando", 5, 1e6, 60] }, 1_000],
    [{ "steam:1": ["actualizando", 5, null, null] }, 1_000],
  ] as const)("asks for download states again after the right pause (%j)", (estados, ms) => {
    expect(pausaSondeo(estados as never)).toBe(ms);
  });

  it.each([
    ["/juegos/a/b", "/juegos/a", "/juegos/a"],
    ["/juegos/a", "/juegos/a", null],
    ["/juegos/a/", "/juegos/a", null],
    ["D:\\Juegos\\a\\b", "D:\\Juegos\\a", "D:\\Juegos\\a"],
  ])("goes up from %j no higher than %j", (ruta, raiz, esperado) => {
    expect(carpetaSuperior(ruta, raiz)).toBe(esperado);
  });
});

describe("etiquetaResto", () => {
  const huerfano = etiquetaResto({ nombre: "Viejo", tipo: null }).texto;
  it.each([
    ["Proton 9.0", "steam", "Proton"],
    ["Proton - Experimental", "steam", "Proton"],
    ["SteamLinuxRuntime_sniper", "steam", "Steam Linux Runtime"],
    ["Steam Linux Runtime 3.0 (sniper)", "steam", "Steam Linux Runtime"],
    ["Steamworks Shared", "steam", "Steam"],
    ["GE-Proton9-20", "compatibilidad", "compatibilidad"],
    ["Prefixes", "prefijo", "Wine"],
  ])("names %s (%s) as what it is, never as a leftover", (nombre, tipo, palabra) => {
    const e = etiquetaResto({ nombre, tipo });
    expect(e.texto).not.toBe(huerfano);
    expect(e.texto).toContain(palabra);
    expect(e.propio).toBe(true);
  });
  it("calls only a plain folder a leftover", () => {
    expect(huerfano).toBe("No es de ningún juego de la biblioteca");
    expect(etiquetaResto({ nombre: "Viejo" }).texto).toBe(huerfano);
    expect(etiquetaResto({ nombre: "730", tipo: "shadercache" }).texto).not.toBe(huerfano);
  });
});

describe("a library's total", () => {
  it("is its games' sizes, and says so when folders that are not games are listed with them", () => {
    expect(textoTotalBiblioteca(3 * 1024 ** 3, 0)).toBe(formatoTamano(3 * 1024 ** 3));
    expect(textoTotalBiblioteca(3 * 1024 ** 3, 1)).toBe(`${formatoTamano(3 * 1024 ** 3)} en juegos, sin contar 1 carpeta(s) que no son juegos`);
  });
});
