import { afterEach, describe, expect, it, vi } from "vitest";
import { validar, validarRespuesta, type Forma } from "./formas";
import { FORMAS_COMANDOS, TIPOS, type ComandosDeclarados } from "./formas.gen";
import MUESTRAS from "./muestras.json";
import ARGUMENTOS from "./muestras_argumentos.json";
import RECHAZOS from "./muestras_rechazos.json";
import { manejadoresEjemplo } from "./vistaPrevia";

// Every scenario switch of the preview mode, and none.
const ESCENARIOS = ["", "tiendams", "pedido", "bienvenida", "sinpermiso", "vacia", "actualizacion", "grande", "nube",
  "teamspeak", "sinclave", "acoplado", "conectado", "sinpartidas", "cancelar", "labhecho", "nubeconectada", "emucomunidad", "clipsnube", "directo"];

// A value of the declared shape, for the arguments a sample handler is called with.
function ejemplo(f: Forma): unknown {
  switch (f.c) {
    case "texto":
      return "steam:1245620";
    case "logico":
      return true;
    case "entero":
    case "real":
      return 1;
    case "literal":
      return f.v;
    case "nombre":
      return ejemplo(TIPOS[f.v]);
    case "lista":
      return [];
    case "tupla":
      return f.de.map(ejemplo);
    case "mapa":
      return {};
    case "alternativas":
      return ejemplo(f.de[0]);
    case "objeto":
      return Object.fromEntries(f.campos.map((c) => [c.clave, ejemplo(c.forma)]));
    default:
      return null;
  }
}

afterEach(() => {
  vi.useRealTimers();
  history.replaceState(null, "", "/");
});

// Where the preview, with no scenario, answers otherwise than the native side's recording, and why.
// Every other recorded command is answered with its recording.
const VARIADAS: Record<string, string> = {
  lootvyr_lista: "a few free games, so the deals page has cards to show",
  lootvyr_nuevos: "three unseen free games, so the sidebar shows its badge",
  lootvyr_detalle: "the preview's entries have a card",
  tvvyr_guardar: "the settings sent are the ones kept, so a choice on the TV page shows as made",
  general_estado: "the welcome was seen, so the library shows at once",
  savevyr_estado: "one game keeps fewer copies than the rest",
  contribuir_estado: "sending is on and has sent once",
  aimvyr_hall: "sending is on, so the hall follows the Aimvyr switch",
  sueltos_estado: "a folder of games installed by hand is watched",
  horas_jugadas: "the sample library's games were played over the last months",
  requisitos_niveles: "the sample library's games fare at every level",
  fps_estimados: "the sample game has an estimate from the community, with its options",
  estadisticas_hw: "the community's PCs have figures to show",
  savevyr_resumen: "the sample library's games hold saves and copies",
  informe_estado: "the week's report of the sample library's games",
  clasificar_ocultos: "two hidden entries, one of them a game to give back",
  personajes_juegos: "the characters of the sample Ankama game",
  personajes_preguntas: "a session of the sample Ankama game waits for its server",
  chat_estado: "Steam's chat is muted, as the chat walks expect",
  chat_integrado: "the chat is docked only in its scenario",
  chat_activo: "Discord is the chat last opened",
  ts_estado: "the sidebar's TeamSpeak entry shows its not-installed state",
  listar_juegos: "the sample library holds games of every store",
  listar_juegos_guardados: "the sample library holds games of every store",
  "generos_guardados@completados": "the sample Steam games' genres were fetched from the store",
  replay_clips: "the clip library holds sample replays, recordings and edited clips",
  requisitos_detalle: "the sample library's games fare at every level",
  opciones_lanzar: "the sample game starts with one launch option",
  savevyr_partidas: "the sample game holds saves and copies",
  huecos_estado: "the sample game keeps two save slots",
  graficos_ajustes: "the sample game keeps an engine settings file to edit",
  graficos_juego: "the sample game keeps an engine settings file to edit",
  generos_guardados: "the sample Steam games' genres were fetched from the store",
  replay_estado: "instant replay is on, with the preview's own screen, encoders and free memory",
  replay_registro: "the recorder's log holds one line to show",
  replay_niveles: "the audio meters show some sound",
  informe_cambiar: "the week's report of the sample library's games",
  replay_guardar: "instant replay is on, with the preview's own screen, encoders and free memory",
  savevyr_respaldar: "a copy of the sample game's saves is as large as its latest copy",
  "savevyr_partidas@copias": "the sample game holds saves and copies",
  "actualizacion_pendiente:actualizacion": "the update is offered as the page opens, as the background check finds it",
  "configuracion_pendiente:nube": "the settings in the cloud are dated three days before the page's clock",
  "configuracion_elegir:nube": "the settings in the cloud are dated three days before the page's clock",
  "configuracion_recuperar:nube": "the settings in the cloud are dated three days before the page's clock",
  "configuracion_pendiente@otra_vez:nube": "the settings in the cloud are dated three days before the page's clock",
  savevyr_exportar: "the sample game's copies, as many and as large as the sample library's, go to the preview's pen drive",
  replay_calcular: "the estimate is worked out for the preview's own 1440p screen and free memory, with fixed rates per quality",
  sensores_avanzados_activar: "the sensors' service the preview installs starts at once and reads an older sample machine",
};

// The command of a recording's key: "cmd:situation" is another situation, "cmd@when" the command
// again later (a read after the actions, an action undone).
const comandoDe = (clave: string) => clave.split(/[:@]/)[0];

// The arguments a recording was made with.
const argumentosDe = (clave: string) =>
  structuredClone((ARGUMENTOS as Record<string, Record<string, unknown>>)[clave] ?? {});

describe("preview samples", () => {
  it("recorded from the native side fit their commands' declarations", () => {
    for (const [clave, valor] of Object.entries(MUESTRAS)) {
      const cmd = comandoDe(clave) as keyof ComandosDeclarados;
      expect(Object.hasOwn(FORMAS_COMANDOS, cmd), clave).toBe(true);
      expect(validarRespuesta(cmd, valor), clave).toEqual([]);
    }
  });

  it("answer a recorded command with its recording, unless they vary it on purpose", async () => {
    // The preview as it starts: the other tests switch its state (measuring on, settings saved).
    vi.resetModules();
    let { manejadoresEjemplo } = await import("./vistaPrevia");
    const distintas: string[] = [];
    // The preview names a copy from its own clock as the native side does from the fixture
    // machine's: here the two clocks agree, in the fixture's time zone.
    process.env.TZ = "UTC";
    vi.useFakeTimers({ toFake: ["Date"], now: MUESTRAS.savevyr_respaldar.fecha * 1000 });
    // In the order they were recorded: the changes of settings come after the reads, and each one
    // leaves the preview's state as the native side's, a variation included.
    for (const [clave, valor] of Object.entries(MUESTRAS)) {
      // Another situation of the same command (the store build, Windows) is chosen by a scenario.
      if (clave.includes(":")) continue;
      const manejador = manejadoresEjemplo[comandoDe(clave)];
      if (!manejador) continue; // answered by the bridge itself (sistema_info)
      const respuesta = await manejador(argumentosDe(clave));
      if (!Object.hasOwn(VARIADAS, clave) && JSON.stringify(respuesta) !== JSON.stringify(valor)) distintas.push(clave);
    }
    vi.useRealTimers();
    expect(distintas).toEqual([]);
    // A variation names a recorded command that the preview, as it starts (in the situation's
    // scenario), really answers otherwise.
    vi.resetModules();
    ({ manejadoresEjemplo } = await import("./vistaPrevia"));
    const alEmpezar = manejadoresEjemplo;
    for (const clave of Object.keys(VARIADAS)) {
      expect(Object.hasOwn(MUESTRAS, clave), clave).toBe(true);
      let manejadores = alEmpezar;
      if (clave.includes(":")) {
        history.replaceState(null, "", `/?${clave.split(":")[1]}`);
        vi.resetModules();
        manejadores = (await import("./vistaPrevia")).manejadoresEjemplo;
      }
      expect(JSON.stringify(await manejadores[comandoDe(clave)](argumentosDe(clave))), clave).not.toBe(JSON.stringify(MUESTRAS[clave as keyof typeof MUESTRAS]));
      history.replaceState(null, "", "/");
    }
  });

  // A situation recorded on a machine of its own ("cmd:scenario", "cmd@when:scenario") is the
  // preview's scenario of that name, played from its start in the recorded order. The store
  // build's and Windows' answer (sistema_info) comes from the bridge itself.
  it.each(["nubeconectada", "nubecaducada", "nube", "actualizacion", "emucomunidad", "clipsnube", "directo", "graficos", "personajes"])("answer the recordings of the situation %j under its scenario", async (situacion) => {
    history.replaceState(null, "", `/?${situacion}`);
    // The page's clock is the fixture machine's, which dates what the recordings save.
    vi.useFakeTimers({ toFake: ["Date"], now: MUESTRAS.savevyr_respaldar.fecha * 1000 });
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    const claves = Object.keys(MUESTRAS).filter((c) => c.endsWith(`:${situacion}`));
    expect(claves.length).toBeGreaterThan(0);
    const distintas: string[] = [];
    for (const clave of claves) {
      const respuesta = await manejadoresEjemplo[comandoDe(clave)](argumentosDe(clave));
      if (!Object.hasOwn(VARIADAS, clave) && JSON.stringify(respuesta) !== JSON.stringify(MUESTRAS[clave as keyof typeof MUESTRAS]))
        distintas.push(clave);
    }
    expect(distintas).toEqual([]);
  });

  it.each(ESCENARIOS)("answer every declared command as declared (scenario %j)", async (escenario) => {
    history.replaceState(null, "", escenario ? `/?${escenario}` : "/");
    const fallos: string[] = [];
    for (const [cmd, formas] of Object.entries(FORMAS_COMANDOS)) {
      const manejador = manejadoresEjemplo[cmd];
      if (!manejador) continue;
      let respuesta: unknown;
      try {
        respuesta = await manejador(ejemplo(formas.args) as Record<string, unknown>);
      } catch {
        continue; // a sample rejection has no answer to check
      }
      fallos.push(...validar(formas.respuesta, respuesta).map((f) => `${cmd}: ${f}`));
    }
    expect(fallos).toEqual([]);
  });

  it("refuse what the native side always refuses, in its recorded words", async () => {
    for (const [cmd, texto] of Object.entries(RECHAZOS)) {
      expect(Object.hasOwn(FORMAS_COMANDOS, cmd), cmd).toBe(true);
      await expect(Promise.resolve().then(() => manejadoresEjemplo[cmd](argumentosDe(cmd))), cmd).rejects.toBe(texto);
    }
  });

  it("exist only for commands the table knows", () => {
    const conEjemplo = Object.keys(manejadoresEjemplo);
    const sinDeclarar = conEjemplo.filter((c) => !Object.hasOwn(FORMAS_COMANDOS, c));
    // Every command the preview answers is declared, so its sample is checked above.
    expect(sinDeclarar).toEqual([]);
  });
});

describe("preview actions the native side refuses or rewrites", () => {
  it.each([
    ["  Red   Fox!! ", "Red Fox"],
    ["?!", ""],
    ["Zoë Łukasz", "Zoë Łukasz"],
    ["a_b-c.d 42", "a_b-c.d 42"],
    ["abcdefghijklmnopqrs tuvw", "abcdefghijklmnopqrs"],
  ])("keep the nickname %j as %j", async (dado, guardado) => {
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    expect(await manejadoresEjemplo.bench_apodo_cambiar({ apodo: dado })).toEqual({ apodo: guardado, pendiente: false });
    expect(await manejadoresEjemplo.bench_apodo({})).toBe(guardado);
  });

  it("refuse a one-letter nickname and keep the one before", async () => {
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    await manejadoresEjemplo.bench_apodo_cambiar({ apodo: "Ana" });
    expect(() => manejadoresEjemplo.bench_apodo_cambiar({ apodo: " R! " })).toThrow();
    expect(await manejadoresEjemplo.bench_apodo({})).toBe("Ana");
  });

  it("send a language request once, and refuse one too short to read", async () => {
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    expect(() => manejadoresEjemplo.idioma_pedir({ pedido: " x ", idioma: "es" })).toThrow("texto corto");
    expect(await manejadoresEjemplo.idioma_pedido({})).toBe("");
    expect(await manejadoresEjemplo.idioma_pedir({ pedido: " otro: Euskera ", idioma: "es" })).toBeNull();
    expect(() => manejadoresEjemplo.idioma_pedir({ pedido: "otro: Gallego", idioma: "es" })).toThrow("ya pedido");
    expect(await manejadoresEjemplo.idioma_pedido({})).toBe("otro: Euskera");
  });

  it("keep the light mode's known extras in their own order, leaving out any other", async () => {
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    expect(await manejadoresEjemplo.potato_plus_extras({ extras: ["replay", "horas", "otro"] })).toBeNull();
    expect(((await manejadoresEjemplo.general_estado({})) as { plus_extras: string[] }).plus_extras).toEqual(["horas", "replay"]);
  });

  it("keep the saves a restore replaces in a copy of their own, named as the native side names it", async () => {
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    process.env.TZ = "UTC";
    vi.useFakeTimers({ toFake: ["Date"], now: Date.UTC(2026, 11, 6, 20, 5, 9) });
    const copias = async () => ((await manejadoresEjemplo.savevyr_partidas({ id: "steam:1245620" })) as { copias: { archivo: string; motivo: string }[] }).copias;
    const antes = await copias();
    const [puesta] = antes;
    expect(await manejadoresEjemplo.savevyr_restaurar({ id: "steam:1245620", archivo: puesta.archivo })).toBe(true);
    const despues = await copias();
    expect(despues[0]).toMatchObject({ archivo: "2026-12-06 20-05-09 antes de restaurar.zip", motivo: "antes_de_restaurar" });
    expect(despues.slice(1)).toEqual(antes);
    expect(despues).toContainEqual(expect.objectContaining({ archivo: puesta.archivo }));
  });

  it("name a second still of the same second apart from the first", async () => {
    vi.resetModules();
    const { manejadoresEjemplo } = await import("./vistaPrevia");
    const [clip] = (await manejadoresEjemplo.replay_clips({})) as { ruta: string }[];
    const base = clip.ruta.replace(/\.[^./]+$/, "");
    expect(await manejadoresEjemplo.replay_guardar_imagen({ ruta: clip.ruta, segundo: 3, datos: "" })).toBe(`${base} 3,0 s.png`);
    expect(await manejadoresEjemplo.replay_guardar_imagen({ ruta: clip.ruta, segundo: 3, datos: "" })).toBe(`${base} 3,0 s (2).png`);
  });
});
