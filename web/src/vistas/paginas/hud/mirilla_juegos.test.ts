import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import type { Mirilla } from "../../../formas.gen";
import {
  MIRILLA_POR_DEFECTO,
  codigoCs2,
  codigoValorant,
  leerCodigoDeJuego,
  mascaraMirilla,
  mirillaDeCs2,
  pixelesMirilla,
} from "./mirilla_juegos";

// Shared with the native tests: written by scripts of their own beside them.
const FIXTURES = resolve(__dirname, "../../../../../tests/fixtures/mirilla");
const leer = <T>(nombre: string) => JSON.parse(readFileSync(resolve(FIXTURES, nombre), "utf8")) as T;

type Caso = { nombre: string; codigo: string; alto: number; juego: string; mirilla: Mirilla };
const golden = leer<{
  codigos: Caso[];
  no_son: { nombre: string; codigo: string }[];
  convars: { nombre: string; alto: number; convars: Record<string, string>; mirilla: Mirilla }[];
}>("codigos_juegos.json");

describe("codes of other games", () => {
  it.each(golden.codigos.map((c) => [c.nombre, c] as const))("reads %s", (_, c) => {
    expect(leerCodigoDeJuego(c.codigo, c.alto)).toEqual({ juego: c.juego, mirilla: c.mirilla });
  });

  it.each(golden.no_son.map((c) => [c.nombre, c.codigo] as const))("refuses %s", (_, codigo) => {
    expect(leerCodigoDeJuego(codigo, 1080)).toBeNull();
  });

  it.each(golden.convars.map((c) => [c.nombre, c] as const))("converts the convars %s", (_, c) => {
    expect(mirillaDeCs2(c.convars, c.alto)).toEqual(c.mirilla);
  });

  const formas: Partial<Mirilla>[] = [
    {},
    { forma: "t", color: "#ff8800", opacidad: 55, grosor: 3, largo: 9, separacion: 0, contorno: 0 },
    { forma: "punto", punto_tam: 5, color: "#0000ff", color_contorno: "#ffffff" },
    { punto: true, punto_tam: 3, separacion: 17, largo: 40 },
    { forma: "circulo", dx: 2.5, dy: -1, radio: 30 },
  ];

  it.each(formas.map((f) => [JSON.stringify(f), f] as const))("takes %s to CS2 and back on the same screen", (_, cambios) => {
    const m = { ...MIRILLA_POR_DEFECTO, ...cambios };
    const { codigo, avisos } = codigoCs2(m, 1440);
    expect(codigo).toMatch(/^CS[A-Za-z0-9]{44}$/);
    const vuelta = leerCodigoDeJuego(codigo, 1440);
    expect(vuelta?.juego).toBe("CS2");
    const r = vuelta!.mirilla;
    const tam = m.forma === "punto" ? "punto_tam" : "grosor";
    expect(r).toMatchObject({
      forma: m.forma === "circulo" ? "cruz" : m.forma,
      color: m.color,
      color_contorno: m.color_contorno,
      punto: m.punto,
      [tam]: m[tam],
      largo: m.largo,
      separacion: m.separacion,
      contorno: m.contorno > 0 ? 1 : 0,
      dx: 0,
      dy: 0,
      radio: MIRILLA_POR_DEFECTO.radio,
    });
    expect(Math.abs(r.opacidad - m.opacidad)).toBeLessThanOrEqual(1);
    expect(avisos).toEqual([...(m.forma === "circulo" ? ["circulo"] : []), ...(m.dx || m.dy ? ["posicion"] : [])]);
  });

  it("takes a crosshair to VALORANT and back, warning of what it cannot show", () => {
    const m = { ...MIRILLA_POR_DEFECTO, color: "#12abef", opacidad: 80, grosor: 3, largo: 7, separacion: 1, contorno: 2, punto: true, punto_tam: 3 };
    const { codigo, avisos } = codigoValorant(m);
    expect(codigo).toBe("0;P;c;8;u;12ABEFFF;h;1;t;2;o;1;d;1;z;3;a;0.8;0t;3;0l;7;0o;1;0a;0.8;0m;0;0f;0;1b;0");
    expect(avisos).toEqual([]);
    expect(leerCodigoDeJuego(codigo, 1080)).toEqual({ juego: "VALORANT", mirilla: m });
    expect(codigoValorant({ ...m, forma: "punto", contorno: 0, opacidad: 100 }).codigo).toBe("0;P;c;8;u;12ABEFFF;h;0;d;1;z;3;a;1;0b;0;1b;0");
    // The T survives in CS2's code, not in VALORANT's.
    const t = { ...m, forma: "t", dy: 0.5 };
    expect(codigoValorant(t).avisos).toEqual(["t", "posicion"]);
    expect(codigoCs2(t, 1080).avisos).toEqual(["posicion"]);
  });

  it("keeps what a code brings within the editor's limits", () => {
    const r = leerCodigoDeJuego("0;P;0t;50;0l;400;0o;-5;0a;3", 1080)!.mirilla;
    expect(r).toMatchObject({ grosor: 20, largo: 100, separacion: 0, opacidad: 100 });
  });
});

describe("the crosshair's picture", () => {
  const mascaras = leer<{ nombre: string; mirilla: Mirilla; factor?: number; mascara: string[] }[]>("mascaras.json");

  it.each(mascaras.map((c) => [c.nombre, c] as const))("draws %s as the golden mask", (_, c) => {
    const k = mascaraMirilla(c.mirilla, c.factor ?? 1);
    const filas = Array.from({ length: k.n }, (_, y) => Array.from(k.valores.slice(y * k.n, (y + 1) * k.n), (v) => ".#o"[v]).join(""));
    expect(filas).toEqual(c.mascara);
  });

  it("colours the shape and its outline at the crosshair's opacity", () => {
    const m = { ...MIRILLA_POR_DEFECTO, opacidad: 60, color: "#102030", color_contorno: "nada" };
    const k = mascaraMirilla(m);
    const { lado, rgba } = pixelesMirilla(m);
    expect(lado).toBe(k.n);
    const esperado = [[0, 0, 0, 0], [16, 32, 48, 153], [255, 255, 255, 153]];
    for (let i = 0; i < k.valores.length; i++) expect(Array.from(rgba.slice(i * 4, i * 4 + 4))).toEqual(esperado[k.valores[i]]);
  });
});
