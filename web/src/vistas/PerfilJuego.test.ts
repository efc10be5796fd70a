import { describe, expect, it } from "vitest";
import type { VistaPerfilJuego } from "../formas.gen";
import { duracionesReplay, perfilDe, presetsOfrecidos, textoDuracion } from "./PerfilJuego";

function vista(cambios: Partial<VistaPerfilJuego> = {}): VistaPerfilJuego {
  return {
    activo: true,
    perfil: { hud: null, mirilla: null, potato: "", graficos: "" },
    replay: null,
    replay_general: 30,
    replay_max: 7200,
    huds: [],
    mirillas: [],
    graficos: [],
    graficos_activo: true,
    ...cambios,
  };
}

describe("per-game card choices", () => {
  it.each([
    ["the usual lengths", vista(), [30, 60, 120, 300, 600, 1800, 3600, 7200]],
    ["none above the longest allowed", vista({ replay_max: 600 }), [30, 60, 120, 300, 600]],
    ["the stored length in its place", vista({ replay: 45 }), [30, 45, 60, 120, 300, 600, 1800, 3600, 7200]],
    ["a stored length that is offered anyway, once", vista({ replay: 60 }), [30, 60, 120, 300, 600, 1800, 3600, 7200]],
    ["a stored length above the rest goes last", vista({ replay_max: 60, replay: 90 }), [30, 60, 90]],
  ])("replay: %s", (_que, v, esperado) => {
    expect(duracionesReplay(v)).toEqual(esperado);
  });

  it.each([
    ["the game's presets in stored order", vista({ graficos: ["Bajo", "Alto"] }), "", ["Bajo", "Alto"]],
    ["none while presets are off", vista({ graficos: ["Bajo"], graficos_activo: false }), "", []],
    ["the stored name while presets are off", vista({ graficos: ["Bajo"], graficos_activo: false }), "Alto", ["Alto"]],
    ["a deleted preset still shown when stored", vista({ graficos: ["Bajo"] }), "Ultra", ["Bajo", "Ultra"]],
    ["an empty name is the 'as it is' choice, not a preset", vista({ graficos: ["", "Bajo"] }), "", ["Bajo"]],
  ])("graphics: %s", (_que, v, guardado, esperado) => {
    expect(presetsOfrecidos(v, guardado)).toEqual(esperado);
  });

  it("reads potato and graficos that are not text as empty", () => {
    expect(perfilDe(vista({ perfil: { hud: "", mirilla: null, potato: 3, graficos: null } }))).toEqual({
      hud: "",
      mirilla: null,
      potato: "",
      graficos: "",
    });
  });

  it.each([
    [30, "30 s"],
    [90, "90 s"],
    [120, "2 min"],
    [5400, "90 min"],
    [7200, "2 h"],
  ])("%i seconds read %s", (s, texto) => {
    expect(textoDuracion(s)).toBe(texto);
  });
});
