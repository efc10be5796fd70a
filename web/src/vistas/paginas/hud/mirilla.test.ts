import { describe, expect, it } from "vitest";
import type { Mirilla } from "../../../formas.gen";
import { mirillaDistinta } from "./mirilla";

const base: Mirilla = {
  forma: "cruz",
  color: "#2ee6a0",
  opacidad: 100,
  grosor: 2,
  largo: 6,
  separacion: 3,
  radio: 8,
  punto: false,
  punto_tam: 2,
  contorno: 1,
  color_contorno: "#000000",
  dx: 0,
  dy: 0,
};

describe("mirillaDistinta", () => {
  it("ignores the order of the keys", () => {
    const alReves = Object.fromEntries(Object.entries(base).reverse()) as Mirilla;
    expect(mirillaDistinta(base, alReves)).toBe(false);
  });
  it("sees any field changed", () => {
    for (const [clave, valor] of [
      ["forma", "t"],
      ["dx", 0.1],
      ["punto", true],
      ["color_contorno", "#000001"],
    ] as const)
      expect(mirillaDistinta(base, { ...base, [clave]: valor })).toBe(true);
  });
});
