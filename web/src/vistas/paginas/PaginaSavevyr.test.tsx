import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import PaginaSavevyr from "./PaginaSavevyr";
import { paraRecordar, type ConPartidas, type JuegoPartidas } from "./savevyr";

const AHORA = 1_800_000_000;
const DIA = 86_400;

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

describe("games to remind", () => {
  const caso = (jugado: number | null, r: { tamano?: number; copias?: number; ultima?: number | null }, jugando = false): ConPartidas => ({
    juego: { id: "x", tienda: "steam", nombre: "X", instalado: true, ultima_vez: jugado, jugando },
    resumen: { tamano: r.tamano ?? 1000, copias: r.copias ?? 1, ultima: r.ultima ?? null },
  });
  const jugado = AHORA - 10 * DIA;
  const casos: { nombre: string; c: ConPartidas; esperado: boolean }[] = [
    { nombre: "newest copy two hours older than the last play", c: caso(jugado, { ultima: jugado - 7200 }), esperado: false },
    { nombre: "newest copy more than a day older", c: caso(jugado, { ultima: jugado - DIA - 1 }), esperado: true },
    { nombre: "exactly one day older is not more than a day", c: caso(jugado, { ultima: jugado - DIA }), esperado: false },
    { nombre: "no copy at all", c: caso(jugado, { copias: 0 }), esperado: true },
    { nombre: "running now", c: caso(jugado, { copias: 0 }, true), esperado: false },
    { nombre: "no saves", c: caso(jugado, { tamano: 0, copias: 0 }), esperado: false },
    { nombre: "played 31 days ago", c: caso(AHORA - 31 * DIA, { copias: 0 }), esperado: false },
    { nombre: "never played", c: caso(null, { copias: 0 }), esperado: false },
  ];
  for (const { nombre, c, esperado } of casos) {
    it(nombre, () => expect(paraRecordar([c], AHORA).length === 1).toBe(esperado));
  }
});

const JUEGOS: JuegoPartidas[] = [
  { id: "steam:1", tienda: "steam", nombre: "Alfa", instalado: true, ultima_vez: 100 },
  { id: "steam:2", tienda: "steam", nombre: "Beta", instalado: true, ultima_vez: 300, jugando: true },
  { id: "gog:3", tienda: "gog", nombre: "Gamma", instalado: true, ultima_vez: 200 },
  { id: "epic:4", tienda: "epic", nombre: "Delta", instalado: true, ultima_vez: 50 },
  { id: "epic:5", tienda: "epic", nombre: "Sin partidas", instalado: true, ultima_vez: 400 },
];

const RESUMEN = {
  "steam:1": { tamano: 5_000_000, copias: 2, ultima: 90 },
  "steam:2": { tamano: 1_000_000, copias: 1, ultima: 10 },
  "gog:3": { tamano: 2_000_000, copias: 0, ultima: null },
  "epic:4": { tamano: 0, copias: 0, ultima: null },
  "otro:9": { tamano: 1, copias: 1, ultima: 1 },
};

const ESTADO = {
  carpeta: "/copias",
  al_cerrar: true,
  config: false,
  copias_por_juego: 5,
  copias_juego: { "steam:1": 0, "gog:3": 3 },
  sin_auto: ["gog:3"],
  bd_vornelle: null,
};

type Respuestas = Parameters<typeof instalarPuenteFalso>[0];

async function abrir(respuestas: Respuestas = {}) {
  const avisos: { texto: string; color: string }[] = [];
  const abiertos: string[] = [];
  puente = instalarPuenteFalso({
    savevyr_estado: () => structuredClone(ESTADO),
    savevyr_resumen: () => structuredClone(RESUMEN),
    ...respuestas,
  });
  const p = await pintar(
    <PaginaSavevyr juegos={JUEGOS} alAbrir={(id) => abiertos.push(id)} alAvisar={(texto, color) => avisos.push({ texto, color })} />,
  );
  cerrar = p.cerrar;
  await esperar(() => expect(document.querySelector(".pagina-savevyr")?.getAttribute("data-estado")).toBe("listo"));
  await asentar();
  return { avisos, abiertos, llamadas: (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args) };
}

const fila = (id: string) => document.querySelector(`.savevyr-fila[data-juego="${id}"]`)!;
const boton = (accion: string, dentro: ParentNode = document) => dentro.querySelector<HTMLButtonElement>(`[data-accion="${accion}"]`)!;
const texto = (sel: string) => document.querySelector(sel)?.textContent ?? "";

async function elegir(select: HTMLSelectElement, valor: string) {
  await act(async () => {
    select.value = valor;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

describe("the save page", () => {
  it("lists the library's games with saves, most recently played first, with their cards", async () => {
    await abrir();
    const ids = [...document.querySelectorAll(".savevyr-fila")].map((f) => f.getAttribute("data-juego"));
    // A summary entry of a game that left the library is not shown; a game without entry neither.
    expect(ids).toEqual(["steam:2", "gog:3", "steam:1", "epic:4"]);
    expect(texto('[data-tarjeta="juegos"]')).toContain("4");
    expect(texto('[data-tarjeta="juegos"]')).toContain("2 sin ninguna copia");
    expect(texto('[data-tarjeta="copias"]')).toContain("3");
    expect(texto('[data-tarjeta="copias"]')).toContain("Hasta 5 por juego");
    expect(fila("gog:3").textContent).toContain("Sin copia");
    expect(fila("steam:1").textContent).toContain("2 copias");
    // No database chip while "bd_vornelle" is null.
    expect(document.querySelector(".savevyr-bd")).toBeNull();
  });

  it("does not promise that old copies are replaced while pruning is paused", async () => {
    await abrir({ savevyr_estado: () => ({ ...structuredClone(ESTADO), poda_en_pausa: true }) });
    expect(texto('[data-tarjeta="copias"]')).not.toContain("se sustituyen");
    expect(texto('[data-tarjeta="copias"]')).toContain("ahora no se borra ninguna");
    expect(document.querySelector('[data-aviso="poda-en-pausa"]')).not.toBeNull();
  });

  it("disables the backup of a running game and of a game without saves", async () => {
    await abrir();
    expect(boton("respaldar", fila("steam:2")).disabled).toBe(true);
    expect(boton("respaldar", fila("epic:4")).disabled).toBe(true);
    expect(boton("respaldar", fila("steam:1")).disabled).toBe(false);
  });

  it("backs up everything but running games and games without saves, counting failures", async () => {
    const { avisos, llamadas } = await abrir({
      savevyr_respaldar: (a) => {
        if (a.id === "gog:3") throw "disco lleno";
        return {};
      },
    });
    await pulsar(boton("respaldar-todo"));
    await esperar(() => expect(avisos).toHaveLength(1));
    expect(llamadas("savevyr_respaldar")).toEqual([{ id: "gog:3" }, { id: "steam:1" }]);
    expect(avisos[0]).toEqual({ texto: "Copias hechas, 1 con errores", color: "#ffd23f" });
    expect(texto('[data-accion="respaldar-todo"]')).toBe("Respaldar todo");
  });

  it("a clean backup run says how many games it copied, and refreshes", async () => {
    const { avisos, llamadas } = await abrir({ savevyr_respaldar: () => ({}) });
    const antes = llamadas("savevyr_resumen").length;
    await pulsar(boton("respaldar-todo"));
    await esperar(() => expect(avisos).toEqual([{ texto: "Copia de 2 juegos hecha", color: "#2ee6a0" }]));
    await esperar(() => expect(llamadas("savevyr_resumen").length).toBe(antes + 1));
  });

  it("a single backup shows its error text unchanged, in red, and does not open the game", async () => {
    const { avisos, abiertos } = await abrir({ savevyr_respaldar: () => Promise.reject("No se pudo hacer la copia: lleno") });
    await pulsar(boton("respaldar", fila("steam:1")));
    await esperar(() => expect(avisos).toEqual([{ texto: "No se pudo hacer la copia: lleno", color: "#ff4d5e" }]));
    expect(abiertos).toEqual([]);
    await pulsar(fila("steam:1").querySelector(".savevyr-fila-nombre"));
    expect(abiertos).toEqual(["steam:1"]);
  });

  it("shows a stored 0 as 10, and 'Como en Opciones' sends null and drops the game's own count", async () => {
    const { llamadas } = await abrir();
    const selector = fila("steam:1").querySelector("select")!;
    expect(selector.value).toBe("10");
    expect(fila("steam:2").querySelector("select")!.value).toBe("");
    await elegir(selector, "");
    expect(selector.value).toBe("");
    await elegir(fila("gog:3").querySelector("select")!, "5");
    expect(llamadas("savevyr_extra")).toEqual([{ cambio: { id: "steam:1", copias: null } }, { cambio: { id: "gog:3", copias: 5 } }]);
  });

  it("the automatic switch sends the opposite value and names the game in the notice", async () => {
    const { avisos, llamadas } = await abrir();
    const interruptor = (id: string) => fila(id).querySelector<HTMLButtonElement>('[role="switch"]')!;
    expect(interruptor("gog:3").getAttribute("aria-checked")).toBe("false");
    await pulsar(interruptor("steam:1"));
    await pulsar(interruptor("gog:3"));
    await esperar(() => expect(avisos).toHaveLength(2));
    expect(llamadas("savevyr_extra")).toEqual([{ cambio: { id: "steam:1", auto: false } }, { cambio: { id: "gog:3", auto: true } }]);
    expect(avisos).toEqual([
      { texto: "Alfa: sin copias automáticas", color: "#ff9000" },
      { texto: "Gamma: copias automáticas activadas", color: "#2ee6a0" },
    ]);
  });

  it("a main switch sends both values, the other one as it is", async () => {
    const { llamadas } = await abrir();
    await pulsar(document.querySelector('[data-interruptor="config"] [role="switch"]'));
    expect(llamadas("savevyr_cambiar")).toEqual([{ alCerrar: true, config: true }]);
  });

  it("shows no games when the summary fails, and keeps going when the state fails", async () => {
    await abrir({
      savevyr_resumen: () => Promise.reject("sin resumen"),
      savevyr_estado: () => Promise.reject("sin estado"),
    });
    expect(document.body.textContent).toContain("No se han encontrado partidas todavía.");
    expect(document.querySelector('[data-tarjeta="interruptores"] [role="switch"]')).toBeNull();
    expect(boton("respaldar-todo").disabled).toBe(true);
  });

  it("refreshes on 'savevyr' from any window and takes the payload of 'savevyr_resumen'", async () => {
    const { llamadas } = await abrir();
    const antes = { estado: llamadas("savevyr_estado").length, resumen: llamadas("savevyr_resumen").length };
    await act(async () => window.__kestrunEvento!("savevyr", {}));
    await asentar();
    expect(llamadas("savevyr_estado").length).toBe(antes.estado + 1);
    expect(llamadas("savevyr_resumen").length).toBe(antes.resumen + 1);
    await act(async () => window.__kestrunEvento!("savevyr_resumen", { "epic:5": { tamano: 10, copias: 4, ultima: 5 } }));
    expect([...document.querySelectorAll(".savevyr-fila")].map((f) => f.getAttribute("data-juego"))).toEqual(["epic:5"]);
    expect(texto('[data-tarjeta="juegos"]')).toContain("Todos con copia");
  });
});

describe("the export dialog", () => {
  async function abrirDialogo(respuestas: Respuestas = {}) {
    const r = await abrir(respuestas);
    await pulsar(boton("copiar-a"));
    return r;
  }
  const modo = (m: string) => document.querySelector<HTMLInputElement>(`[data-modo="${m}"] input`)!;

  it("keeps confirm disabled for one game until one is picked, offering only games with copies", async () => {
    const { llamadas } = await abrirDialogo({ savevyr_exportar: () => ({ copias: 2, bytes: 0, carpeta: "/p" }) });
    expect(boton("exportar").disabled).toBe(false);
    await pulsar(modo("juego"));
    expect(boton("exportar").disabled).toBe(true);
    const lista = document.querySelector<HTMLSelectElement>('[data-campo="juego"]')!;
    expect([...lista.options].map((o) => o.textContent)).toEqual(["Elige un juego…", "Alfa", "Beta"]);
    await elegir(lista, "steam:2");
    expect(boton("exportar").disabled).toBe(false);
    await pulsar(boton("exportar"));
    await esperar(() => expect(llamadas("savevyr_exportar")).toEqual([{ modo: "juego", id: "steam:2" }]));
  });

  it("a cancelled folder dialog keeps the dialog open and shows no notice", async () => {
    const { avisos, llamadas } = await abrirDialogo({ savevyr_exportar: () => null });
    await pulsar(modo("ultimas"));
    await pulsar(boton("exportar"));
    await esperar(() => expect(llamadas("savevyr_exportar")).toEqual([{ modo: "ultimas", id: null }]));
    await asentar();
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    expect(boton("exportar").disabled).toBe(false);
    expect(avisos).toEqual([]);
  });

  it("a done export closes the dialog and says what was copied where", async () => {
    const { avisos } = await abrirDialogo({ savevyr_exportar: () => ({ copias: 6, bytes: 3 * 1024 * 1024, carpeta: "/media/p/X" }) });
    await pulsar(boton("exportar"));
    await esperar(() => expect(avisos).toEqual([{ texto: "6 copias (3 MB) copiadas a /media/p/X", color: "#2ee6a0" }]));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it("cannot be closed while copying, and shows a failure's text in red", async () => {
    let fallar!: (e: string) => void;
    const { avisos } = await abrirDialogo({ savevyr_exportar: () => new Promise((_, no) => (fallar = no)) });
    await pulsar(boton("exportar"));
    expect(texto('[data-accion="exportar"]')).toContain("Copiando…");
    expect(boton("exportar").disabled).toBe(true);
    expect(document.querySelector(".dialogo-cerrar")).toBeNull();
    await act(async () => fallar("No hay copias que llevar"));
    await asentar();
    expect(avisos).toEqual([{ texto: "No hay copias que llevar", color: "#ff4d5e" }]);
    expect(texto('[data-accion="exportar"]')).toBe("Elegir carpeta y copiar");
  });
});
