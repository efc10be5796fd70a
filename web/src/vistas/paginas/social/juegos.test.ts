import { describe, expect, it } from "vitest";
import { ajustesDe, conCategoria, conIdiomasDeJuego, conOculto, directoDe, espectadores, sinCategoria } from "./juegos";

describe("the live streams of the user's games", () => {
  it("reads only the members it shows, as text", () => {
    expect(directoDe({ c: "ana", v: 12, n: "<b>Ana</b>", t: "título", i: "es" })).toEqual({
      canal: "ana",
      nombre: "<b>Ana</b>",
      titulo: "título",
      espectadores: 12,
      idioma: "es",
    });
    expect(directoDe({ c: "ana", v: -4, n: 7 })).toEqual({ canal: "ana", nombre: "ana", titulo: "", espectadores: 0, idioma: "" });
    expect(directoDe({ v: 3 })).toBeNull();
    expect(directoDe("x")).toBeNull();
    expect(espectadores({ juego: "x", tuyo: true, oculto: false, directos: [{ c: "a", v: 2 }, { c: "b", v: 1.5 }, 7] })).toBe(2);
  });

  it("changes the settings without losing what it does not touch", () => {
    const a = ajustesDe({ ocultos: ["DOOM", 3], categorias: [{ id: "1", nombre: "Tetris" }, { id: 2 }], idiomas: ["es"], por_juego: { X: ["en", 1] }, raro: 1 });
    expect(a).toEqual({ ocultos: ["DOOM"], categorias: [{ id: "1", nombre: "Tetris" }], idiomas: ["es"], por_juego: { X: ["en"] } });
    expect(conOculto(a, "Doom", false).ocultos).toEqual([]);
    expect(conOculto(a, "Quake", true).ocultos).toEqual(["DOOM", "Quake"]);
    expect(conCategoria(a, { id: "1", nombre: "Otra" })).toBe(a);
    expect(sinCategoria(a, "tetris").categorias).toEqual([]);
    expect(conIdiomasDeJuego(a, "X", null).por_juego).toEqual({});
    expect(conIdiomasDeJuego(a, "Y", ["fr", "de"]).por_juego.Y).toEqual(["de", "fr"]);
    expect(a.por_juego).toEqual({ X: ["en"] });
  });
});
