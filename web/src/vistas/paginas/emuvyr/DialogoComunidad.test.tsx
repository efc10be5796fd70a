import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import { agruparOpiniones, DialogoComunidad } from "./DialogoComunidad";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const ID = "emuvyr:nes:000000000001";
const HOSTIL = "<img src=x onerror=alert(1)>";
const vista = (opiniones: unknown[]) => ({
  reconocido: true,
  opiniones,
  en_tu_pc: { nivel: "bien", n: 2 },
  emuladores: [{ id: "mesen", nombre: "Mesen", nucleo: null, version: "0.9" }],
  con_hardware: false,
});
const OPINIONES = [
  { id: 1, emulador: "mesen", va: 4, ajustes: HOSTIL, idioma: "de", votos: 2, votado: false, mio: false, apodo: "<b>Ana</b>" },
  { id: 2, emulador: "retroarch", nucleo: "nestopia", va: 2, ajustes: "", idioma: "es", votos: 0, votado: false, mio: true, apodo: "Yo" },
  { id: 3, emulador: "mesen", va: 3, ajustes: "Vulkan", idioma: "es", votos: 1, votado: true, mio: false, apodo: null },
];

async function abrir(respuestas: Parameters<typeof instalarPuenteFalso>[0], nombres?: ReadonlyMap<string, string>) {
  puente = instalarPuenteFalso(respuestas);
  const p = await pintar(<DialogoComunidad id={ID} nombre="Aventura" nombres={nombres} alCerrar={() => undefined} />);
  cerrar = p.cerrar;
  await esperar(() => expect(document.querySelector("[data-en-tu-pc], .emu-error, .texto-tenue")).not.toBeNull());
  await asentar();
  return (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd);
}

const boton = (sel: string, t: string) => [...document.querySelectorAll(`${sel} button`)].find((b) => b.textContent?.includes(t)) ?? null;

describe("grouping the reports", () => {
  it("keeps each emulator's reports together in arrival order and skips malformed ones", () => {
    const grupos = agruparOpiniones([...OPINIONES, { id: "x", emulador: "mesen", va: 4 }, null, 7]);
    expect(grupos.map(([e, l]) => [e, l.map((o) => o.id)])).toEqual([
      ["mesen", [1, 3]],
      ["retroarch", [2]],
    ]);
    expect(agruparOpiniones({ no: "lista" })).toEqual([]);
  });
});

describe("the community dialog", () => {
  it("shows other players' texts as text, the estimate, and groups by emulator", async () => {
    await abrir({ emuvyr_comunidad_juego: () => vista(OPINIONES) });
    const dialogo = document.querySelector(".emu-comunidad")!;
    expect(dialogo.querySelector("img")).toBeNull();
    expect(dialogo.querySelector("b")).toBeNull();
    expect(dialogo.textContent).toContain(HOSTIL);
    expect(dialogo.textContent).toContain("<b>Ana</b>");
    expect(document.querySelector("[data-en-tu-pc]")?.getAttribute("data-en-tu-pc")).toBe("bien");
    expect([...document.querySelectorAll("section[data-emulador]")].map((s) => s.getAttribute("data-emulador"))).toEqual(["mesen", "retroarch"]);
    // Only one's own report can be deleted; a report in another language can be translated.
    expect(boton('[data-opinion="2"]', "Borrar")).not.toBeNull();
    expect(boton('[data-opinion="1"]', "Borrar")).toBeNull();
    expect(boton('[data-opinion="1"]', "Traducir")).not.toBeNull();
    expect(boton('[data-opinion="3"]', "Traducir")).toBeNull();
  });

  it("votes, translates, deletes and sends an opinion", async () => {
    let opiniones = OPINIONES;
    const llamadas = await abrir({
      emuvyr_comunidad_juego: () => vista(opiniones),
      emuvyr_comunidad_votar: () => 3,
      emuvyr_comunidad_traducir: () => ({ texto: "Funciona", servicio: "deepl" }),
      emuvyr_comunidad_borrar: () => {
        opiniones = opiniones.filter((o) => o.id !== 2);
        return null;
      },
      emuvyr_comunidad_opinar: () => ({ id: 9 }),
    });
    await pulsar(boton('[data-opinion="1"]', "▲"));
    await esperar(() => expect(boton('[data-opinion="1"]', "▲")?.textContent).toBe("▲ 3"));
    expect(llamadas("emuvyr_comunidad_votar")[0].args).toEqual({ informe: 1, si: true });

    await pulsar(boton('[data-opinion="1"]', "Traducir"));
    await esperar(() => expect(document.querySelector('[data-opinion="1"]')?.textContent).toContain("deepl"));
    expect(document.querySelector('[data-opinion="1"]')?.textContent).toContain("Funciona");

    await pulsar(boton('[data-opinion="2"]', "Borrar"));
    await esperar(() => expect(document.querySelector('[data-opinion="2"]')).toBeNull());
    expect(llamadas("emuvyr_comunidad_borrar")[0].args).toEqual({ informe: 2 });

    await pulsar(boton(".emu-opinion-propia", "Enviar"));
    await esperar(() => expect(llamadas("emuvyr_comunidad_opinar")).toHaveLength(1));
    expect(llamadas("emuvyr_comunidad_opinar")[0].args).toMatchObject({ id: ID, emulador: "mesen", va: 3, ajustes: "" });
  });

  it("shows the board's refusal of an opinion", async () => {
    await abrir({
      emuvyr_comunidad_juego: () => vista([]),
      emuvyr_comunidad_opinar: () => {
        throw "Primero pon tu apodo";
      },
    });
    expect(document.querySelector(".emu-comunidad")?.textContent).toContain("Aún no hay opiniones de este juego.");
    await pulsar(boton(".emu-opinion-propia", "Enviar"));
    await esperar(() => expect(document.querySelector(".emu-opinion-propia .emu-error")?.textContent).toBe("Primero pon tu apodo"));
  });

  it("names an emulator not installed here as the page knows it, else by its id", async () => {
    await abrir({ emuvyr_comunidad_juego: () => vista([...OPINIONES, { id: 4, emulador: "bizhawk", va: 1 }]) }, new Map([["retroarch", "RetroArch"], ["mesen", "Otro"]]));
    const titulos = [...document.querySelectorAll("section[data-emulador] h4")].map((h) => h.textContent);
    // The emulators installed for this console keep their own names.
    expect(titulos).toEqual(["Mesen", "RetroArch", "bizhawk"]);
  });
});
