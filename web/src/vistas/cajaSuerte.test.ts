import { describe, expect, it } from "vitest";
import { TIRADAS_AL_DIA, candidatos, grupoDeLogros, leerDia, leerMemoria, quedan, tirar, unirDias } from "./cajaSuerte";
import type { Juego } from "./contexto";

const juego = (id: string, instalado = true): Juego => ({ id, tienda: "steam", nombre: id, instalado });
const vacia = leerMemoria(null);

describe("the luck box", () => {
  it("a new day starts with every roll and remembers yesterday's last game", () => {
    const ayer = { dia: "2026-12-15", usadas: 3, retos: ["steam:1", "steam:2"], ayer: null };
    expect(leerDia(ayer, "2026-12-16")).toEqual({ dia: "2026-12-16", usadas: 0, retos: [], ayer: "steam:2" });
    expect(quedan(leerDia(ayer, "2026-12-15"))).toBe(0);
  });

  it.each([null, "basura", [], { dia: "2026-12-16", usadas: -4 }, { dia: "2026-12-16", usadas: 99, retos: [1, "steam:1"] }])(
    "reads whatever was stored without failing (%j)",
    (v) => {
      const d = leerDia(v, "2026-12-16");
      expect(d.usadas).toBeGreaterThanOrEqual(0);
      expect(d.usadas).toBeLessThanOrEqual(TIRADAS_AL_DIA);
      expect(d.retos.every((r) => typeof r === "string")).toBe(true);
    },
  );

  it("a roll counted in either copy stays counted", () => {
    const a = leerDia({ dia: "2026-12-16", usadas: 1 }, "2026-12-16");
    const b = leerDia({ dia: "2026-12-16", usadas: 2 }, "2026-12-16");
    expect(unirDias(a, b).usadas).toBe(2);
    expect(unirDias(b, a).usadas).toBe(2);
  });

  it("draws installed games of the group, the recent ones only when nothing else is left", () => {
    const juegos = [juego("steam:1"), juego("steam:2"), juego("steam:3", false)];
    expect(candidatos(juegos, vacia, "todos", null).map((j) => j.id)).toEqual(["steam:1", "steam:2"]);
    const { memoria } = tirar(leerDia(null, "2026-12-16"), vacia, juegos[0]);
    expect(candidatos(juegos, memoria, "todos", null).map((j) => j.id)).toEqual(["steam:2"]);
    const { memoria: ambas } = tirar(leerDia(null, "2026-12-16"), memoria, juegos[1]);
    expect(candidatos(juegos, ambas, "todos", null).map((j) => j.id)).toEqual(["steam:1", "steam:2"]);
    expect(candidatos(juegos, vacia, "casi", { "steam:1": 0.9, "steam:2": 0.2 }).map((j) => j.id)).toEqual(["steam:1"]);
    expect(candidatos(juegos, vacia, "casi", null)).toEqual([]);
  });

  it.each([
    [0, "sin_empezar"],
    [0.2, "poco"],
    [0.33, "poco"],
    [0.5, "medias"],
    [0.66, "medias"],
    [0.9, "casi"],
  ] as const)("puts a share of %d in the group %s", (p, g) => {
    expect(grupoDeLogros(p)).toBe(g);
  });
});
