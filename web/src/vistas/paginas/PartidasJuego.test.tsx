import { afterEach, describe, expect, it } from "vitest";
import { asentar, escribir, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import { PartidasJuego } from "./PartidasJuego";
import { huecoLibre, leerHuecos, leerUbicaciones, type EstadoHuecos } from "./usarPartidasJuego";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

describe("the first free slot", () => {
  const estado = (ns: number[], maximo = 10): EstadoHuecos => ({
    activo: ns[0] ?? 1,
    lista: ns.map((n) => ({ n, nombre: `Hueco ${n}`, fecha: 0, tamano: 0 })),
    aviso: null,
    maximo,
  });
  it.each([
    { ns: [1], libre: 2 },
    { ns: [1, 3], libre: 2 },
    { ns: [2, 3], libre: 1 },
    { ns: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], libre: null },
    { ns: [1, 2], maximo: 2, libre: null },
  ])("$ns of $maximo → $libre", ({ ns, maximo, libre }) => expect(huecoLibre(estado(ns, maximo))).toBe(libre));
});

describe("reading the native answers", () => {
  it("keeps the locations with a path, an excluded one as excluded and anything unsaid as included", () => {
    const u = leerUbicaciones({
      ubicaciones: [{ tipo: "manual", ruta: "/a", tamano: 5, copiar: false }, { ruta: "/b" }, { tipo: "partida" }, null],
    });
    expect(u.map((x) => [x.ruta, x.tipo, x.copiar])).toEqual([
      ["/a", "manual", false],
      ["/b", "partida", true],
    ]);
    expect(leerUbicaciones(null)).toEqual([]);
  });

  it("takes the slot limit from the answer and never a limit below one", () => {
    expect(leerHuecos({ activo: 1, lista: [], aviso: null, maximo: 4 })?.maximo).toBe(4);
    expect(leerHuecos({ activo: 1, lista: [], aviso: null, maximo: 0 })?.maximo).toBe(10);
  });
});

const PARTIDAS = {
  ubicaciones: [
    { tipo: "partida", origen: "steam", ruta: "/saves/juego", tamano: 1000, archivos: 2, compartida: false, copiar: true },
    { tipo: "manual", origen: "manual", ruta: "/extra", tamano: 10, archivos: 1, compartida: false, copiar: false },
  ],
  copias: [
    { archivo: "b.zip", fecha: 200, motivo: "manual", tamano: 10, hueco: null, omitidos: 0, enlaces: 0, fijada: false, danada: false },
    { archivo: "a.zip", fecha: 100, motivo: "manual", tamano: 10, hueco: null, omitidos: 0, enlaces: 0, fijada: true, danada: false },
  ],
};

const HUECOS = {
  activo: 1,
  lista: [
    { n: 1, nombre: "Principal", fecha: 0, tamano: 0 },
    { n: 3, nombre: "Hueco 3", fecha: 0, tamano: 0 },
  ],
  aviso: null,
  maximo: 10,
};

type Respuestas = Parameters<typeof instalarPuenteFalso>[0];

async function abrir(respuestas: Respuestas = {}) {
  const avisos: { texto: string; color: string }[] = [];
  puente = instalarPuenteFalso({
    savevyr_partidas: () => structuredClone(PARTIDAS),
    huecos_estado: () => structuredClone(HUECOS),
    ...respuestas,
  });
  const p = await pintar(<PartidasJuego id="steam:1" nombre="Alfa" alCerrar={() => {}} alAvisar={(texto, color) => avisos.push({ texto, color })} />);
  cerrar = p.cerrar;
  await esperar(() => expect(document.querySelectorAll("[data-copia]").length).toBe(2));
  await esperar(() => expect(document.querySelectorAll("[data-hueco]").length).toBe(2));
  await asentar();
  return { avisos, llamadas: (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args) };
}

const en = (sel: string) => document.querySelector(sel)!;
const boton = (accion: string, dentro: ParentNode = document) => dentro.querySelector<HTMLButtonElement>(`[data-accion="${accion}"]`);

const REMOTA = { archivo: "2026-12-01 21-14-05.zip", carpeta: "Alfa", fecha: 1_796_245_000, equipo: "a1", equipo_nombre: "SOBREMESA", tamano: 2048 };

describe("a game's save panel", () => {
  it("shows the game's cloud copy and restores it only after the user confirms", async () => {
    const { llamadas, avisos } = await abrir({ nube_remota: () => structuredClone(REMOTA), nube_restaurar: () => true });
    await esperar(() => expect(document.querySelector('[data-remota="2026-12-01 21-14-05.zip"]')).not.toBeNull());
    expect(en('[data-nube="detalle"]').textContent).toContain("SOBREMESA");
    await pulsar(boton("restaurar-nube"));
    expect(document.body.textContent).toContain("¿Restaurar la copia de la nube?");
    await pulsar([...document.querySelectorAll(".dialogo button")].find((b) => b.textContent === "Cancelar"));
    expect(llamadas("nube_restaurar")).toEqual([]);
    await pulsar(boton("restaurar-nube"));
    await pulsar(boton("confirmar-restaurar-nube"));
    await esperar(() => expect(llamadas("nube_restaurar")).toEqual([{ id: "steam:1" }]));
    await esperar(() => expect(avisos.map((a) => a.texto)).toEqual(["Partida de Alfa restaurada"]));
  });

  it("shows no cloud section without a cloud copy, nor when asking for it fails", async () => {
    for (const nube_remota of [() => null, () => Promise.reject("No hay ninguna nube conectada")]) {
      const { avisos } = await abrir({ nube_remota });
      expect(document.querySelector("[data-remota]")).toBeNull();
      expect(avisos).toEqual([]);
      await cerrar?.();
      cerrar = undefined;
      puente?.quitar();
      document.body.innerHTML = "";
    }
  });

  it("reloads on both shapes of the save event, and only for its own game", async () => {
    const { llamadas } = await abrir();
    const cargas = [{ id: "steam:1" }, { id: "steam:1", nombre: "Alfa", restaurada: true }, { id: "steam:2" }];
    for (const carga of cargas) {
      const antes = llamadas("savevyr_partidas").length;
      window.__kestrunEvento!("savevyr", carga);
      await asentar();
      expect(llamadas("savevyr_partidas").length - antes).toBe(carga.id === "steam:1" ? 1 : 0);
    }
  });
  it("deletes a copy only after the user confirms, and cancelling deletes nothing", async () => {
    const { llamadas } = await abrir();
    await pulsar(boton("borrar", en('[data-copia="b.zip"]')));
    expect(document.body.textContent).toContain("¿Borrar esta copia?");
    await pulsar([...document.querySelectorAll(".dialogo button")].find((b) => b.textContent === "Cancelar"));
    expect(llamadas("savevyr_borrar")).toEqual([]);
    await pulsar(boton("borrar", en('[data-copia="b.zip"]')));
    await pulsar(boton("confirmar-borrar"));
    await esperar(() => expect(llamadas("savevyr_borrar")).toEqual([{ id: "steam:1", archivo: "b.zip" }]));
  });

  it("shows a refused deletion's own text in red", async () => {
    const { avisos } = await abrir({
      savevyr_borrar: () => {
        throw "Esa copia ya no existe";
      },
    });
    await pulsar(boton("borrar", en('[data-copia="a.zip"]')));
    await pulsar(boton("confirmar-borrar"));
    await esperar(() => expect(avisos).toEqual([{ texto: "Esa copia ya no existe", color: "#ff4d5e" }]));
  });

  it("offers deletion for the stored slots only, and asks first", async () => {
    const { llamadas } = await abrir();
    expect(boton("borrar-hueco", en('[data-hueco="1"]'))).toBeNull();
    await pulsar(boton("borrar-hueco", en('[data-hueco="3"]')));
    expect(document.body.textContent).toContain("¿Borrar el hueco «Hueco 3»?");
    await pulsar(boton("confirmar-borrar"));
    await esperar(() => expect(llamadas("huecos_borrar")).toEqual([{ id: "steam:1", n: 3 }]));
  });

  it.each([
    ["hueco-vacio", "vacio"],
    ["hueco-copia", "copia"],
  ])("%s creates the lowest free slot in mode %s", async (accion, modo) => {
    const { llamadas } = await abrir();
    await pulsar(boton(accion));
    await esperar(() => expect(llamadas("huecos_cambiar")).toEqual([{ id: "steam:1", n: 2, modo }]));
  });

  it("creates no slot while the game's slots cannot change or every number is taken", async () => {
    await abrir({ huecos_estado: () => ({ ...HUECOS, aviso: "No se han encontrado partidas de este juego" }) });
    expect(boton("hueco-vacio")!.disabled).toBe(true);
    expect(document.body.textContent).toContain("No se han encontrado partidas de este juego");
    await cerrar?.();
    puente?.quitar();
    const llenos = Array.from({ length: 10 }, (_, i) => ({ n: i + 1, nombre: `Hueco ${i + 1}`, fecha: 0, tamano: 0 }));
    puente = instalarPuenteFalso({ savevyr_partidas: () => PARTIDAS, huecos_estado: () => ({ ...HUECOS, lista: llenos }) });
    cerrar = (await pintar(<PartidasJuego id="steam:1" nombre="Alfa" alCerrar={() => {}} alAvisar={() => {}} />)).cerrar;
    await esperar(() => expect(document.querySelectorAll("[data-hueco]").length).toBe(10));
    expect(boton("hueco-copia")!.disabled).toBe(true);
  });

  it("renames a slot with the typed name", async () => {
    const { llamadas } = await abrir();
    await pulsar(boton("renombrar-hueco", en('[data-hueco="3"]')));
    await escribir(en('[data-hueco="3"] input') as HTMLInputElement, "Final bueno");
    await pulsar(boton("guardar-nombre"));
    await esperar(() => expect(llamadas("huecos_renombrar")).toEqual([{ id: "steam:1", n: 3, nombre: "Final bueno" }]));
  });

  it("switches a location in or out of the copies, and removes only folders added by hand", async () => {
    const { llamadas } = await abrir();
    const propia = en('[data-ubicacion="/saves/juego"]');
    const manual = en('[data-ubicacion="/extra"]');
    expect(propia.querySelector('[role="switch"]')!.getAttribute("aria-checked")).toBe("true");
    expect(manual.querySelector('[role="switch"]')!.getAttribute("aria-checked")).toBe("false");
    expect(boton("quitar-carpeta", propia)).toBeNull();
    await pulsar(propia.querySelector('[role="switch"]'));
    await esperar(() => expect(llamadas("savevyr_carpeta_copiar")).toEqual([{ id: "steam:1", ruta: "/saves/juego", copiar: false }]));
    await pulsar(boton("quitar-carpeta", manual));
    await esperar(() => expect(llamadas("savevyr_quitar_carpeta")).toEqual([{ id: "steam:1", ruta: "/extra" }]));
  });

  it("opens a location, shows a copy and adds a folder through their commands", async () => {
    const { llamadas } = await abrir();
    await pulsar(boton("abrir-ruta", en('[data-ubicacion="/extra"]')));
    await pulsar(boton("mostrar", en('[data-copia="a.zip"]')));
    await pulsar(boton("anadir-carpeta"));
    await esperar(() => expect(llamadas("savevyr_anadir_carpeta")).toEqual([{ id: "steam:1" }]));
    expect(llamadas("savevyr_abrir_ruta")).toEqual([{ id: "steam:1", ruta: "/extra" }]);
    expect(llamadas("savevyr_mostrar_copia")).toEqual([{ id: "steam:1", archivo: "a.zip" }]);
  });
});
