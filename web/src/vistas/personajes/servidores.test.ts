import { describe, expect, it } from "vitest";
import { esNuevo, porServidor, validarServidor } from "./servidores";

describe("server names", () => {
  it.each([
    ["Tal Kasha", "Tal Kasha"],
    ["  Tal Kasha \u3000", "Tal Kasha"],
    ["a".repeat(40), "a".repeat(40)],
    ["a".repeat(41), null],
    ["ñ".repeat(40), "ñ".repeat(40)],
    ["😀".repeat(40), "😀".repeat(40)],
    ["   ", null],
    ["", null],
    ["Tal\tKasha", null],
    ["Tal\u0085Kasha", null],
    ["\u0085Tal\u0085", "Tal"],
  ])("%j gives %j", (entrada, esperado) => {
    expect(validarServidor(entrada)).toBe(esperado);
  });

  it("proposes only names no list knows, whatever their case and spacing", () => {
    expect(esNuevo("tal  kasha", ["Tal Kasha"])).toBe(false);
    expect(esNuevo("Boune", ["Tal Kasha"])).toBe(true);
  });

  it("groups a game's characters by server, most time first", () => {
    const p = (nombre: string, servidor: string | undefined, segundos: number) => ({
      nombre, clase: "c", servidor, segundos, ultima_vez: 0, sesiones: 1,
    });
    const g = porServidor([p("A", "X", 10), p("B", undefined, 50), p("C", "X", 45), p("D", "Y", 55)]);
    expect(g.map((x) => [x.servidor, x.segundos])).toEqual([["X", 55], ["Y", 55], ["", 50]]);
  });
});
