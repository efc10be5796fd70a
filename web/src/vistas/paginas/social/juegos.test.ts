import { describe, expect, it } from "vitest";
import {
  ajustesDe,
  chipsDeJuegos,
  conCategoria,
  conResultado,
  conIdiomasDeJuego,
  conOculto,
  directoDe,
  directosMostrados,
  espectadores,
  juegoListado,
  etiquetaIdiomas,
  hayMasDirectos,
  idiomasOfrecidos,
  masDirectos,
  seguidosEnTwitch,
  resultadoYaMostrado,
  sinCategoria,
  textoDeBusqueda,
} from "./juegos";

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

  it.each([
    // total streams, shown now, "Ver más" offered, shown after it
    [5, 5, false, 10],
    [6, 5, true, 10],
    [12, 10, true, 15],
    [40, 15, true, 20],
    [40, 20, false, 20],
  ])("a row of %i streams showing %i offers more: %s", (total, mostrados, mas, despues) => {
    expect(hayMasDirectos(total, mostrados)).toBe(mas);
    expect(masDirectos(mostrados)).toBe(despues);
  });

  it("tells a stream's channel already followed on Twitch whatever its letter case, and only on Twitch", () => {
    const s = seguidosEnTwitch([
      { plataforma: "twitch", id: "MaleniaFan" },
      { plataforma: "kick", id: "bloques" },
    ]);
    expect(s.has("maleniafan")).toBe(true);
    expect(s.has("bloques")).toBe(false);
  });

  it("offers each language the streams carry once, by name, and labels a choice by names or by count", () => {
    const nombres: Record<string, string> = { es: "Spanish", en: "English", pt: "Portuguese", ja: "Japanese" };
    const nombre = (c: string) => nombres[c] ?? c;
    const juego = (directos: unknown[]) => ({ juego: "x", tuyo: true, oculto: false, directos });
    expect(
      idiomasOfrecidos([juego([{ c: "a", i: "es" }, { c: "b", i: "en" }, { c: "c" }]), juego([{ c: "d", i: "es" }, { c: "e", i: "xx" }])], nombre),
    ).toEqual(["en", "es", "xx"]);
    // A chosen language with no stream live stays offered, so the choice can be undone.
    expect(idiomasOfrecidos([juego([{ c: "a", i: "es" }])], nombre, ajustesDe({ idiomas: ["pt"], por_juego: { x: ["ja"] } }))).toEqual([
      "ja",
      "pt",
      "es",
    ]);
    const textos = { todos: "All", cuantos: (n: number) => `${n} languages` };
    expect(etiquetaIdiomas([], nombre, textos)).toBe("All");
    expect(etiquetaIdiomas(["es"], nombre, textos)).toBe("Spanish");
    expect(etiquetaIdiomas(["es", "pt"], nombre, textos)).toBe("Spanish, Portuguese");
    expect(etiquetaIdiomas(["es", "pt", "ja"], nombre, textos)).toBe("3 languages");
  });

  it("keeps a game's streams of its own languages, else of the general ones, and lists games as the settings say", () => {
    const directos = [{ c: "a", i: "es" }, { c: "b", i: "en" }, { c: "c" }];
    const juego = (nombre: string, tuyo = true) => ({ juego: nombre, tuyo, oculto: false, directos });
    const a = ajustesDe({ idiomas: ["es"], por_juego: { Propio: [], Ingles: ["en"], Nada: ["fr"] } });
    const canales = (nombre: string, tuyo = true) => directosMostrados(juego(nombre, tuyo), a).map((d) => d.canal);
    expect(canales("General")).toEqual(["a"]);
    expect(canales("Propio")).toEqual(["a", "b", "c"]);
    expect(canales("Ingles")).toEqual(["b"]);
    expect(canales("Nada")).toEqual([]);
    expect(juegoListado(juego("Nada"), a)).toBe(true);
    const sinFr = ajustesDe({ idiomas: ["fr"] });
    expect(juegoListado(juego("Otro"), sinFr)).toBe(false);
    expect(juegoListado(juego("Categoria", false), sinFr)).toBe(true);
  });

  it.each([
    ["", null],
    ["   ", null],
    [" t ", null],
    ["é", null],
    ["  te ", "te"],
    ["Elden Ring", "Elden Ring"],
  ])("searches %j as %j", (texto, buscado) => {
    expect(textoDeBusqueda(texto)).toBe(buscado);
  });

  it("offers a chip per game of the user's and per followed category, once each, hidden or dimmed as the data say", () => {
    const juegos = [
      { juego: "Elden Ring", tuyo: true, oculto: false, directos: [{ c: "a" }] },
      { juego: "Tetris", tuyo: false, oculto: false, directos: [{ c: "b" }] },
      { juego: "DOOM", tuyo: true, oculto: true, directos: [] },
    ];
    const a = ajustesDe({ ocultos: ["doom"], categorias: [{ id: "1", nombre: "Tetris" }, { id: "2", nombre: "elden ring" }, { id: "3", nombre: "Go" }] });
    expect(chipsDeJuegos(juegos, a)).toEqual([
      { nombre: "Elden Ring", oculto: false, sinDirectos: false, categoria: true },
      { nombre: "DOOM", oculto: true, sinDirectos: true, categoria: false },
      { nombre: "Tetris", oculto: false, sinDirectos: false, categoria: true },
      { nombre: "Go", oculto: false, sinDirectos: true, categoria: true },
    ]);
  });

  it("takes a search result as already shown, to show again, or to follow", () => {
    const juegos = [
      { juego: "Elden Ring", tuyo: true, oculto: false, directos: [] },
      { juego: "DOOM", tuyo: true, oculto: true, directos: [] },
    ];
    const a = ajustesDe({ ocultos: ["DOOM"] });
    const chips = chipsDeJuegos(juegos, a);
    expect(resultadoYaMostrado(chips, { id: "1", nombre: "elden ring" })).toBe(true);
    expect(resultadoYaMostrado(chips, { id: "2", nombre: "DOOM" })).toBe(false);
    expect(conResultado(a, chips, { id: "2", nombre: "Doom" })).toEqual({ ...a, ocultos: [] });
    expect(conResultado(a, chips, { id: "3", nombre: "Tetris" })).toEqual({ ...a, categorias: [{ id: "3", nombre: "Tetris" }] });
  });
});
