import { describe, expect, it } from "vitest";
import { leerPartidasMedidas } from "./RendimientoJuego";

describe("a game's measured plays as the native side answers them", () => {
  it("keeps the plays with every figure, newest first, and drops the rest", () => {
    const buena = (fecha: number) => ({ fecha, segundos: 600, fps_media: 143.6, fps_1_bajo: 88.2, id: "steam:570" });
    expect(
      leerPartidasMedidas([
        buena(100),
        buena(300),
        { ...buena(200), fps_1_bajo: null },
        { ...buena(250), fps_media: -1 },
        { ...buena(260), segundos: "600" },
        null,
        7,
        buena(200),
      ]).map((p) => p.fecha),
    ).toEqual([300, 200, 100]);
    expect(leerPartidasMedidas({ fecha: 1 })).toEqual([]);
    expect(leerPartidasMedidas(null)).toEqual([]);
  });
});
