import { describe, expect, it } from "vitest";
import type { Mirilla } from "../../../formas.gen";
import { mirillaDistinta } from "./mirilla";
import { MIRILLA_POR_DEFECTO } from "./mirilla_juegos";

const base: Mirilla = { ...MIRILLA_POR_DEFECTO };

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
