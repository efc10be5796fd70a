import { describe, expect, it } from "vitest";
import { leerFicha } from "./FichaJuego";
import { leerHalladas } from "./usarBiblioteca";

describe("the game card answer", () => {
  it("keeps what is well formed and drops the rest", () => {
    expect(
      leerFicha({
        logros: { conseguidos: 3, total: 4, ultimo: "Final", ultimo_fecha: 1 },
        tienda: { descripcion: "D", desarrolladores: ["A", 3], editores: "x", generos: ["Rol"], fecha: "2020", metacritic: 85, guardado: 1 },
      }),
    ).toEqual({
      logros: { conseguidos: 3, total: 4, ultimo: "Final" },
      tienda: { descripcion: "D", desarrolladores: ["A"], editores: [], generos: ["Rol"], fecha: "2020", metacritic: 85 },
    });
    expect(leerFicha({ logros: null, tienda: null })).toEqual({ logros: null, tienda: null });
    expect(leerFicha({ logros: { conseguidos: "3" }, tienda: { metacritic: null } }).logros).toBeNull();
    expect(leerFicha("nada")).toEqual({ logros: null, tienda: null });
  });

  it("takes only https covers from the completion's answer", () => {
    expect(
      leerHalladas({ a: { portada: "https://x/p.jpg", fondo: "https://x/f.jpg" }, b: { portada: "javascript:x" }, c: 5 }),
    ).toEqual({ a: "https://x/p.jpg" });
  });
});
