import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import { crearRegiones } from "../../../regiones";
import type { Juego } from "../../contexto";
import PaginaEmuvyr from "./PaginaEmuvyr";
import { descargables, filaConsola, situacion, valoracion, type Consola, type Conocido, type EstadoEmuvyr, type Instalado } from "./emuvyr";

// The known emulators as the native side lists them: RetroArch opens every console with cores,
// Ryujinx has no download page and RPCS3 no console.
const CONOCIDOS: Conocido[] = [
  { id: "retroarch", nombre: "RetroArch", web: "https://r", consolas: ["nes", "snes", "gba", "ps1", "ps2", "psp", "gc_wii"] },
  { id: "pcsx2", nombre: "PCSX2", web: "https://p", consolas: ["ps2"] },
  { id: "duckstation", nombre: "DuckStation", web: "https://d", consolas: ["ps1"] },
  { id: "dolphin", nombre: "Dolphin", web: "https://do", consolas: ["gc_wii"] },
  { id: "ppsspp", nombre: "PPSSPP", web: "https://pp", consolas: ["psp"] },
  { id: "mgba", nombre: "mGBA", web: "https://m", consolas: ["gba", "gb", "gbc"] },
  { id: "melonds", nombre: "melonDS", web: "https://me", consolas: ["nds"] },
  { id: "azahar", nombre: "Azahar", web: "https://a", consolas: ["3ds"] },
  { id: "cemu", nombre: "Cemu", web: "https://c", consolas: ["wiiu"] },
  { id: "rpcs3", nombre: "RPCS3", web: "https://rp", consolas: [] },
  { id: "ryujinx", nombre: "Ryujinx", web: null, consolas: ["switch"] },
];

const instalado = (id: string, a_mano = false): Instalado => ({ id, nombre: id, exe: `/emu/${id}`, version: null, consolas: [], a_mano });
const estado = (instalados: Instalado[] = [], resto: Partial<EstadoEmuvyr> = {}): EstadoEmuvyr => ({
  carpetas: [],
  instalados,
  consolas: [],
  conocidos: CONOCIDOS,
  sin_emulador: 0,
  ...resto,
});
const consola = (c: Partial<Consola>): Consola => ({
  id: "snes",
  nombre: "Super Nintendo",
  juegos: 1,
  emulador: null,
  posibles: [],
  nucleos: [],
  nucleos_hay: [],
  nucleo: null,
  ...c,
});

describe("download buttons", () => {
  it("offer nine emulators with none installed: not Ryujinx (no page), not RPCS3 (no console)", () => {
    const ids = descargables(estado()).map((k) => k.id);
    expect(ids).toHaveLength(9);
    expect(ids).not.toContain("ryujinx");
    expect(ids).not.toContain("rpcs3");
  });
  it("leave out the installed ones", () => {
    expect(descargables(estado([instalado("retroarch"), instalado("mgba")])).map((k) => k.id)).not.toEqual(
      expect.arrayContaining(["retroarch"]),
    );
    expect(descargables(estado([instalado("retroarch"), instalado("mgba")]))).toHaveLength(7);
  });
});

describe("a console row", () => {
  const casos: { nombre: string; c: Partial<Consola>; instalados: string[]; esperado: unknown }[] = [
    {
      nombre: "one installed core: no core selector",
      c: { posibles: ["retroarch"], nucleos: ["snes9x", "bsnes"], nucleos_hay: ["snes9x"] },
      instalados: ["retroarch"],
      esperado: { tipo: "eleccion", posibles: ["retroarch"], nucleos: null },
    },
    {
      nombre: "two installed cores: a core selector",
      c: { posibles: ["retroarch"], nucleos: ["snes9x", "bsnes"], nucleos_hay: ["snes9x", "bsnes"] },
      instalados: ["retroarch"],
      esperado: { tipo: "eleccion", posibles: ["retroarch"], nucleos: ["snes9x", "bsnes"] },
    },
    {
      nombre: "no candidate, cores known, RetroArch installed: the core hint",
      c: { nucleos: ["snes9x", "bsnes"] },
      instalados: ["retroarch"],
      esperado: { tipo: "nucleo", nucleo: "snes9x" },
    },
    {
      nombre: "no candidate, cores known, no RetroArch: no emulator, RetroArch to download",
      c: { nucleos: ["snes9x"] },
      instalados: [],
      esperado: { tipo: "sin_emulador", descarga: CONOCIDOS[0] },
    },
    {
      nombre: "a console of its own emulator: that emulator to download first",
      c: { id: "gba", nucleos: ["mgba"] },
      instalados: [],
      esperado: { tipo: "sin_emulador", descarga: CONOCIDOS[5] },
    },
    {
      nombre: "no cores and no emulator with a page: nothing to download",
      c: { id: "switch" },
      instalados: ["retroarch"],
      esperado: { tipo: "sin_emulador", descarga: null },
    },
  ];
  for (const { nombre, c, instalados, esperado } of casos) {
    it(nombre, () => expect(filaConsola(consola(c), estado(instalados.map((i) => instalado(i))))).toEqual(esperado));
  }
});

describe("ratings and controller states", () => {
  it.each([
    [3.6, 4, "Perfecto", "#2ee6a0"],
    [3.4, 3, "Bien", "#1de9d0"],
    [2, 2, "Con fallos", "#ffd23f"],
    [0.2, 1, "No arranca", "#ff4d5e"],
    [9, 4, "Perfecto", "#2ee6a0"],
  ])("an average of %s is level %s", (media, nivel, texto, color) => {
    expect(valoracion(media)).toEqual({ nivel, texto, color });
  });
  it("an unknown controller state reads as set up in the emulator itself", () => {
    expect(situacion("otro")).toEqual({ texto: "Se configura en el propio emulador", color: "#8a93b2" });
    expect(situacion("abierto").color).toBe("#ffd23f");
  });
});

describe("the region table", () => {
  function carga() {
    const pendientes: { resolver: (t: Record<string, string | null>) => void; fallar: () => void }[] = [];
    const cargar = () =>
      new Promise<Record<string, string | null>>((resolver, rechazar) => pendientes.push({ resolver, fallar: () => rechazar(new Error("x")) }));
    return { pendientes, regiones: crearRegiones(cargar) };
  }
  it("shares one call among requests made while it runs", async () => {
    const { pendientes, regiones } = carga();
    regiones.pedir("emuvyr:nes:1");
    regiones.pedir("emuvyr:nes:2");
    const r = regiones.recargar();
    expect(pendientes).toHaveLength(1);
    pendientes[0].resolver({ "emuvyr:nes:1": "usa" });
    await r;
    expect(regiones.tabla()).toEqual({ "emuvyr:nes:1": "usa" });
    // A game the new table lacks was asked for already: it waits for the next event.
    regiones.pedir("emuvyr:nes:2");
    expect(pendientes).toHaveLength(1);
  });
  it("keeps the table it had when a load fails", async () => {
    const { pendientes, regiones } = carga();
    let avisos = 0;
    regiones.suscribir(() => avisos++);
    const primera = regiones.recargar();
    pendientes[0].resolver({ a: "eur" });
    await primera;
    const segunda = regiones.recargar();
    pendientes[1].fallar();
    await segunda;
    expect(regiones.tabla()).toEqual({ a: "eur" });
    expect(avisos).toBe(1);
  });
});

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
  localStorage.clear();
});

const JUEGOS: Juego[] = [{ id: "emuvyr:snes:aaaaaaaaaaaa", tienda: "emuvyr", id_tienda: "/j/Mario (USA).sfc", nombre: "Mario", instalado: true }];

async function abrir(e: EstadoEmuvyr, respuestas: Parameters<typeof instalarPuenteFalso>[0] = {}) {
  const avisos: { texto: string; color: string }[] = [];
  let recargas = 0;
  puente = instalarPuenteFalso({
    emuvyr_estado: () => structuredClone(e),
    emuvyr_mando: () => [],
    emuvyr_regiones: () => ({ [JUEGOS[0].id]: "usa" }),
    emuvyr_comunidad_inicio: () => {
      throw "Aún no está";
    },
    ...respuestas,
  });
  const p = await pintar(
    <PaginaEmuvyr
      juegos={JUEGOS}
      alAbrir={() => undefined}
      alJugar={() => undefined}
      alRecargar={() => recargas++}
      alAvisar={(texto, color) => avisos.push({ texto, color })}
    />,
  );
  cerrar = p.cerrar;
  await esperar(() => expect(document.querySelector(".pagina-emuvyr")).not.toBeNull());
  await asentar();
  return { avisos, recargas: () => recargas, llamadas: (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd) };
}

const botonConTexto = (t: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.includes(t)) ?? null;

describe("the emulator page's testing notice", () => {
  const aviso = () => [...document.querySelectorAll(".dialogo-fondo")].find((d) => d.textContent?.includes("Emuvyr está en pruebas"));

  it.each(["Entendido", "Avisar de un fallo"])("is given once: closed with %s, the next visit opens without it", async (como) => {
    await abrir(estado());
    expect(aviso()).toBeDefined();
    await pulsar([...aviso()!.querySelectorAll("button")].find((b) => b.textContent?.trim() === como) ?? null);
    await asentar();
    expect(aviso()).toBeUndefined();
    await cerrar?.();
    cerrar = undefined;
    puente?.quitar();
    await abrir(estado());
    expect(aviso()).toBeUndefined();
  });
});

describe("the emulator page", () => {
  it("reloads nothing when the folder dialog is cancelled, and the state and library when a folder is added", async () => {
    let respuesta = false;
    const p = await abrir(estado(), { emuvyr_anadir_carpeta: () => respuesta });
    await pulsar(botonConTexto("Entendido"));
    await pulsar(botonConTexto("Añadir carpeta de juegos"));
    await asentar();
    expect(p.llamadas("emuvyr_estado")).toHaveLength(1);
    expect(p.recargas()).toBe(0);
    respuesta = true;
    await pulsar(botonConTexto("Añadir carpeta de juegos"));
    await esperar(() => expect(p.recargas()).toBe(1));
    expect(p.llamadas("emuvyr_estado").map((l) => l.args)).toEqual([{ buscar: false }, { buscar: false }]);
  });

  it("shows the answer to the latest state question when two answers cross", async () => {
    const pendientes: ((e: EstadoEmuvyr) => void)[] = [];
    let primera = true;
    await abrir(estado(), {
      emuvyr_estado: () => {
        if (primera) {
          primera = false;
          return structuredClone(estado());
        }
        return new Promise<EstadoEmuvyr>((r) => pendientes.push(r));
      },
      emuvyr_anadir_carpeta: () => true,
    });
    await pulsar(botonConTexto("Entendido"));
    await pulsar(botonConTexto("Añadir carpeta de juegos"));
    await pulsar(botonConTexto("Añadir carpeta de juegos"));
    await esperar(() => expect(pendientes).toHaveLength(2));
    pendientes[1](estado([instalado("retroarch"), instalado("cemu", true)]));
    await asentar();
    pendientes[0](estado([instalado("retroarch")]));
    await asentar();
    expect(document.querySelector('[data-instalado="cemu"]')).not.toBeNull();
  });

  it("lists every counted game: those no emulator here opens too, without a Play", async () => {
    const e = estado([instalado("retroarch")], {
      consolas: [consola({ id: "megadrive", nombre: "Mega Drive" })],
      sin_emulador: 1,
      juegos_sin_emulador: [{ ruta: "/j/Mega Drive/Sonic (USA).md", consola: "megadrive" }],
    });
    await abrir(e);
    expect(document.querySelector('[data-tarjeta="juegos"] h3')?.textContent).toBe("Tus juegos (2)");
    const sonic = document.querySelector('[data-sin-emulador="/j/Mega Drive/Sonic (USA).md"]');
    expect(sonic?.querySelector(".emu-juego-nombre")?.textContent).toBe("Sonic (USA)");
    expect(sonic?.textContent).toContain("Mega Drive");
    expect(sonic?.textContent).toContain("Sin emulador instalado");
    expect(sonic?.querySelector("button")).toBeNull();
  });

  describe("a game whose file is gone", () => {
    const mario = { id: "emuvyr:nes:bbbbbbbbbbbb", nombre: "Super Mario Bros.", ruta: "/j/nes/Super Mario Bros. (World).nes", consola: "nes" };
    const conMario = () =>
      estado([instalado("retroarch")], { carpetas: ["/j"], consolas: [consola({ id: "nes", nombre: "NES", emulador: "retroarch" })], desaparecidos: [mario] });
    const tarjeta = () => document.querySelector(`[data-desaparecido="${mario.id}"]`);
    const dialogoQuitar = () => [...document.querySelectorAll(".dialogo-fondo")].find((d) => d.textContent?.includes("de la lista?"));
    const abrirConMario = async (respuestas: Parameters<typeof abrir>[1] = {}) => {
      // At the narrowest the main window gets.
      window.innerWidth = 1130;
      window.dispatchEvent(new Event("resize"));
      const p = await abrir(conMario(), respuestas);
      await pulsar(botonConTexto("Entendido"));
      await esperar(() => expect(tarjeta()).not.toBeNull());
      return p;
    };

    it("is listed and counted as missing, with its two actions and no Play", async () => {
      await abrirConMario();
      expect(document.querySelector('[data-tarjeta="juegos"] h3')?.textContent).toBe("Tus juegos (2)");
      expect(document.querySelector('[data-consola="nes"]')?.textContent).toBe("NES · 1");
      expect(tarjeta()?.querySelector(".emu-juego-nombre")?.textContent).toBe("Super Mario Bros.");
      expect(tarjeta()?.querySelector(".emu-juego-nombre")?.getAttribute("title")).toBe(mario.ruta);
      expect(tarjeta()?.querySelector(".emu-juego-linea")?.textContent).toBe("NES · Archivo no encontrado");
      const botones = [...tarjeta()!.querySelectorAll("button")].map((b) => b.textContent);
      expect(botones).toEqual(["Quitar de la lista", "Buscar el archivo"]);
      // Both inside the card's own actions, so they wrap with it and never run past it.
      expect(tarjeta()?.querySelectorAll(".emu-juego-acciones > button")).toHaveLength(2);
      // Filtered by another console, it goes with the rest of that console's games.
      await pulsar(document.querySelector('[data-consola="snes"]'));
      expect(tarjeta()).toBeNull();
    });

    it("is looked for through the native picker, and the state and library are read again when it is found", async () => {
      let encontrado = false;
      const p = await abrirConMario({
        emuvyr_localizar_juego: () => encontrado,
      });
      await pulsar(tarjeta()?.querySelector('[data-accion="localizar"]'));
      await asentar();
      expect(p.llamadas("emuvyr_localizar_juego").map((l) => l.args)).toEqual([{ id: mario.id }]);
      expect(p.recargas()).toBe(0);
      encontrado = true;
      await pulsar(tarjeta()?.querySelector('[data-accion="localizar"]'));
      await esperar(() => expect(p.recargas()).toBe(1));
      expect(p.llamadas("emuvyr_estado")).toHaveLength(2);
    });

    it("is shown once, as missing, while the library still lists it from before", async () => {
      const enLaBiblioteca = { ...mario, id: JUEGOS[0].id, consola: "snes" };
      await abrir(estado([instalado("retroarch")], { carpetas: ["/j"], desaparecidos: [enLaBiblioteca] }));
      await esperar(() => expect(document.querySelector(`[data-desaparecido="${JUEGOS[0].id}"]`)).not.toBeNull());
      expect(document.querySelectorAll(`[data-juego="${JUEGOS[0].id}"]`)).toHaveLength(0);
      expect(document.querySelector('[data-tarjeta="juegos"] h3')?.textContent).toBe("Tus juegos (1)");
      expect(botonConTexto("Jugar")).toBeNull();
    });

    it("says why a picked file is refused", async () => {
      const p = await abrirConMario({
        emuvyr_localizar_juego: () => {
          throw "Ese archivo no es el mismo juego";
        },
      });
      await pulsar(tarjeta()?.querySelector('[data-accion="localizar"]'));
      await esperar(() => expect(p.avisos).toEqual([{ texto: "Ese archivo no es el mismo juego", color: "#ff4d5e" }]));
      expect(p.recargas()).toBe(0);
    });

    it("is taken off the list only after a yes that says no file is deleted", async () => {
      const p = await abrirConMario({ emuvyr_quitar_juego: () => null });
      await pulsar(tarjeta()?.querySelector('[data-accion="quitar"]'));
      expect(dialogoQuitar()?.textContent).toContain("¿Quitar «Super Mario Bros.» de la lista?");
      expect(dialogoQuitar()?.textContent).toContain("sus partidas guardadas y sus estados no se borran, ni ningún archivo tuyo");
      await pulsar([...dialogoQuitar()!.querySelectorAll("button")].find((b) => b.textContent === "Cancelar"));
      expect(dialogoQuitar()).toBeUndefined();
      expect(p.llamadas("emuvyr_quitar_juego")).toHaveLength(0);

      await pulsar(tarjeta()?.querySelector('[data-accion="quitar"]'));
      await pulsar(dialogoQuitar()?.querySelector('[data-accion="quitar-si"]'));
      await esperar(() => expect(p.recargas()).toBe(1));
      expect(p.llamadas("emuvyr_quitar_juego").map((l) => l.args)).toEqual([{ id: mario.id }]);
      expect(dialogoQuitar()).toBeUndefined();
    });
  });

  it("shows remove buttons only for emulators added by hand, and the region of each game", async () => {
    await abrir(estado([instalado("retroarch"), instalado("cemu", true)]));
    expect(document.querySelector('[data-instalado="retroarch"] .emu-quitar')).toBeNull();
    expect(document.querySelector('[data-instalado="cemu"] .emu-quitar')).not.toBeNull();
    await esperar(() => expect(document.querySelector(".emu-juego .region-juego")?.textContent).toBe(" · EE. UU."));
  });

  it("hides the controller card without entries and says when the set-up is done", async () => {
    const lista = [{ id: "pcsx2", nombre: "PCSX2", situacion: "puede", solo_xinput: false, entrada: null, dispositivo: null }];
    const p = await abrir(estado([instalado("pcsx2")]), {
      emuvyr_mando: (a) => (a.accion === "configurar" ? [{ ...lista[0], situacion: "hecho" }] : lista),
    });
    await esperar(() => expect(document.querySelector('[data-mando="pcsx2"]')?.getAttribute("data-situacion")).toBe("puede"));
    expect(botonConTexto("Deshacer")).toBeNull();
    await pulsar(botonConTexto("Configurar el mando en todos"));
    await esperar(() => expect(document.querySelector('[data-mando="pcsx2"]')?.getAttribute("data-situacion")).toBe("hecho"));
    expect(p.avisos).toEqual([{ texto: "Mando configurado en tus emuladores", color: "#2ee6a0" }]);
    expect(botonConTexto("Deshacer")).not.toBeNull();
  });

  it("says through what Dolphin reads the pad, and asks for one while none is connected", async () => {
    const lista = [
      { id: "dolphin", nombre: "Dolphin", situacion: "sin_mando", solo_xinput: false, entrada: "sdl", dispositivo: null },
    ];
    await abrir(estado([instalado("dolphin")]), {
      emuvyr_mando: (a) =>
        a.accion === "configurar" ? [{ ...lista[0], situacion: "hecho", dispositivo: "Xbox Series X Controller" }] : lista,
    });
    const fila = () => document.querySelector('[data-mando="dolphin"]');
    await esperar(() => expect(fila()?.getAttribute("data-situacion")).toBe("sin_mando"));
    expect(fila()?.textContent).toContain("Conecta el mando antes");
    expect(fila()?.querySelector(".emu-nota")?.textContent).toBe("Solo GameCube, a través de SDL (en vez del teclado)");
    expect(botonConTexto("Configurar el mando en todos")?.hasAttribute("disabled")).toBe(true);
  });

  it("marks a game folder that is not there now", async () => {
    await abrir(estado([instalado("mgba")], { carpetas: ["/juegos", "/juegos-viejos"], perdidas: ["/juegos-viejos"] }));
    await esperar(() => expect(document.querySelector('[data-carpeta="/juegos"]')).not.toBeNull());
    expect(document.querySelector('[data-carpeta="/juegos"] .emu-perdida')).toBeNull();
    expect(document.querySelector('[data-carpeta="/juegos-viejos"] .emu-perdida')?.textContent).toBe(
      "No la encuentro: si la has movido o le has cambiado el nombre, añádela otra vez y tus juegos seguirán siendo los mismos",
    );
  });
});