import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import type { AjusteEditable, VistaAjustesGraficos, VistaPerfiles } from "../../formas.gen";
import { agrupar, cambiosPendientes, controlNumero, GraficosJuego } from "./GraficosJuego";

// The catalogues the native side gives for its fixture files (tests/graficos): one contract for both.
const CARPETA = resolve(__dirname, "../../../../tests/fixtures/graficos_catalogos");
const CATALOGOS = readdirSync(CARPETA)
  .filter((f) => f.endsWith(".json"))
  .map((f) => ({ nombre: f, ajustes: JSON.parse(readFileSync(join(CARPETA, f), "utf8")) as AjusteEditable[] }));

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

function vista(ajustes: AjusteEditable[], copia = false): VistaAjustesGraficos {
  return {
    graficos: { motor: "Unreal Engine", origen: "C:/Juego/GameUserSettings.ini" },
    ajustes,
    copia,
    copia_fecha: copia ? 1_700_000_000 : null,
  } as VistaAjustesGraficos;
}

async function abrir(respuestas: Parameters<typeof instalarPuenteFalso>[0]) {
  puente = instalarPuenteFalso(respuestas);
  const p = await pintar(<GraficosJuego id="steam:1" nombre="Cumbre" alCerrar={() => {}} />);
  cerrar = p.cerrar;
  return p.contenedor.ownerDocument;
}

/** Waits until the element is there. */
function hallar<T>(buscar: () => T | null | undefined): Promise<T> {
  return esperar(() => {
    const e = buscar();
    if (e === null || e === undefined) throw new Error("not there yet");
    return e;
  });
}

/** Chooses an option the way React notices. */
async function elegir(s: HTMLSelectElement, valor: string): Promise<void> {
  const fijar = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!;
  await act(async () => {
    fijar.call(s, valor);
    s.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

const fila = (d: Document, clave: string) =>
  [...d.querySelectorAll<HTMLElement>("[data-clave]")].find((e) => e.getAttribute("data-clave") === clave) ?? null;

describe("the graphics page against each engine's catalogue", () => {
  it.each(CATALOGOS)("$nombre: each kind draws its control, with the current value chosen", async ({ ajustes }) => {
    const d = await abrir({ graficos_ajustes: () => vista(ajustes) });
    await hallar(() => d.querySelector(".graficos-grupo"));
    for (const a of ajustes) {
      const f = fila(d, a.clave);
      expect(f, a.clave).not.toBeNull();
      if (a.tipo === "lista") {
        const s = f!.querySelector("select")!;
        expect(s.value).toBe(a.valor);
        expect([...s.options].map((o) => o.textContent)).toEqual(a.opciones.map(([, e]) => e));
      } else if (a.tipo === "si_no") {
        expect(f!.querySelector('[role="switch"]')!.getAttribute("aria-checked")).toBe(String(a.valor === "1"));
      } else {
        const i = f!.querySelector("input")!;
        expect(i.type).toBe(controlNumero(a) === "deslizador" ? "range" : "number");
        expect(Number(i.value)).toBe(Number(a.valor));
      }
    }
    // Each group once, in the order its first setting comes.
    expect([...d.querySelectorAll(".graficos-grupo h3")].map((h) => h.textContent)).toEqual([...new Set(ajustes.map((a) => a.grupo))]);
  });

  it("shows a current value the list does not know as its own choice", async () => {
    const ajustes = CATALOGOS.flatMap((c) => c.ajustes).filter((a) => a.opciones.some(([, e]) => e.startsWith("Actual (")));
    expect(ajustes.length).toBeGreaterThan(0);
    const d = await abrir({ graficos_ajustes: () => vista([ajustes[0]]) });
    const s = await hallar(() => fila(d, ajustes[0].clave)?.querySelector("select"));
    expect(s.selectedOptions[0].textContent).toMatch(/^Actual \(/);
  });
});

describe("saving", () => {
  const ajustes: AjusteEditable[] = [
    { clave: "@resolucion", nombre: "Resolución", grupo: "Pantalla", tipo: "lista", valor: "1920x1080",
      opciones: [["1920x1080", "1920x1080"], ["2560x1440", "2560x1440"]], min: null, max: null, paso: null,
      principal: true, pantalla: true, interno: false },
    { clave: "bUseVSync", nombre: "VSync", grupo: "Pantalla", tipo: "si_no", valor: "0", opciones: [], min: null, max: null,
      paso: null, principal: true, pantalla: true, interno: false },
    { clave: "sg.ResolutionQuality", nombre: "Escala", grupo: "Pantalla", tipo: "numero", valor: "100", opciones: [], min: 25,
      max: 100, paso: 1, principal: false, pantalla: true, interno: false },
  ];

  it("sends only the changed keys, as texts, and shows what was not changed", async () => {
    const d = await abrir({
      graficos_ajustes: () => vista(ajustes),
      graficos_guardar: () => ({ ...vista(ajustes, true), no_cambiados: ["Inventada"] }),
    });
    const s = await hallar(() => fila(d, "@resolucion")?.querySelector("select"));
    const guardar = d.querySelector<HTMLButtonElement>('[data-accion="guardar"]')!;
    expect(guardar.disabled).toBe(true);
    expect(d.querySelector('[data-accion="originales"]')).toBeNull();
    await elegir(s, "2560x1440");
    await pulsar(fila(d, "bUseVSync")!.querySelector('[role="switch"]'));
    // Back to the file's value: not a change.
    await pulsar(fila(d, "bUseVSync")!.querySelector('[role="switch"]'));
    await pulsar(guardar);
    await hallar(() => d.querySelector(".graficos-aviso"));
    expect(puente!.llamadas.filter((l) => l.cmd === "graficos_guardar").map((l) => l.args)).toEqual([
      { id: "steam:1", cambios: { "@resolucion": "2560x1440" }, restaurar: false },
    ]);
    expect(d.querySelector(".graficos-aviso")!.textContent).toBe("No se han cambiado: Inventada");
    // Now a copy exists: the way back shows, with its date.
    expect(d.querySelector('[data-accion="originales"]')).not.toBeNull();
    expect(d.querySelector(".graficos-copia")).not.toBeNull();
  });

  it("shows a refusal as the native side words it and keeps the edit", async () => {
    const d = await abrir({
      graficos_ajustes: () => vista(ajustes, true),
      graficos_guardar: () => {
        throw "Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)";
      },
    });
    const s = await hallar(() => fila(d, "@resolucion")?.querySelector("select"));
    await elegir(s, "2560x1440");
    await pulsar(d.querySelector('[data-accion="guardar"]'));
    const e = await hallar(() => d.querySelector(".graficos-error"));
    expect(e.textContent).toBe("Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)");
    expect(s.value).toBe("2560x1440");
  });

  it("goes back to the originals with restaurar and hides the way back afterwards", async () => {
    const d = await abrir({ graficos_ajustes: () => vista(ajustes, true), graficos_guardar: () => vista(ajustes, false) });
    await pulsar(await hallar(() => d.querySelector('[data-accion="originales"]')));
    await hallar(() => d.querySelector(".graficos-aviso"));
    expect(puente!.llamadas.filter((l) => l.cmd === "graficos_guardar").map((l) => l.args)).toEqual([
      { id: "steam:1", cambios: {}, restaurar: true },
    ]);
    expect(d.querySelector('[data-accion="originales"]')).toBeNull();
  });

  it("says so when the game's settings are not found", async () => {
    const d = await abrir({ graficos_ajustes: () => null });
    const p = await hallar(() => d.querySelector(".graficos-juego .texto-tenue"));
    expect(p.textContent).toBe("No se encuentran los ajustes gráficos de este juego");
    expect(d.querySelector('[data-accion="guardar"]')).toBeNull();
  });
});

describe("the page's rules", () => {
  const a = (clave: string, grupo: string, principal: boolean): AjusteEditable => ({
    clave, nombre: clave, grupo, tipo: "si_no", valor: "0", opciones: [], min: null, max: null, paso: null, principal,
    pantalla: grupo === "Pantalla", interno: false,
  });

  it("groups in order of first appearance with the main settings first", () => {
    const g = agrupar([a("x", "Calidad", false), a("y", "Pantalla", false), a("z", "Calidad", true), a("w", "Pantalla", true)]);
    expect(g.map((x) => [x.nombre, x.pantalla, x.ajustes.map((y) => y.clave)])).toEqual([
      ["Calidad", false, ["z", "x"]],
      ["Pantalla", true, ["w", "y"]],
    ]);
  });

  it("keeps only edits that differ from the file and keys the catalogue has", () => {
    expect(cambiosPendientes([a("x", "G", false), a("y", "G", false)], { x: "1", y: "0", otra: "5" })).toEqual({ x: "1" });
  });

  it.each([
    { min: 0, max: 1, control: "deslizador" },
    { min: 0, max: null, control: "campo" },
    { min: null, max: null, control: "campo" },
  ])("a number between $min and $max is a $control", ({ min, max, control }) => {
    expect(controlNumero({ ...a("n", "G", false), tipo: "numero", min, max })).toBe(control);
  });
});

describe("the presets block", () => {
  const ajustes: AjusteEditable[] = [
    { clave: "bUseVSync", nombre: "VSync", grupo: "Pantalla", tipo: "si_no", valor: "0", opciones: [], min: null, max: null,
      paso: null, principal: true, pantalla: true, interno: false },
  ];
  const perfiles = (puesto: string | null, deshacer: boolean, activo = true): VistaPerfiles => ({
    activo,
    perfiles: [
      { nombre: "Competitivo", fecha: 1, valores: { bUseVSync: "0" } },
      { nombre: "Bonito", fecha: 2, valores: { bUseVSync: "1" } },
    ],
    puesto,
    deshacer,
  });

  it("marks the preset in place and offers undo only when there is something to undo", async () => {
    const d = await abrir({ graficos_ajustes: () => vista(ajustes), graficos_perfiles: () => perfiles("Competitivo", false) });
    await hallar(() => d.querySelector("[data-perfil]"));
    expect([...d.querySelectorAll(".perfil-puesto")].map((e) => e.getAttribute("data-perfil"))).toEqual(["Competitivo"]);
    expect(d.querySelector('[data-accion="deshacer"]')).toBeNull();
  });

  it("puts a preset in, then asks the game's settings again; undo sends no name", async () => {
    let ajustesPedidos = 0;
    // The block is asked again after each new reading of the settings: it answers what was last put.
    let bloque = perfiles(null, false);
    const d = await abrir({
      graficos_ajustes: () => (ajustesPedidos++, vista(ajustes)),
      graficos_perfiles: () => bloque,
      graficos_perfil_poner: (a) => (bloque = perfiles(a.nombre === undefined ? null : "Bonito", a.nombre !== undefined)),
    });
    const bonito = await hallar(() => d.querySelector('[data-perfil="Bonito"]'));
    await pulsar(bonito.querySelector('[data-accion="poner"]'));
    const deshacer = await hallar(() => d.querySelector('[data-accion="deshacer"]'));
    await esperar(() => expect(ajustesPedidos).toBe(2));
    expect(d.querySelector(".perfil-puesto")!.getAttribute("data-perfil")).toBe("Bonito");
    await pulsar(deshacer);
    await esperar(() => expect(d.querySelector('[data-accion="deshacer"]')).toBeNull());
    expect(puente!.llamadas.filter((l) => l.cmd === "graficos_perfil_poner").map((l) => l.args)).toEqual([
      { id: "steam:1", nombre: "Bonito" },
      { id: "steam:1" },
    ]);
  });

  // A preset put in and undone at once: the reading asked after the first answer comes back last,
  // and must not bring back what the undo replaced, in the settings or in the mark.
  it.each(["graficos_ajustes", "graficos_perfiles"])("keeps the latest answer when an older %s comes back last", async (lenta) => {
    let vsync = "0";
    let bloque = perfiles(null, false);
    const retenidas: Array<() => void> = [];
    const veces: Record<string, number> = {};
    // The second call of the slow command reads the state of its moment and answers when let go.
    const responder = <T,>(cmd: string, leer: () => T) => () => {
      veces[cmd] = (veces[cmd] ?? 0) + 1;
      const ahora = leer();
      if (cmd !== lenta || veces[cmd] !== 2) return ahora;
      return new Promise<T>((listo) => retenidas.push(() => listo(ahora)));
    };
    const d = await abrir({
      graficos_ajustes: responder("graficos_ajustes", () => vista([{ ...ajustes[0], valor: vsync }])),
      graficos_perfiles: responder("graficos_perfiles", () => bloque),
      graficos_perfil_poner: (a) => {
        vsync = a.nombre === undefined ? "0" : "1";
        return (bloque = a.nombre === undefined ? perfiles("Competitivo", false) : perfiles("Bonito", true));
      },
    });
    const bonito = await hallar(() => d.querySelector('[data-perfil="Bonito"]'));
    await pulsar(bonito.querySelector('[data-accion="poner"]'));
    await esperar(() => expect(retenidas.length).toBe(1));
    await pulsar(await hallar(() => d.querySelector<HTMLButtonElement>('[data-accion="deshacer"]:not(:disabled)')));
    await esperar(() => expect(veces[lenta]).toBe(3));
    await esperar(() => expect(d.querySelector(".perfil-puesto")?.getAttribute("data-perfil")).toBe("Competitivo"));
    await act(async () => retenidas[0]!());
    // Anything the late answer would cause has had its turn.
    await act(async () => new Promise((listo) => setTimeout(listo, 20)));
    expect(d.querySelector(".perfil-puesto")!.getAttribute("data-perfil")).toBe("Competitivo");
    expect(d.querySelector('[data-accion="deshacer"]')).toBeNull();
    expect(d.querySelector('[data-clave="bUseVSync"] [role="switch"]')!.getAttribute("aria-checked")).toBe("false");
  });

  it("saves by name, shows a refusal as given, and hides the presets while switched off", async () => {
    const d = await abrir({
      graficos_ajustes: () => vista(ajustes),
      graficos_perfiles: () => perfiles(null, false),
      graficos_perfil_guardar: () => {
        throw "Como mucho 12 perfiles por juego: borra alguno antes";
      },
      graficos_perfiles_activar: (a) => a.activo,
    });
    const campo = await hallar(() => d.querySelector<HTMLInputElement>(".perfiles-guardar input"));
    const guardar = d.querySelector<HTMLButtonElement>('[data-accion="guardar-perfil"]')!;
    expect(guardar.disabled).toBe(true);
    const fijar = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    await act(async () => {
      fijar.call(campo, "  Nuevo ");
      campo.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await pulsar(guardar);
    const e = await hallar(() => d.querySelector(".perfiles-error"));
    expect(e.textContent).toBe("Como mucho 12 perfiles por juego: borra alguno antes");
    expect(puente!.llamadas.find((l) => l.cmd === "graficos_perfil_guardar")!.args).toEqual({ id: "steam:1", nombre: "  Nuevo " });
    expect(campo.value).toBe("  Nuevo ");
    await pulsar(d.querySelector('.graficos-perfiles [role="switch"]'));
    await esperar(() => expect(d.querySelector("[data-perfil]")).toBeNull());
    expect(puente!.llamadas.find((l) => l.cmd === "graficos_perfiles_activar")!.args).toEqual({ activo: false });
  });
});
