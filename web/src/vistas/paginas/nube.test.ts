import { describe, expect, it } from "vitest";
import { porcentajeCuota, recargaConEvento } from "./nube";

describe("porcentajeCuota", () => {
  it.each([
    [0, 1000, 0],
    [1, 1000, 0],
    [5, 1000, 1],
    [994, 1000, 99],
    [995, 1000, 100],
    [1000, 1000, 100],
    [2500, 1000, 100],
  ])("%d of %d is %d %%", (usado, total, esperado) => {
    expect(porcentajeCuota(usado, total)).toBe(esperado);
  });
  it("has no share without a total", () => {
    expect(porcentajeCuota(10, 0)).toBeNull();
  });
});

describe("recargaConEvento", () => {
  it.each([
    [{ conectada: true }, true],
    [{ conectada: false }, true],
    [{ caducada: true, error: "x" }, true],
    [{ subida: true, id: "steam:1" }, true],
    [{ subida: "steam:1", nombre: "Uno" }, true],
    [{ error: "x", id: "steam:1", nombre: "Uno" }, false],
    [{ subida: false }, false],
    [{ subiendo: "steam:1" }, false],
    [null, false],
  ])("%j reloads: %s", (carga, esperado) => {
    expect(recargaConEvento(carga)).toBe(esperado);
  });
});
