// Preview mode: the page outside the application answers its own commands with sample data.
//
// Scenario switches, read from words in the page's query text:
//   tiendams      the store build
//   pedido        a language was already requested from this installation
//   limite        sending a language request or a suggestion answers "limite"
//   sinred        sending a language request or a suggestion fails
//   bienvenida    the welcome has not been seen yet
//   sinpermiso    the frame-rate permission is refused
//   vacia         the cloud holds no configuration of Kestrun
//   actualizacion an update is pending
//   grande        a game with very large saves waits for a decision
//   nube          a configuration waits in the user's cloud
//   teamspeak     TeamSpeak is connected
//   sinclave      TeamSpeak asks for its ClientQuery key
//   acoplado      the chat is docked in the main window
//   conectado     Discord is loaded in the chat
//   sinpartidas   no game of the library has saves
//   cancelar      the export's folder dialog is cancelled
//   windows       the program runs on Windows
//   sensoresviejos the advanced sensors are installed, with an older service than the one carried
//   personajes    an Ankama game with characters is in the library
//   emucomunidad  the emulator community's board answers, for the recorded emulated game
//   nubeespera    linking a cloud waits for the browser until it is cancelled
//   nubecaducada  a Dropbox account is linked, its session expired and its storage overfull
//   nubeconectada a Google Drive account is linked, shared with a second machine that uploaded
//                 the games' last copies
//   nubenueva     that machine's copy is newer than this one's saves when a game starts
//   presets       the example game has two saved graphics presets
//   graficos      the recorded game keeps its graphics settings file (so it does in every scenario)
//   perfilfalla   saving a game's profile is refused
//   informelento  the week's report answers only when the page calls window.__soltarInformeEjemplo()
//   informefalla  a report switch's change cannot be written
//   discolleno    no save of a page's settings is taken (the sharing switches)
//   semanavacia   nothing was played in the last seven days
//   sindestino    the build has no server for what the user may share
//
// Every call is recorded in window.__llamadasEjemplo, so browser tests can check what the
// page sent.
//
// The answers of the commands in muestras.json were recorded from the native side on a fixture
// machine with a small Steam library (tests/app/muestras_test.cpp): first its reads, then the
// actions that are safe there, in order. The preview serves the reads' recordings, and its own
// state must answer the actions as the native side did, played in the same order; the scenario
// switches above change them here, and vistaPrevia.test.ts names every answer that differs on
// purpose. The linked Google Drive account ("nubeconectada"), the expired Dropbox one
// ("nubecaducada"), the update ("actualizacion"), the emulator community ("emucomunidad"), the
// clips' own cloud account ("clipsnube"), the Twitch and Kick sign-ins with a stream to another
// server ("directo") and the recorded game's graphics settings file ("graficos") are situations
// recorded on machines of their own, against loopback fakes of those services: each scenario
// serves its recordings and keeps what its actions change. So do Dofus's characters
// ("personajes"); the graphics and characters samples are those recordings in every scenario. A
// file dialog answers with what the user chose on the native side. The others are samples of their
// own, checked against the commands' declarations by that test: actions on what the fixture
// machine lacks (an emulator's saved states) or that would act on the host (measuring runs,
// installing); reads of parts not built yet; and reads whose native answer depends on the host
// (the sensors' readings, the decoders present).
import { traducir } from "./idioma";
import { escenario } from "./plataforma";
import MUESTRAS from "./muestras.json";
import RECHAZOS from "./muestras_rechazos.json";
import ARGUMENTOS from "./muestras_argumentos.json";

const LOOT_PREVIA = [
  { carpeta: "epic-cielo-abierto", nombre: "Cielo Abierto", tienda: "epic", tienda_nombre: "Epic Games", fin: 1798761600, fuente: "GamerPower",
    generos: ["Aventura"], desarrolladores: ["Estudio Norte"], descripcion: "Explora islas flotantes.", nivel: "recomendado" as const,
    portada: null, fondo: null, en_app: false, obtenido: false, detectado: false, vigilable: true, oculto: false },
  { carpeta: "gog-torre-gris", nombre: "Torre Gris", tienda: "gog", tienda_nombre: "GOG", fin: null, fuente: "GamerPower",
    generos: ["Rol"], desarrolladores: [], descripcion: "", nivel: "no" as const,
    portada: null, fondo: null, en_app: false, obtenido: true, detectado: false, vigilable: true, oculto: false },
];
import { manejadoresBench } from "./vistaPreviaBench";
import { manejadoresReplay, segundosReplayEjemplo } from "./vistaPreviaReplay";
import { manejadoresDirecto } from "./vistaPreviaDirecto";
import type { Actualizacion, Copia, EstadoHud, EstadoMovil, EstadoNube, OpcionesLanzar, Remota } from "./formas.gen";

type Manejador = (args: Record<string, unknown>) => unknown;

/** The recorded status of a machine without the service, as if an older one answered. */
function sensoresViejos() {
  return {
    ...structuredClone(MUESTRAS.sensores_avanzados),
    activo: true,
    pawnio: true,
    version: 16,
    actualizar: true,
    cpu: { marca: "AMD", temp: 52.1, vatios: 64.6, ram: { ddr5: true, mts: 6000, cl: 30, trcd: 36, trp: 36, tras: 76 } },
  };
}

export const VERSION_EJEMPLO = MUESTRAS["version_app:actualizacion"];

// The covers the user chose, by game.
const portadasEjemplo: Record<string, string> = structuredClone(MUESTRAS.portadas_propias);

// The waiting link's cancellation, while one waits.
let cancelarConexionEjemplo: (() => void) | null = null;

// What the user changed of the linked cloud here: the upload switch, the account unlinked.
let sincronizarNube: boolean | null = null;
let nubeDesconectada = false;

function estadoNubeEjemplo(): EstadoNube {
  let estado: EstadoNube = structuredClone(MUESTRAS.nube_estado);
  if (escenario("nubecaducada")) estado = structuredClone(MUESTRAS["nube_estado:nubecaducada"]);
  else if (escenario("nubeconectada")) estado = structuredClone(MUESTRAS["nube_estado:nubeconectada"]);
  // A build with the cloud services' clients and no account linked yet.
  else if (escenario("nubeespera")) estado = structuredClone(MUESTRAS["nube_estado@desconectada:nubecaducada"]);
  if (nubeDesconectada) estado = { ...estado, proveedor: null, proveedor_nombre: "", cuenta: null, caducada: false };
  if (sincronizarNube !== null) estado.sincronizar = sincronizarNube;
  return estado;
}

// Whether the user chose what to do with the settings found in the cloud.
let ajustesNubeElegidos = false;
const conFechaDeNube = <T extends { fecha: number }>(grabada: T): T => ({
  ...structuredClone(grabada),
  fecha: Math.floor(Date.now() / 1000) - 3 * DIA,
});

// The second machine of the linked account; removing it from the card forgets it here.
const OTRO_EQUIPO = "a1b2c3d4e5f60718";
let otroEquipoQuitado = false;

// SOBREMESA's copy of the sample game as the native side reads it from the index; with
// "nubenueva" it was uploaded an hour ago, named from that time in UTC as the native side names it.
function remotaEjemplo(): Remota {
  const r: Remota = structuredClone(MUESTRAS["nube_remota:nubeconectada"]);
  if (escenario("nubenueva")) {
    r.fecha = Math.floor(Date.now() / 1000) - 3600;
    r.archivo = `${new Date(r.fecha * 1000).toISOString().slice(0, 19).replace("T", " ").replaceAll(":", "-")}.zip`;
  }
  return r;
}

// The machines sharing the account as the native side lists them, this one first by its id.
function detallesNubeEjemplo() {
  const estado = estadoNubeEjemplo();
  if (!estado.proveedor) throw traducir("No hay ninguna nube conectada");
  const equipos = structuredClone(MUESTRAS["nube_detalles:nubeconectada"].equipos).filter(
    ([id]) => !(otroEquipoQuitado && id === OTRO_EQUIPO),
  ) as [string, { nombre: string; visto: number }][];
  return { cuenta: estado.cuenta, equipos };
}

// The update the download site offers ("actualizacion"): on Linux it is downloaded for the user to
// install; on Windows ("windows") the installer updates the program in place.
function actualizacionEjemplo(): Actualizacion {
  const r: Actualizacion = structuredClone(MUESTRAS["actualizacion_buscar:actualizacion"]);
  if (escenario("windows")) delete r.descarga;
  return r;
}

// Sample times are relative to when the page loaded, so "played this month" holds on any day.
const AHORA_EJEMPLO = Math.floor(Date.now() / 1000);
const DIA = 86_400;
const HACE_JUGADO: Record<string, number> = {
  "steam:1245620": 2 * DIA,
  "gog:1207664643": 10 * DIA,
  "epic:fortnite": 3 * DIA,
  "steam:730": 40 * DIA,
};

const JUEGOS = [
  ["steam:570", "steam", "Dota 2", true],
  ["steam:730", "steam", "Counter-Strike 2", true],
  ["steam:1245620", "steam", "Elden Ring", true],
  ["steam:228980", "steam", "Steamworks Common Redistributables", true],
  ["steam:292030", "steam", "The Witcher 3: Wild Hunt", false],
  ["epic:fortnite", "epic", "Fortnite", true],
  ["epic:hades", "epic", "Hades", false],
  ["gog:1207664643", "gog", "Disco Elysium", true],
  ["xbox:forza", "xbox", "Forza Horizon 5", true],
  ["sinlauncher:tetris", "sinlauncher", "Tetris Effect", true],
  ["playstation:gow", "playstation", "God of War", false],
  ...(escenario("personajes") ? [["ankama:dofus-main", "ankama", "Dofus", true]] : []),
].map(([id, tienda, nombre, instalado]) => ({
  id,
  tienda,
  id_tienda: String(id).split(":")[1],
  nombre,
  instalado,
  tamano: 12_000_000_000,
  ultima_vez: HACE_JUGADO[id as string] === undefined ? null : AHORA_EJEMPLO - HACE_JUGADO[id as string],
}));

// Play time of the sample games over the last months. Counter-Strike 2 was played before months
// were kept; the four months ago holds only a game no longer in the library.
function horasEjemplo() {
  const base: Record<string, { segundos: number; ultima_vez: number; sesiones: number; exes: string[]; meses?: Record<string, number> }> =
    structuredClone(MUESTRAS.horas_jugadas);
  const hoy = new Date(AHORA_EJEMPLO * 1000);
  const mes = (atras: number) => {
    const f = new Date(hoy.getFullYear(), hoy.getMonth() - atras, 1);
    return `${f.getFullYear()}-${String(f.getMonth() + 1).padStart(2, "0")}`;
  };
  const H = 3600;
  const porMeses: [string, number, Record<number, number>][] = [
    ["steam:570", 95, { 0: 6 * H, 1: 14 * H, 2: 22 * H, 3: 9 * H, 5: 30 * H, 6: 12 * H, 8: 18 * H, 10: 25 * H, 11: 7 * H }],
    ["steam:1245620", 31, { 0: 12 * H + 40 * 60, 1: 20 * H, 2: 8 * H }],
    ["gog:1207664643", 9, { 0: 3 * H + 5 * 60 }],
    ["epic:fortnite", 14, { 0: 45 * 60, 1: 5 * H }],
    ["steam:292030", 40, { 5: 26 * H, 6: 31 * H }],
    ["epic:hades", 22, { 2: 9 * H + 15 * 60, 3: 6 * H }],
    ["xbox:forza", 12, { 1: 7 * H + 30 * 60 }],
    ["sinlauncher:tetris", 6, { 3: 2 * H + 10 * 60 }],
    ["playstation:gow", 18, { 8: 15 * H }],
    ["steam:228980", 1, { 6: 2 * 60 }],
    ["steam:9000001", 3, { 4: 4 * H }],
  ];
  for (const [id, sesiones, meses] of porMeses) {
    const claves = Object.fromEntries(Object.entries(meses).map(([atras, s]) => [mes(Number(atras)), s]));
    const atras = Math.min(...Object.keys(meses).map(Number));
    base[id] = {
      segundos: Object.values(meses).reduce((a, b) => a + b, 0),
      ultima_vez: Math.floor(new Date(hoy.getFullYear(), hoy.getMonth() - atras, 1).getTime() / 1000) + DIA,
      sesiones,
      exes: [],
      meses: claves,
    };
  }
  base["steam:730"] = { segundos: 15 * H, ultima_vez: AHORA_EJEMPLO - HACE_JUGADO["steam:730"], sesiones: 20, exes: [] };
  return base;
}

// Steam's genres of the sample Steam games: more than the panel shows.
const GENEROS_EJEMPLO: Record<string, string[]> = {
  "570": ["Acción", "Estrategia", "Gratuito", "Multijugador masivo"],
  "730": ["Acción", "Gratuito", "Competitivo"],
  "1245620": ["Acción", "Rol", "Aventura"],
  "292030": ["Rol", "Aventura", "Mundo abierto"],
  "228980": ["Utilidades", "Software"],
};

// The report switches as the native side keeps them; "informefalla" refuses every change.
const informeEjemplo = { partida: true, semanal: true };

function estadoInformeEjemplo() {
  const semana = escenario("semanavacia")
    ? { segundos: 0, partidas: 0, fps_media: null, gpu_temp_max: null, cpu_temp_max: null, juegos: [] }
    : {
        segundos: 17 * 3600 + 25 * 60,
        partidas: 9,
        fps_media: 87,
        gpu_temp_max: 71.6,
        cpu_temp_max: null,
        juegos: [
          ["steam:1245620", "Elden Ring", 12 * 3600 + 40 * 60],
          ["gog:1207664643", "Disco Elysium", 3 * 3600 + 5 * 60],
          ["sinlauncher:0f3a", "", 80 * 60],
        ],
      };
  return { ...informeEjemplo, semana };
}

// How the sample PC fares against the installed sample games: every level, and games without one.
const NIVELES_EJEMPLO: Record<string, "recomendado" | "minimo" | "no" | "sin_datos"> = {
  "steam:570": "recomendado",
  "steam:730": "recomendado",
  "epic:fortnite": "recomendado",
  "steam:1245620": "minimo",
  "gog:1207664643": "no",
  "xbox:forza": "sin_datos",
};

function detalleEjemplo(id: unknown) {
  const nivel = typeof id === "string" && Object.hasOwn(NIVELES_EJEMPLO, id) ? NIVELES_EJEMPLO[id] : null;
  if (nivel === null) return null;
  if (nivel === "sin_datos") return { nivel, minimo: null, recomendado: null };
  return {
    nivel,
    minimo: { ram_gb: 12, gpu: 9000, cpu: 8000, vram_gb: 3, gpu_texto: "NVIDIA GeForce GTX 1060 3 GB", cpu_texto: "Intel Core i5-8400" },
    recomendado:
      nivel === "no"
        ? null
        : { ram_gb: 16, gpu: 15000, cpu: 11000, vram_gb: 8, gpu_texto: "NVIDIA GeForce RTX 3060", cpu_texto: "Intel Core i7-8700K" },
  };
}

const general = { ...structuredClone(MUESTRAS.general_estado), bienvenida: !escenario("bienvenida") };

// One game keeps fewer copies than the rest, so the page shows a game's own limit.
const savevyr = {
  ...structuredClone(MUESTRAS.savevyr_estado),
  copias_juego: { "steam:730": 2 } as Record<string, number>,
  sin_auto: [] as string[],
};

// The save summary: Elden Ring was played after its newest copy, Disco Elysium has no copy yet.
function resumenEjemplo() {
  if (escenario("sinpartidas")) return {};
  return {
    "steam:1245620": { tamano: 48_000_000, copias: 3, ultima: AHORA_EJEMPLO - 5 * DIA },
    "gog:1207664643": { tamano: 2_500_000, copias: 0, ultima: null },
    "epic:fortnite": { tamano: 900_000, copias: 1, ultima: AHORA_EJEMPLO - 3 * DIA + 3600 },
    "steam:730": { tamano: 350_000, copias: 2, ultima: AHORA_EJEMPLO - 41 * DIA },
  };
}

// Named as the native side names a copy: its local time and why it was made.
const copiasEjemplo: Copia[] = [
  { archivo: "2026-12-01 18-04-11 al cerrar.zip", fecha: AHORA_EJEMPLO - 5 * DIA, motivo: "al_cerrar", tamano: 21_000_000, hueco: 1, omitidos: 0, enlaces: 0, fijada: false, danada: false },
  { archivo: "2026-11-28 21-40-02 manual.zip", fecha: AHORA_EJEMPLO - 8 * DIA, motivo: "manual", tamano: 20_500_000, hueco: 1, omitidos: 0, enlaces: 0, fijada: true, danada: false },
  { archivo: "2026-11-20 12-00-00 al cerrar.zip", fecha: AHORA_EJEMPLO - 16 * DIA, motivo: "al_cerrar", tamano: 19_800_000, hueco: 1, omitidos: 0, enlaces: 0, fijada: false, danada: false },
];

// A copy of the sample game's saves just made, as large as its latest: it joins the game's list,
// named from the page's local time as the native side names it.
function copiaNuevaEjemplo(texto: string, motivo: string): Copia {
  const ahora = new Date();
  const dos = (n: number) => String(n).padStart(2, "0");
  const base = `${ahora.getFullYear()}-${dos(ahora.getMonth() + 1)}-${dos(ahora.getDate())} ${dos(ahora.getHours())}-${dos(ahora.getMinutes())}-${dos(ahora.getSeconds())} ${texto}`;
  let archivo = `${base}.zip`;
  for (let k = 2; copiasEjemplo.some((c) => c.archivo === archivo); k++) archivo = `${base} (${k}).zip`;
  const copia: Copia = { ...copiasEjemplo[0], archivo, fecha: Math.floor(ahora.getTime() / 1000), motivo, fijada: false, danada: false };
  copiasEjemplo.unshift(copia);
  return copia;
}

const ubicacionesEjemplo = [
  { tipo: "partida", origen: "comunidad", ruta: "/home/jugador/.local/share/EldenRing", tamano: 48_000_000, archivos: 12, compartida: false, copiar: true },
];

// The recorded game's launch options, with one option set so the page shows a list.
const opcionesLanzarEjemplo: OpcionesLanzar = {
  ...structuredClone(MUESTRAS.opciones_lanzar),
  opciones: [{ texto: "-novid", activa: true }],
};

const huecosEjemplo = {
  activo: 1,
  lista: [
    { n: 1, nombre: "Partida principal", fecha: AHORA_EJEMPLO - 5 * DIA, tamano: 21_000_000 },
    { n: 2, nombre: "Mago puro", fecha: AHORA_EJEMPLO - 30 * DIA, tamano: 18_000_000 },
  ],
  aviso: null as string | null,
  maximo: 10,
};

const chat = {
  ajustes: { acoplado: escenario("acoplado"), mantener_al_cerrar: true, abrir_al_iniciar: false, teamspeak: true, silenciados: ["steam"] },
  cargados: escenario("conectado") ? ["discord"] : [],
};

// TeamSpeak connected is the fixture machine's client as recorded: on a server with three friends in
// the channel, two of whom wrote (a web link, a file of the client's own), its speakers muted.
function estadoTs() {
  if (escenario("sinclave")) return { estado: "sin_clave" };
  if (!escenario("teamspeak")) return { estado: "sin_teamspeak" };
  return structuredClone(MUESTRAS["ts_estado:conectado"]);
}

// The characters of the Ankama sample game and one session waiting for its server, as the native
// side keeps them (tests/apoyo/personajes_dofus.hpp).
type PersonajeEjemplo = { nombre: string; clase: string; servidor?: string; segundos: number; ultima_vez: number; sesiones: number; dias?: Record<string, number> };
const personajesEjemplo = structuredClone(MUESTRAS["personajes_juegos:personajes"]) as unknown as Record<string, PersonajeEjemplo[]>;

// The lists as the native side writes them: its fields in its order, a server and days only when
// known.
function listasPersonajesEjemplo() {
  return Object.fromEntries(
    Object.entries(personajesEjemplo).map(([juego, lista]) => [
      juego,
      lista.map(({ nombre, clase, servidor, segundos, ultima_vez, sesiones, dias }) => ({
        nombre,
        clase,
        ...(servidor ? { servidor } : {}),
        segundos,
        ultima_vez,
        sesiones,
        ...(dias && Object.keys(dias).length > 0 ? { dias: Object.fromEntries(Object.entries(dias).sort()) } : {}),
      })),
    ]),
  );
}
let preguntasEjemplo = structuredClone(MUESTRAS["personajes_preguntas:personajes"]);

// A server's name as the native side keeps it: trimmed, 1 to 40 characters, no control character.
function servidorEjemplo(nombre: unknown): string {
  const t = String(nombre ?? "").trim();
  if ([...t].length === 0 || [...t].length > 40 || /[\u0000-\u001f\u007f-\u009f]/.test(t)) throw "Ese nombre de servidor no vale";
  return t;
}

function sumarTiempoEjemplo(destino: PersonajeEjemplo, fuente: PersonajeEjemplo) {
  destino.segundos += fuente.segundos;
  destino.sesiones += fuente.sesiones;
  destino.ultima_vez = Math.max(destino.ultima_vez, fuente.ultima_vez);
  for (const [d, s] of Object.entries(fuente.dias ?? {})) (destino.dias ??= {})[d] = (destino.dias[d] ?? 0) + s;
}

// A session's character into its game's list: into the same character on that server, or the one
// seen before any server was known, or as a new entry.
function sumarAListaEjemplo(lista: PersonajeEjemplo[], p: PersonajeEjemplo, servidor: string) {
  const mismo = (x: PersonajeEjemplo) => x.nombre === p.nombre && x.clase === p.clase;
  const igual = lista.find((x) => mismo(x) && x.servidor === servidor);
  if (igual) return sumarTiempoEjemplo(igual, p);
  if (!lista.some((x) => mismo(x) && x.servidor)) {
    const sinServidor = lista.find((x) => mismo(x) && !x.servidor);
    if (sinServidor) {
      sinServidor.servidor = servidor;
      return sumarTiempoEjemplo(sinServidor, p);
    }
  }
  lista.push({ ...structuredClone(p), servidor });
}

function asignarEjemplo(a: Record<string, unknown>) {
  const i = preguntasEjemplo.findIndex((p) => p.id === a.id && p.juego === a.juego && p.cerrada);
  if (i < 0) throw "Esa sesión ya está asignada";
  const servidores = (a.servidores ?? {}) as Record<string, unknown>;
  const sesion = preguntasEjemplo[i];
  const elegidos = sesion.personajes.map((p) => servidorEjemplo(servidores[`${p.nombre}#${p.clase}`]));
  preguntasEjemplo = preguntasEjemplo.filter((_, j) => j !== i);
  const lista = (personajesEjemplo[sesion.juego] ??= []);
  sesion.personajes.forEach((p, j) => sumarAListaEjemplo(lista, p as PersonajeEjemplo, elegidos[j]));
  return null;
}

function moverEjemplo(a: Record<string, unknown>) {
  const hacia = servidorEjemplo(a.hacia);
  const original = personajesEjemplo[String(a.juego)];
  if (!original) throw "Ese personaje ya no está";
  if (a.desde === hacia) throw "Elige otro servidor";
  // Worked on a copy: a refusal leaves the list as it was.
  const lista = structuredClone(original);
  const i = lista.findIndex((p) => p.nombre === a.nombre && p.clase === a.clase && (p.servidor ?? "") === a.desde);
  if (i < 0) throw "Ese personaje ya no está";
  const fuente = lista[i];
  let pieza: PersonajeEjemplo;
  if (!Array.isArray(a.dias)) {
    pieza = fuente;
    lista.splice(i, 1);
  } else {
    pieza = { nombre: fuente.nombre, clase: fuente.clase, servidor: hacia, segundos: 0, ultima_vez: fuente.ultima_vez, sesiones: 0, dias: {} };
    const sesiones = fuente.sesiones;
    const total = fuente.segundos;
    for (const d of a.dias as string[]) {
      const s = fuente.dias?.[d];
      if (s === undefined) continue;
      pieza.segundos += s;
      pieza.dias![d] = s;
      delete fuente.dias![d];
    }
    if (pieza.segundos === 0) throw "Esos días no tienen horas";
    // The sessions go with the hours, in proportion, at least one.
    const k = Math.min(sesiones, Math.max(Math.round((sesiones * pieza.segundos) / Math.max(total, 1)), 1));
    pieza.sesiones = k;
    fuente.sesiones -= k;
    fuente.segundos = Math.max(0, fuente.segundos - pieza.segundos);
    if (fuente.segundos === 0) lista.splice(i, 1);
  }
  const destino = lista.find((p) => p.nombre === a.nombre && p.clase === a.clase && p.servidor === hacia);
  if (destino) sumarTiempoEjemplo(destino, pieza);
  else lista.push({ ...pieza, servidor: hacia });
  personajesEjemplo[String(a.juego)] = lista;
  return listasPersonajesEjemplo();
}

// The language asked for from this installation, kept once sent.
let idiomaPedidoEjemplo: string = MUESTRAS.idioma_pedido;

const fallarSiEscenario = () => {
  if (escenario("limite")) throw "limite";
  if (escenario("sinred")) throw "No hay conexión";
  return null;
};

// The community board's recorded answer ("emucomunidad"), or no connection with it.
function conComunidad<T>(grabada: T): T {
  if (!escenario("emucomunidad")) throw traducir("Sin conexión con la comunidad. Mira si hay internet");
  return structuredClone(grabada);
}
const nulo = () => null;

// Frame-rate measuring as the page switches it: off, the tool not fetched, no permission.
let fpsActivado = false;
let fpsPermiso = false;

// The luck box's day and memory, and each game's automatic save states, as the pages store them.
const cajaEjemplo: { dia: unknown; memoria: unknown } = { dia: MUESTRAS.caja_dia, memoria: MUESTRAS.caja_memoria };
const autoEstadosEjemplo: Record<string, { cada: number; maximo: number }> = {};
// The network test's figures, once measured; the disk page's measurement, once made.
let redMedida = false;
// The TV page's "being tested" notice, closed for the sample's version once seen.
let avisoTvVisto = false;
let discoMedido = false;

// The plug watch's and the usage data's settings as the page changes them.
const conectorEjemplo = structuredClone(MUESTRAS.conector_ajustes);
const metricasEjemplo: Record<string, boolean> = structuredClone(MUESTRAS.metricas_estado);

const estadoFps = () => ({
  ...structuredClone(MUESTRAS.fps_estado),
  activado: fpsActivado,
  descargado: fpsActivado,
  permiso: fpsPermiso || MUESTRAS.fps_estado.permiso,
});

// The recorded game's graphics settings, as its Unreal Engine file gives them on the native side
// (read in Spanish, the language of the page's texts): a copy of the file as it was appears with
// the first change written and goes with a return to the originals.
const GRAFICOS_GRABADOS = MUESTRAS["graficos_ajustes:graficos"];
type AjusteGraficos = (typeof GRAFICOS_GRABADOS.ajustes)[number];
const AJUSTES_GRAFICOS_EJEMPLO: AjusteGraficos[] = structuredClone(GRAFICOS_GRABADOS.ajustes);
// The summary the native side made of each set of values it was recorded with; another set keeps
// the first summary with its resolution and sync.
const RESUMENES_GRAFICOS = new Map(
  Object.entries(MUESTRAS as Record<string, unknown>)
    .filter(([clave]) => clave.endsWith(":graficos"))
    .map(([, v]) => v as { graficos?: typeof GRAFICOS_GRABADOS.graficos; ajustes?: AjusteGraficos[] })
    .filter((v) => v.graficos && v.ajustes)
    .map((v) => [JSON.stringify(v.ajustes!.map((a) => a.valor)), v.graficos!] as const),
);
function resumenGraficosEjemplo(): typeof GRAFICOS_GRABADOS.graficos {
  const grabado = RESUMENES_GRAFICOS.get(JSON.stringify(AJUSTES_GRAFICOS_EJEMPLO.map((a) => a.valor)));
  if (grabado) return structuredClone(grabado);
  const valor = (clave: string) => AJUSTES_GRAFICOS_EJEMPLO.find((a) => a.clave === clave)?.valor;
  return { ...structuredClone(GRAFICOS_GRABADOS.graficos), resolucion: valor("@resolucion") ?? "", vsync: valor("bUseVSync") === "1" };
}
// The overall quality sets every quality group; otherwise it is the groups' mean, as the engine
// reads it.
function calidadGeneralEjemplo(puesta: string | undefined) {
  const grupos = AJUSTES_GRAFICOS_EJEMPLO.filter((a) => /^sg\..*Quality$/.test(a.clave) && a.clave !== "sg.ResolutionQuality");
  const general = AJUSTES_GRAFICOS_EJEMPLO.find((a) => a.clave === "@calidad");
  if (!general || grupos.length === 0) return;
  if (puesta !== undefined) for (const g of grupos) g.valor = puesta;
  else general.valor = String(Math.round(grupos.reduce((n, g) => n + Number(g.valor), 0) / grupos.length));
}
let copiaGraficosEjemplo: { fecha: number; valores: Record<string, string> } | null = null;
// Before a write: the file as it was is kept, once.
function copiarGraficosEjemplo() {
  copiaGraficosEjemplo ??= { fecha: AHORA_EJEMPLO, valores: valoresGraficosEjemplo() };
}
function vistaGraficosEjemplo(noCambiados: string[] = []) {
  return {
    graficos: resumenGraficosEjemplo(),
    ajustes: structuredClone(AJUSTES_GRAFICOS_EJEMPLO),
    copia: copiaGraficosEjemplo !== null,
    copia_fecha: copiaGraficosEjemplo?.fecha ?? null,
    ...(noCambiados.length > 0 ? { no_cambiados: noCambiados } : {}),
  };
}

// The example game's presets: saved from the settings above, put in by writing their values back.
type PerfilEjemplo = { nombre: string; fecha: number; valores: Record<string, string> };
const perfilesEjemplo = { activo: MUESTRAS.graficos_perfiles.activo, perfiles: [] as PerfilEjemplo[], anterior: null as Record<string, string> | null };
function valoresGraficosEjemplo(): Record<string, string> {
  return Object.fromEntries(AJUSTES_GRAFICOS_EJEMPLO.map((a) => [a.clave, a.valor]));
}
if (escenario("presets"))
  perfilesEjemplo.perfiles.push(
    { nombre: "Alto", fecha: AHORA_EJEMPLO, valores: { "sg.ShadowQuality": "3" } },
    { nombre: "Bajo", fecha: AHORA_EJEMPLO, valores: { "sg.ShadowQuality": "0" } },
  );

// Each game's profile and replay length as the per-game card stores them; no HUD layout or
// crosshair is saved, as on the native side until the overlays keep them.
type PerfilJuegoEjemplo = { hud: string | null; mirilla: string | null; potato: string; graficos: string };
const perfilesJuegoEjemplo = {
  activo: MUESTRAS.perfil_juego.activo,
  juegos: {} as Record<string, PerfilJuegoEjemplo>,
  replay: {} as Record<string, number>,
};
function vistaPerfilJuegoEjemplo(id: string) {
  return {
    activo: perfilesJuegoEjemplo.activo,
    perfil: structuredClone(perfilesJuegoEjemplo.juegos[id] ?? { hud: null, mirilla: null, potato: "", graficos: "" }),
    replay: perfilesJuegoEjemplo.replay[id] ?? null,
    replay_general: segundosReplayEjemplo(),
    replay_max: MUESTRAS.perfil_juego.replay_max,
    huds: [...MUESTRAS.perfil_juego.huds] as string[],
    mirillas: [...MUESTRAS.perfil_juego.mirillas] as string[],
    graficos: perfilesEjemplo.perfiles.map((p) => p.nombre),
    graficos_activo: perfilesEjemplo.activo,
  };
}
function guardarPerfilJuegoEjemplo(a: Record<string, unknown>) {
  if (escenario("perfilfalla")) throw traducir("No se pudo guardar el perfil del juego");
  const id = String(a.id);
  const p = (a.perfil ?? {}) as Partial<PerfilJuegoEjemplo>;
  const perfil = { hud: p.hud ?? null, mirilla: p.mirilla ?? null, potato: p.potato ?? "", graficos: p.graficos ?? "" };
  if (perfil.hud === null && perfil.mirilla === null && perfil.potato === "" && perfil.graficos === "")
    delete perfilesJuegoEjemplo.juegos[id];
  else perfilesJuegoEjemplo.juegos[id] = perfil;
  if (typeof a.replay === "number") perfilesJuegoEjemplo.replay[id] = Math.min(7200, Math.max(5, a.replay));
  else delete perfilesJuegoEjemplo.replay[id];
  return vistaPerfilJuegoEjemplo(id);
}

function vistaPerfilesEjemplo() {
  const ahora = valoresGraficosEjemplo();
  const puesto = perfilesEjemplo.perfiles.find((p) => Object.entries(p.valores).every(([k, v]) => ahora[k] === v));
  return {
    activo: perfilesEjemplo.activo,
    perfiles: structuredClone(perfilesEjemplo.perfiles),
    puesto: puesto?.nombre ?? null,
    deshacer: perfilesEjemplo.anterior !== null,
  };
}
function ponerValoresEjemplo(valores: Record<string, string>) {
  for (const a of AJUSTES_GRAFICOS_EJEMPLO) if (valores[a.clave] !== undefined) a.valor = valores[a.clave];
}

// The social page's settings as the preview keeps them.
const canalSinEstado = {
  directo: false,
  titulo: "",
  juego: "",
  miniatura: null,
  video_directo: null,
  videos: [] as { id: string; titulo: string; fecha: number }[],
  mirado: 0,
  mirado_videos: 0,
  fallo: false,
  mirado_directo: 0,
  fin: 0,
};
type CanalPrevio = { plataforma: "twitch" | "kick" | "youtube"; id: string; nombre: string; avisos: boolean; imagen: string | null } & typeof canalSinEstado;
// Nothing followed at first, as recorded; what the preview follows is kept in memory.
let canalesSocial: CanalPrevio[] = [];
let ajustesSocial = structuredClone(MUESTRAS.socialvyr_juegos.ajustes);
// The store page's wishlist in the preview: what the page wished, newest first.
let deseadosEjemplo: { nombre: string; tienda: string; ruta: string; appid: unknown; portada: unknown }[] = [];
let estadoHud = structuredClone(MUESTRAS.hud_estado) as EstadoHud;
// The phone remote as recorded: off, no phone paired; its switches change what the native side
// would change. Pairing answers the state as it is: a code and this PC's address cannot be made up.
let movilEjemplo: EstadoMovil = structuredClone(MUESTRAS.movil_estado);
const conMovil = (cambio: Partial<EstadoMovil>) => structuredClone((movilEjemplo = { ...movilEjemplo, ...cambio }));

const aimvyrEjemplo: { partidas: unknown[]; ajustes: unknown } = { partidas: structuredClone(MUESTRAS.aimvyr_resultados), ajustes: structuredClone(MUESTRAS.aimvyr_ajustes) };

export const manejadoresEjemplo: Record<string, Manejador> = {
  ...manejadoresReplay,
  ...manejadoresBench,
  ...manejadoresDirecto,
  emuvyr_estado: () => structuredClone(MUESTRAS.emuvyr_estado),
  // Each dialog answers with what the user chose on the native side.
  emuvyr_anadir_carpeta: () => MUESTRAS.emuvyr_anadir_carpeta,
  emuvyr_anadir_emulador: () => MUESTRAS.emuvyr_anadir_emulador,
  emuvyr_quitar_carpeta: nulo,
  emuvyr_quitar_emulador: nulo,
  // The preview's library holds no emulated game, so none is missing: the picker is as if closed.
  emuvyr_localizar_juego: () => false,
  emuvyr_quitar_juego: nulo,
  emuvyr_elegir: nulo,
  emuvyr_elegir_nucleo: nulo,
  emuvyr_web: () => MUESTRAS.emuvyr_web,
  emuvyr_mando: () => structuredClone(MUESTRAS.emuvyr_mando),
  emuvyr_estados: (a) => ({ ...structuredClone(MUESTRAS.emuvyr_estados), auto: { ...(autoEstadosEjemplo[String(a.id)] ?? MUESTRAS.emuvyr_estados.auto) } }),
  emuvyr_estado_poner: () => MUESTRAS.emuvyr_estado_poner,
  // As the native side: every few minutes only where the emulator can be made to save, which the
  // recorded game cannot; "?" is the refusal the page words.
  emuvyr_estados_ajustar: (a) => {
    const cada = Number(a.cada);
    const maximo = Number(a.maximo);
    const puede = cada === 0 || ([15, 30, 45, 60].includes(cada) && MUESTRAS.emuvyr_estados.como !== null);
    if (![3, 5, 10].includes(maximo) || !puede) throw "?";
    autoEstadosEjemplo[String(a.id)] = { cada, maximo };
    return null;
  },
  emuvyr_regiones: () => structuredClone(MUESTRAS.emuvyr_regiones),
  // The fixes board as recorded from its loopback fake; the preview keeps no board of its own.
  fixvyr_inicio: () => structuredClone(MUESTRAS["fixvyr_inicio:fixvyr"]),
  fixvyr_numeros: () => structuredClone(MUESTRAS["fixvyr_numeros:fixvyr"]),
  fixvyr_apodo_sincronizar: () => structuredClone(MUESTRAS["fixvyr_apodo_sincronizar:fixvyr"]),
  fixvyr_apodo: () => MUESTRAS["fixvyr_apodo:fixvyr"],
  fixvyr_ultimos: () => structuredClone(MUESTRAS["fixvyr_ultimos:fixvyr"]),
  fixvyr_buscar: () => structuredClone(MUESTRAS["fixvyr_buscar:fixvyr"]),
  fixvyr_juego: () => structuredClone(MUESTRAS["fixvyr_juego:fixvyr"]),
  fixvyr_traducir: () => structuredClone(MUESTRAS["fixvyr_traducir:fixvyr"]),
  fixvyr_votar: () => structuredClone(MUESTRAS["fixvyr_votar:fixvyr"]),
  fixvyr_avisar: () => MUESTRAS["fixvyr_avisar:fixvyr"],
  fixvyr_fallo: () => structuredClone(MUESTRAS["fixvyr_fallo:fixvyr"]),
  fixvyr_arreglo: () => structuredClone(MUESTRAS["fixvyr_arreglo:fixvyr"]),
  fixvyr_editar: () => MUESTRAS["fixvyr_editar:fixvyr"],
  fixvyr_borrar: () => MUESTRAS["fixvyr_borrar:fixvyr"],
  fixvyr_ficha: () => structuredClone(MUESTRAS["fixvyr_ficha:fixvyr"]),
  emuvyr_comunidad_inicio: () =>
    structuredClone(escenario("emucomunidad") ? MUESTRAS["emuvyr_comunidad_inicio:emucomunidad"] : MUESTRAS.emuvyr_comunidad_inicio),
  emuvyr_comunidad_juego: (a) => {
    if (escenario("emucomunidad") && a.id === ARGUMENTOS["emuvyr_comunidad_juego:emucomunidad"].id)
      return structuredClone(MUESTRAS["emuvyr_comunidad_juego:emucomunidad"]);
    throw traducir("Este juego no se puede reconocer para compartir opiniones.");
  },
  // Without its scenario the preview reaches no community board.
  emuvyr_comunidad_opinar: () => conComunidad(MUESTRAS["emuvyr_comunidad_opinar:emucomunidad"]),
  emuvyr_comunidad_votar: () => conComunidad(MUESTRAS["emuvyr_comunidad_votar:emucomunidad"]),
  emuvyr_comunidad_borrar: () => conComunidad(MUESTRAS["emuvyr_comunidad_borrar:emucomunidad"]),
  emuvyr_comunidad_traducir: () => conComunidad(MUESTRAS["emuvyr_comunidad_traducir:emucomunidad"]),
  configuracion_interfaz: nulo,
  fallo_interfaz: nulo,
  fallo_pantalla: nulo,
  ventana_pantalla_completa: nulo,
  ventana_sala_3d: nulo,
  sistema_info: () =>
    structuredClone(
      escenario("windows") ? MUESTRAS["sistema_info:windows"] : escenario("tiendams") ? MUESTRAS["sistema_info:tiendams"] : MUESTRAS.sistema_info,
    ),
  version_app: () => VERSION_EJEMPLO,
  idioma_cambiar: nulo,
  idioma_pedido: () => (escenario("pedido") ? "otro: Euskera" : idiomaPedidoEjemplo),
  // As the native side: a language is asked for once, and a text too short to read is not sent.
  idioma_pedir: (a) => {
    fallarSiEscenario();
    const pedido = [...String(a.pedido ?? "").trim()].slice(0, 70).join("");
    if ([...pedido].length < 2) throw "texto corto";
    if (idiomaPedidoEjemplo !== "" || escenario("pedido")) throw "ya pedido";
    idiomaPedidoEjemplo = pedido;
    return null;
  },
  sugerencia_enviar: (a) => {
    fallarSiEscenario();
    if ([...String(a.texto ?? "").trim()].length < 3) throw "texto corto";
    return null;
  },
  abrir_web: nulo,
  abrir_datos: nulo,
  listar_juegos: () => JUEGOS.map((j) => ({ ...j })),
  horas_jugadas: () => horasEjemplo(),
  sesion_corta: () => MUESTRAS.sesion_corta,
  generos_guardados: (a) =>
    Object.fromEntries(
      (Array.isArray(a.appids) ? a.appids : []).filter((id) => Object.hasOwn(GENEROS_EJEMPLO, String(id))).map((id) => [id, [...GENEROS_EJEMPLO[String(id)]]]),
    ),
  generos_completar: () => MUESTRAS.generos_completar,
  // "informelento" holds the answer until the page calls window.__soltarInformeEjemplo().
  informe_estado: () => {
    if (!escenario("informelento")) return estadoInformeEjemplo();
    return new Promise((listo) => {
      window.__soltarInformeEjemplo = () => listo(estadoInformeEjemplo());
    });
  },
  informe_cambiar: (a) => {
    // A file that cannot be written keeps its switches, and the refusal says why.
    if (escenario("informefalla")) throw traducir("No se pudo guardar «{archivo}»: el disco está lleno.", { archivo: "informe.json" });
    informeEjemplo.partida = a.partida === true;
    informeEjemplo.semanal = a.semanal === true;
    return estadoInformeEjemplo();
  },
  portadas_propias: () => ({ ...portadasEjemplo }),
  completar_portadas: () => structuredClone(MUESTRAS.completar_portadas),
  imagenes_precargar: () => null,
  ficha_juego: () => structuredClone(MUESTRAS.ficha_juego),
  graficos_juego: () => resumenGraficosEjemplo(),
  graficos_ajustes: () => vistaGraficosEjemplo(),
  graficos_guardar: (a) => {
    if (a.restaurar === true) {
      if (copiaGraficosEjemplo === null) throw "No such file or directory";
      ponerValoresEjemplo(copiaGraficosEjemplo.valores);
      copiaGraficosEjemplo = null;
      return vistaGraficosEjemplo();
    }
    const cambios = (a.cambios ?? {}) as Record<string, string>;
    const claves = Object.keys(cambios).sort();
    if (claves.length > 0) copiarGraficosEjemplo();
    for (const c of claves) {
      const ajuste = AJUSTES_GRAFICOS_EJEMPLO.find((x) => x.clave === c);
      if (ajuste) ajuste.valor = cambios[c];
    }
    calidadGeneralEjemplo(cambios["@calidad"]);
    return vistaGraficosEjemplo(claves.filter((c) => !AJUSTES_GRAFICOS_EJEMPLO.some((x) => x.clave === c)));
  },
  graficos_perfiles: () => vistaPerfilesEjemplo(),
  graficos_perfil_guardar: (a) => {
    const nombre = String(a.nombre ?? "").trim().slice(0, 40);
    if (nombre === "") throw traducir("Ponle un nombre al perfil");
    const nuevo = { nombre, fecha: AHORA_EJEMPLO, valores: valoresGraficosEjemplo() };
    const i = perfilesEjemplo.perfiles.findIndex((p) => p.nombre.toLowerCase() === nombre.toLowerCase());
    if (i >= 0) perfilesEjemplo.perfiles[i] = nuevo;
    else if (perfilesEjemplo.perfiles.length >= 12) throw traducir("Como mucho {n} perfiles por juego: borra alguno antes", { n: "12" });
    else perfilesEjemplo.perfiles.push(nuevo);
    return vistaPerfilesEjemplo();
  },
  graficos_perfil_poner: (a) => {
    if (a.nombre === undefined || a.nombre === null) {
      if (perfilesEjemplo.anterior === null) throw traducir("No hay nada que deshacer");
      ponerValoresEjemplo(perfilesEjemplo.anterior);
      perfilesEjemplo.anterior = null;
      return vistaPerfilesEjemplo();
    }
    const p = perfilesEjemplo.perfiles.find((x) => x.nombre === a.nombre);
    if (!p) throw traducir("No se encuentra el perfil {n}", { n: String(a.nombre) });
    perfilesEjemplo.anterior = valoresGraficosEjemplo();
    if (Object.entries(p.valores).some(([k, v]) => perfilesEjemplo.anterior![k] !== v)) copiarGraficosEjemplo();
    ponerValoresEjemplo(p.valores);
    return vistaPerfilesEjemplo();
  },
  graficos_perfil_borrar: (a) => {
    perfilesEjemplo.perfiles = perfilesEjemplo.perfiles.filter((p) => p.nombre !== a.nombre);
    return vistaPerfilesEjemplo();
  },
  graficos_perfiles_activar: (a) => (perfilesEjemplo.activo = a.activo === true),
  perfil_juego: (a) => vistaPerfilJuegoEjemplo(String(a.id)),
  perfil_juego_guardar: (a) => guardarPerfilJuegoEjemplo(a),
  perfiles_juego_activar: (a) => (perfilesJuegoEjemplo.activo = a.activo === true),
  requisitos_niveles: () => ({ ...NIVELES_EJEMPLO }),
  requisitos_detalle: (a) => detalleEjemplo(a.id),
  sueltos_anadir_juego: () => MUESTRAS.sueltos_anadir_juego,
  // The image the user chose is the game's cover until it is taken away.
  portada_propia_elegir: (a) => (portadasEjemplo[String(a.id)] = MUESTRAS.portada_propia_elegir),
  portada_propia_quitar: (a) => {
    delete portadasEjemplo[String(a.id)];
    return null;
  },
  lanzar_juego: () => MUESTRAS.lanzar_juego,
  // No compatibility tool applies to the recorded game.
  proton_juego: () => MUESTRAS.proton_juego,
  proton_elegir: () => MUESTRAS.proton_elegir,
  protonvyr_cancelar: () => MUESTRAS.protonvyr_cancelar,
  copias_en_marcha: () => MUESTRAS.copias_en_marcha,
  listar_juegos_guardados: (a) => manejadoresEjemplo.listar_juegos(a),
  vista_al_volver: () => structuredClone(MUESTRAS.vista_al_volver),
  general_estado: () => ({ ...general }),
  general_cambiar: (a) => {
    general.bandeja = a.bandeja === true;
    general.con_windows = a.conWindows === true;
    return null;
  },
  datos_danados: () => structuredClone(MUESTRAS.datos_danados),
  // The title bar's check finds the pending update again, as the native side's would.
  buscar_novedades: () =>
    escenario("actualizacion")
      ? { ...structuredClone(MUESTRAS["buscar_novedades:actualizacion"]), version: actualizacionEjemplo() }
      : { version: null, version_error: false, envio: "", bd: false, bd_nombre: "BD-2026.12.1" },
  memoria_soltar: nulo,
  ts_iniciar: nulo,
  ts_estado: () => estadoTs(),
  ts_enviar: nulo,
  ts_micro: nulo,
  ts_cascos: nulo,
  fps_estado: () => estadoFps(),
  fps_activar: (a) => {
    fpsActivado = a.activado === true;
    return estadoFps();
  },
  // On Linux the layer's permission holds at once; Windows' holds from the next sign-in.
  fps_permiso: () => {
    if (escenario("sinpermiso")) throw "Windows no ha dado el permiso";
    if (escenario("windows")) return { ...estadoFps(), falta_reiniciar_sesion: true };
    fpsPermiso = true;
    return estadoFps();
  },
  fps_juego: () => structuredClone(MUESTRAS.fps_juego),
  fps_estimados: () => ({
    fps: 96, fps_1_bajo: 71, fps_min: 84, fps_max: 108, resolucion: "2560x1440", calidad: "alto", fuente: "tuyas", equipos: 0, partidas: 3,
    misma_gpu: false,
    por_calidad: [
      { calidad: "bajo", fps: 154, gpu: 154, cpu: null },
      { calidad: "medio", fps: 125, gpu: 125, cpu: null },
      { calidad: "alto", fps: 96, gpu: 96, cpu: null },
      { calidad: "ultra", fps: 77, gpu: 77, cpu: null },
    ],
    fps_gpu: 96, fps_cpu: null, limita: "gpu", limita_seguro: true, gpu_uso_pct: 97, sobrado: false, pantalla_hz: 144, cpu_puntera: false,
    ram_usada_gb: null, vram_usada_gb: null, ram_corta: false, vram_corta: false, escalado: null, trazado_rayos: false,
    opciones: { escalado: "DLSS", generacion: [{ nombre: "DLSS", veces: 2, factor: 1.8 }], tiene_rayos: true, rayos: 0.62 },
  }),
  estadisticas_hw: () => ({
    estado: "ok",
    datos: {
      equipos: 1240, dias: 180, actualizado: "2026-12-01",
      categorias: { gpu: [{ valor: "NVIDIA GeForce RTX 4070", equipos: 310, porcentaje: 25 }, { valor: "AMD Radeon RX 6600", equipos: 186, porcentaje: 15 }] },
      columnas: [], filas: [], permisos: { hardware: true, perifericos: true, sistema: true, juegos: true },
    },
  }),
  fps_whea: () => structuredClone(MUESTRAS.fps_whea),
  hw_panel: () => structuredClone(MUESTRAS.hw_panel),
  bateria_registro: () => structuredClone(MUESTRAS.bateria_registro),
  hud_pantallas: () => structuredClone(MUESTRAS.hud_pantallas),
  // The reading with no source for any value, as the native side answers with its main window hidden.
  hud_lectura: () => structuredClone(MUESTRAS.hud_lectura),
  hud_estado: () => structuredClone(estadoHud),
  hud_guardar: (a) => {
    const { hud, activo, siempre, juegos, pantalla, enJuego } = a as {
      hud: Partial<EstadoHud["hud"]>;
      activo: boolean;
      siempre: boolean;
      juegos?: string[] | null;
      pantalla?: string | null;
      enJuego?: boolean | null;
    };
    // As the native side reads a layout: the keys it lacks take their defaults.
    const leido = { ...structuredClone(MUESTRAS.hud_estado.hud), ...hud } as EstadoHud["hud"];
    estadoHud = {
      ...estadoHud,
      hud: leido,
      activo,
      siempre,
      juegos: juegos ?? null,
      pantalla: pantalla ?? "",
      en_juego: enJuego ?? estadoHud.en_juego,
    };
    return structuredClone(estadoHud);
  },
  hud_probar: () => null,
  hud_guardar_nombre: () => structuredClone(MUESTRAS.hud_guardar_nombre),
  hud_renombrar: () => structuredClone(MUESTRAS.hud_renombrar),
  hud_borrar: () => structuredClone(MUESTRAS.hud_borrar),
  hud_aviso_temp: () => structuredClone(MUESTRAS.hud_aviso_temp),
  hud_exportar: () => MUESTRAS.hud_exportar,
  hud_importar: () => structuredClone(MUESTRAS.hud_importar),
  // The families depend on the host's fonts: a few of a Linux desktop's.
  hud_fuentes: () => ["Cantarell", "DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Noto Sans", "Noto Sans Mono"],
  // The TV as recorded: the browser stream stopped; starting it answers the state as it is, since
  // this PC's address and a code cannot be made up. The cast answers nothing found and nothing sent.
  tvvyr_estado: () => {
    const r = structuredClone(MUESTRAS.tvvyr_estado);
    if (avisoTvVisto) r.ajustes.aviso_version = r.version;
    return r;
  },
  tvvyr_aviso_visto: () => {
    avisoTvVisto = true;
    return null;
  },
  tvvyr_guardar: (a) => structuredClone(a.ajustes ?? MUESTRAS.tvvyr_guardar),
  tvvyr_web_estado: () => structuredClone(MUESTRAS.tvvyr_web_estado),
  tvvyr_web_empezar: () => structuredClone(MUESTRAS.tvvyr_web_estado),
  tvvyr_web_parar: nulo,
  tvvyr_web_echar: () => structuredClone(MUESTRAS.tvvyr_web_echar),
  tvvyr_web_codigo: () => structuredClone(MUESTRAS.tvvyr_estado.ajustes),
  tvvyr_web_monitores: () => structuredClone(MUESTRAS.tvvyr_web_monitores),
  tvvyr_archivo_elegir: () => structuredClone(MUESTRAS.tvvyr_archivo_elegir),
  tvvyr_cast_buscar: () => [],
  tvvyr_cast_estado: () => ({ activo: false, equipo: null, fase: "", error: null, cortafuegos: false }),
  tvvyr_cast_enviar: () => ({ activo: false, equipo: null, fase: "", error: null, cortafuegos: false }),
  tvvyr_cast_parar: nulo,
  movil_estado: () => structuredClone(movilEjemplo),
  movil_encender: (a) => conMovil({ encendido: a.si === true }),
  movil_raton: (a) => conMovil({ raton: a.si === true }),
  movil_vibracion: (a) => conMovil({ vibracion: movilEjemplo.encendido && a.si === true }),
  movil_mando: () => conMovil({}),
  movil_vincular: () => conMovil({}),
  movil_renombrar: (a) => conMovil({ moviles: movilEjemplo.moviles.map((m) => (m.id === a.id ? { ...m, nombre: String(a.nombre) } : m)) }),
  movil_quitar: (a) => conMovil({ moviles: movilEjemplo.moviles.filter((m) => m.id !== a.id) }),
  socialvyr_lista: () => structuredClone(canalesSocial),
  socialvyr_anadir: (a) => {
    const id = (String(a.texto).trim().split("/").filter(Boolean).pop() ?? "").replace(/^@/, "").toLowerCase().slice(0, 25) || "canal";
    const canal = { plataforma: "twitch" as const, id, nombre: id, avisos: true, imagen: null };
    if (!canalesSocial.some((c) => c.plataforma === canal.plataforma && c.id === canal.id))
      canalesSocial = [...canalesSocial, { ...canalSinEstado, ...canal }];
    return canal;
  },
  socialvyr_quitar: (a) => {
    canalesSocial = canalesSocial.filter((c) => !(c.plataforma === a.plataforma && c.id === a.id));
    return null;
  },
  socialvyr_avisos: (a) => {
    canalesSocial = canalesSocial.map((c) => (c.plataforma === a.plataforma && c.id === a.id ? { ...c, avisos: a.si === true } : c));
    return null;
  },
  socialvyr_actualizar: () => {
    // The poll's end, as the native side announces it (nothing to tell outside a page).
    if (typeof window !== "undefined")
      setTimeout(() => window.dispatchEvent(new CustomEvent("ejemplo:socialvyr", { detail: null })), 300);
    return null;
  },
  socialvyr_imagenes: () => structuredClone(MUESTRAS.socialvyr_imagenes),
  shopvyr_generos: () => structuredClone(MUESTRAS.shopvyr_generos),
  shopvyr_buscar: () => structuredClone(MUESTRAS.shopvyr_buscar),
  shopvyr_abrir: () => null,
  shopvyr_deseados_claves: () => deseadosEjemplo.map((d) => `${d.tienda}:${d.ruta}`),
  shopvyr_desear: (a) => {
    const dados = (Array.isArray(a.juegos) ? a.juegos : []) as typeof deseadosEjemplo;
    deseadosEjemplo = deseadosEjemplo.filter((d) => !dados.some((x) => x.tienda === d.tienda && x.ruta === d.ruta));
    if (a.si) deseadosEjemplo = [...dados].reverse().concat(deseadosEjemplo);
    return null;
  },
  // No Steam account in the preview: the wished games bare, without prices.
  shopvyr_deseados: () => ({
    juegos: deseadosEjemplo.map((d) => ({
      tienda: d.tienda, appid: d.appid ?? null, nombre: d.nombre, portada: d.portada ?? null, fondo: null,
      precios: [{ tienda: d.tienda, ruta: d.ruta, gratis: false, precio: null, precio_antes: null, descuento: 0, centimos: null, divisa: "" }],
      opinion: null, opinion_pct: null, opinion_nota: 0, opiniones: 0, nota_gog: null, fecha: null, generos: [], descripcion: "",
      desarrolladores: [], idioma: null, deseado_steam: false, tienes: [], gratis_lootvyr: null,
    })),
    steam: "sin_cuenta",
    fallos: [],
  }),
  shopvyr_ficha: () => structuredClone(MUESTRAS.shopvyr_ficha),
  tvvyr_red_publica: () => structuredClone(MUESTRAS.tvvyr_red_publica),
  tvvyr_panel: () => MUESTRAS.tvvyr_panel,
  socialvyr_abrir: () => null,
  socialvyr_ver: () => null,
  atajos_estado: () => structuredClone(MUESTRAS.atajos_estado),
  atajos_cambiar: () => structuredClone(MUESTRAS.atajos_cambiar),
  mirilla_estado: () => structuredClone(MUESTRAS.mirilla_estado),
  mirilla_guardar: () => structuredClone(MUESTRAS.mirilla_guardar),
  mirilla_probar: () => null,
  mirilla_guardar_nombre: () => structuredClone(MUESTRAS.mirilla_guardar_nombre),
  mirilla_renombrar: () => structuredClone(MUESTRAS.mirilla_renombrar),
  mirilla_borrar: () => structuredClone(MUESTRAS.mirilla_borrar),
  mirilla_exportar: () => MUESTRAS.mirilla_exportar,
  mirilla_importar: () => structuredClone(MUESTRAS.mirilla_importar),
  // The fixture machine's Steam has no Counter-Strike 2 settings.
  mirilla_de_cs2: () => structuredClone(MUESTRAS.mirilla_de_cs2),
  socialvyr_juegos: () => ({ ...structuredClone(MUESTRAS.socialvyr_juegos), ajustes: structuredClone(ajustesSocial) }),
  socialvyr_juegos_guardar: (a) => {
    ajustesSocial = structuredClone(a.ajustes) as typeof ajustesSocial;
    return null;
  },
  // The state before the watch's first tick, and the settings of a missing file.
  conector_estado: () => structuredClone(MUESTRAS.conector_estado),
  conector_ajustes: () => structuredClone(conectorEjemplo),
  conector_cambiar: (a) => {
    Object.assign(conectorEjemplo, { activo: a.activo === true, cargada: a.cargada === true, sonido: a.sonido === true });
    return structuredClone(conectorEjemplo);
  },
  metricas_estado: () => structuredClone(metricasEjemplo),
  // Sending is on in the preview (contribuir_estado says so): the hall follows the Aimvyr switch.
  aimvyr_hall: () => ({ ...structuredClone(MUESTRAS.aimvyr_hall), activo: metricasEjemplo.aimvyr !== false }),
  // The aim trainer keeps its runs and settings for the preview's life.
  aimvyr_resultados: () => structuredClone(aimvyrEjemplo.partidas),
  aimvyr_guardar: (a) => {
    aimvyrEjemplo.partidas.push(structuredClone(a.resultado));
    return structuredClone(aimvyrEjemplo.partidas);
  },
  aimvyr_borrar: (a) => {
    aimvyrEjemplo.partidas = aimvyrEjemplo.partidas.filter((p) => (p as { fecha?: unknown }).fecha !== a.fecha);
    return structuredClone(aimvyrEjemplo.partidas);
  },
  aimvyr_ajustes: () => structuredClone(aimvyrEjemplo.ajustes),
  aimvyr_ajustes_guardar: (a) => {
    aimvyrEjemplo.ajustes = structuredClone(a.ajustes);
    return null;
  },
  aimvyr_compartir: () => structuredClone(MUESTRAS.aimvyr_compartir),
  aimvyr_ticket: nulo,
  aimvyr_ranking: () => structuredClone(MUESTRAS.aimvyr_ranking),
  aimvyr_sensibilidades: () => structuredClone(MUESTRAS.aimvyr_sensibilidades),
  hud_fps_propios: nulo,
  // A measurement answers the profile with its figures, which the profile then keeps.
  red_medir: () => {
    redMedida = true;
    return structuredClone(MUESTRAS.red_medir);
  },
  metricas_cambiar: (a) => {
    if (escenario("discolleno")) throw traducir("No se pudo guardar «{archivo}»: el disco está lleno.", { archivo: "metricas.json" });
    if (a.metricas && typeof a.metricas === "object" && !Array.isArray(a.metricas)) Object.assign(metricasEjemplo, a.metricas);
    return null;
  },
  red_parar: nulo,
  sensores_avanzados: () => (escenario("sensoresviejos") ? sensoresViejos() : structuredClone(MUESTRAS.sensores_avanzados)),
  sensores_avanzados_activar: () => ({ ...sensoresViejos(), version: 17, actualizar: false }),
  sensores_avanzados_quitar: () => structuredClone(MUESTRAS.sensores_avanzados_quitar),
  potato_plus_entrar: nulo,
  potato_al_jugar: nulo,
  potato_al_iniciar: nulo,
  // The known extras the call names, in their own order; any other is left out.
  potato_plus_extras: (a) => {
    const pedidos = Array.isArray(a.extras) ? a.extras : [];
    general.plus_extras = MUESTRAS.general_estado.plus_extras.filter((e) => pedidos.includes(e));
    return null;
  },
  aviso_remoto: () => MUESTRAS.aviso_remoto,
  hw_estado: () => structuredClone(redMedida ? MUESTRAS.red_medir : MUESTRAS.hw_estado),
  hw_refrescar: nulo,
  // The deals feed: a few entries of a feed as the native side lists them.
  lootvyr_nuevos: () => 3,
  lootvyr_lista: () => structuredClone(LOOT_PREVIA),
  lootvyr_lista_vieja: () => null,
  lootvyr_visto: nulo,
  lootvyr_revisar: () => [],
  lootvyr_ajustes: () => ({ avisos: false, abrir_en: "", ocultas: [] }),
  lootvyr_cambiar: nulo,
  lootvyr_actualizar: nulo,
  lootvyr_abrir: () => false,
  lootvyr_marcar: nulo,
  lootvyr_detalle: () => ({ minimo: null, recomendado: null, nivel: "sin_datos", estimacion: null }),
  clasificar_ocultos: () => [
    { id: "steam:1070560", nombre: "Steam Linux Runtime", es_juego: false },
    { id: "epic:unreal", nombre: "Unreal Tournament", es_juego: true },
  ],
  clasificar_devolver: nulo,
  clasificar_quitar: nulo,
  contribuir_estado: () => ({
    ...structuredClone(MUESTRAS.contribuir_estado),
    activado: true,
    ultimo_envio: "2026-12-01 18:04",
    ...(escenario("sindestino") ? { activado: false, destino: false } : {}),
  }),
  contribuir_cambiar: nulo,
  sueltos_estado: () => ({ ...structuredClone(MUESTRAS.sueltos_estado), carpetas: ["/home/jugador/Juegos"] }),
  sueltos_quitar_carpeta: nulo,
  sueltos_anadir_carpeta: () => MUESTRAS.sueltos_anadir_carpeta,
  sueltos_pendiente: nulo,
  savevyr_estado: () => ({ ...savevyr }),
  savevyr_cambiar: (a) => {
    savevyr.al_cerrar = a.alCerrar === true;
    savevyr.config = a.config === true;
    return null;
  },
  savevyr_auto: (a) => !savevyr.sin_auto.includes(String(a.id)),
  savevyr_no_es_del_juego: nulo,
  savevyr_extra: (a) => {
    const c = a.cambio as { id?: unknown; auto?: unknown; copias?: unknown } | null;
    if (!c || typeof c.id !== "string") return null;
    if (typeof c.auto === "boolean") {
      savevyr.sin_auto = savevyr.sin_auto.filter((id) => id !== c.id);
      if (!c.auto) savevyr.sin_auto.push(c.id);
    }
    if ("copias" in c) {
      if (typeof c.copias === "number") savevyr.copias_juego[c.id] = c.copias;
      else delete savevyr.copias_juego[c.id];
    }
    return null;
  },
  savevyr_resumen: () => resumenEjemplo(),
  savevyr_respaldar: (a) => {
    if (a.id === "steam:730") throw "No se pudo hacer la copia: el disco está lleno";
    return { ...copiaNuevaEjemplo("manual", "manual") };
  },
  savevyr_exportar: (a) => {
    if (escenario("cancelar")) return null;
    if (a.modo === "juego" && typeof a.id !== "string") throw "Elige un juego";
    return { copias: a.modo === "ultimas" ? 3 : 6, bytes: 125_000_000, carpeta: "/media/pendrive/Vornelle Kestrun - Copias 2026-12-06" };
  },
  savevyr_partidas: () => ({
    ubicaciones: ubicacionesEjemplo.map((u) => ({ ...u })),
    copias: copiasEjemplo.map((c) => ({ ...c })),
  }),
  savevyr_borrar: (a) => {
    const i = copiasEjemplo.findIndex((x) => x.archivo === a.archivo);
    if (i < 0) throw "Esa copia ya no existe";
    copiasEjemplo.splice(i, 1);
    return null;
  },
  savevyr_mostrar_copia: nulo,
  savevyr_abrir_ruta: nulo,
  savevyr_anadir_carpeta: () => MUESTRAS.savevyr_anadir_carpeta,
  savevyr_quitar_carpeta: nulo,
  savevyr_carpeta_copiar: (a) => {
    const u = ubicacionesEjemplo.find((x) => x.ruta === a.ruta);
    if (u) u.copiar = a.copiar === true;
    return null;
  },
  savevyr_fijar: (a) => {
    const c = copiasEjemplo.find((x) => x.archivo === a.archivo);
    if (!c) throw "Esa copia ya no existe";
    c.fijada = a.fijar === true;
    return null;
  },
  huecos_estado: () => structuredClone(huecosEjemplo),
  huecos_cambiar: (a) => {
    if (typeof a.n !== "number") return null;
    if (!huecosEjemplo.lista.some((h) => h.n === a.n))
      huecosEjemplo.lista.push({ n: a.n, nombre: `Hueco ${a.n}`, fecha: Math.floor(Date.now() / 1000), tamano: 0 });
    huecosEjemplo.activo = a.n;
    return null;
  },
  huecos_renombrar: (a) => {
    const h = huecosEjemplo.lista.find((x) => x.n === a.n);
    if (!h) throw "Ese hueco no existe";
    h.nombre = String(a.nombre ?? "").trim().slice(0, 40) || `Hueco ${h.n}`;
    return null;
  },
  huecos_borrar: (a) => {
    if (a.n === huecosEjemplo.activo) throw "No se puede borrar el hueco puesto: cambia antes a otro";
    const i = huecosEjemplo.lista.findIndex((x) => x.n === a.n);
    if (i < 0) throw "Ese hueco no existe";
    huecosEjemplo.lista.splice(i, 1);
    return null;
  },
  savevyr_elegir_carpeta: () => structuredClone(MUESTRAS.savevyr_elegir_carpeta),
  savevyr_abrir_copias: nulo,
  savevyr_grandes: () =>
    escenario("grande") ? [{ id: "steam:1245620", nombre: "Elden Ring", tamano: 3 * 1024 ** 3 }] : structuredClone(MUESTRAS.savevyr_grandes),
  savevyr_grande_decidir: () => MUESTRAS.savevyr_grande_decidir,
  // Once measured, the page reads the measurement back.
  diskvyr_estado: () => structuredClone(discoMedido ? MUESTRAS.diskvyr_medir : MUESTRAS.diskvyr_estado),
  diskvyr_medir: () => {
    discoMedido = true;
    return structuredClone(MUESTRAS.diskvyr_medir);
  },
  // The recorded library's game folders hold nothing.
  diskvyr_dentro: () => structuredClone(MUESTRAS.diskvyr_dentro),
  diskvyr_abrir: nulo,
  diskvyr_parar: nulo,
  diskvyr_desinstalar: nulo,
  estados_actualizacion: () => structuredClone(MUESTRAS.estados_actualizacion),
  opciones_lanzar: () => structuredClone(opcionesLanzarEjemplo),
  opciones_lanzar_guardar: (a) => {
    opcionesLanzarEjemplo.opciones = structuredClone(a.opciones as OpcionesLanzar["opciones"]);
    return structuredClone(opcionesLanzarEjemplo);
  },
  opciones_lanzar_cpu: (a) => {
    opcionesLanzarEjemplo.cpu = structuredClone(a.cpu as OpcionesLanzar["cpu"]);
    return structuredClone(opcionesLanzarEjemplo);
  },
  steam_dudosos: () => structuredClone(MUESTRAS.steam_dudosos),
  // No program of the preview carries an icon, and no store dated its games.
  iconos_juegos: () => structuredClone(MUESTRAS.iconos_juegos),
  fechas_salida: () => structuredClone(MUESTRAS.fechas_salida),
  xbox_game_pass: () => structuredClone(MUESTRAS.xbox_game_pass),
  descubiertos_pendientes: () => structuredClone(MUESTRAS.descubiertos_pendientes),
  descubierto_responder: nulo,
  abrir_carpeta: nulo,
  abrir_descargas: nulo,
  caja_dia: () => structuredClone(cajaEjemplo.dia),
  caja_dia_guardar: (a) => {
    cajaEjemplo.dia = structuredClone(a.dia);
    return null;
  },
  caja_memoria: () => structuredClone(cajaEjemplo.memoria),
  caja_memoria_guardar: (a) => {
    cajaEjemplo.memoria = structuredClone(a.memoria);
    return null;
  },
  suerte_logros: () => structuredClone(MUESTRAS.suerte_logros),
  // The saves the copy replaces are kept first in a copy of their own, as the native side keeps them.
  savevyr_restaurar: () => {
    copiaNuevaEjemplo("antes de restaurar", "antes_de_restaurar");
    return true;
  },
  actualizacion_canal: () => structuredClone(MUESTRAS.actualizacion_canal),
  actualizacion_canal_cambiar: nulo,
  actualizacion_buscar: () => (escenario("actualizacion") ? actualizacionEjemplo() : null),
  actualizacion_auto: nulo,
  actualizacion_pendiente: () => (escenario("actualizacion") ? actualizacionEjemplo() : structuredClone(MUESTRAS.actualizacion_pendiente)),
  // Downloaded where the native side leaves it, or installed in place (answering nothing).
  actualizacion_instalar: () =>
    escenario("actualizacion") && !escenario("windows") ? structuredClone(MUESTRAS["actualizacion_instalar:actualizacion"]) : null,
  discord_cambiar: nulo,
  configuracion_exportar: () => MUESTRAS.configuracion_exportar,
  configuracion_importar: () => structuredClone(MUESTRAS.configuracion_importar),
  // SOBREMESA's settings waiting in the cloud ("nube"), as the native side offered, brought and read
  // them back; dated three days before the page's clock, as they are before the fixture machine's.
  configuracion_pendiente: () =>
    escenario("nube") && !ajustesNubeElegidos ? conFechaDeNube(MUESTRAS["configuracion_pendiente:nube"]) : null,
  configuracion_elegir: (a) => {
    if (a.opcion !== "traer") return null;
    ajustesNubeElegidos = true;
    return conFechaDeNube(MUESTRAS["configuracion_elegir:nube"]);
  },
  configuracion_recuperar: () => (escenario("vacia") ? null : conFechaDeNube(MUESTRAS["configuracion_recuperar:nube"])),
  configuracion_volver_a_elegir: () => {
    ajustesNubeElegidos = false;
    return null;
  },
  reiniciar_kestrun: nulo,
  nube_estado: () => estadoNubeEjemplo(),
  nube_detalles: () => detallesNubeEjemplo(),
  nube_quitar_equipo: (a) => {
    if (a.id === OTRO_EQUIPO) otroEquipoQuitado = true;
    return null;
  },
  nube_remota: () => (escenario("nubeconectada") ? remotaEjemplo() : structuredClone(MUESTRAS.nube_remota)),
  nube_antes_de_jugar: () =>
    escenario("nubeconectada") && escenario("nubenueva") ? remotaEjemplo() : structuredClone(MUESTRAS.nube_antes_de_jugar),
  nube_restaurar: () => true,
  nube_sincronizar: (a) => {
    sincronizarNube = a.si === true;
    return null;
  },
  nube_desconectar: () => {
    nubeDesconectada = true;
    return null;
  },
  nube_conectar: () =>
    escenario("nubeespera")
      ? new Promise((_, rechazar) => {
          cancelarConexionEjemplo = () => rechazar(traducir("Conexión cancelada."));
        })
      : null,
  nube_cancelar_conectar: () => {
    cancelarConexionEjemplo?.();
    cancelarConexionEjemplo = null;
    return null;
  },
  bienvenida_terminar: nulo,
  test_bd_publica: () => structuredClone(MUESTRAS["test_bd_publica:actualizacion"]),
  test_enviar_ahora: () => MUESTRAS.test_enviar_ahora,
  test_ultimo_envio: nulo,
  test_bienvenida: nulo,
  test_borrar_caches: () => MUESTRAS.test_borrar_caches,
  abrir_chats: nulo,
  abrir_opciones_chat: nulo,
  chat_abrir_enlace: nulo,
  chat_acoplar: nulo,
  chat_activo: () => "discord",
  chat_cambiar: nulo,
  chat_cerrar: nulo,
  chat_cerrar_panel: nulo,
  chat_cerrar_sesion: nulo,
  chat_desconectar_todo: nulo,
  chat_estado: () => ({ ajustes: { ...chat.ajustes }, cargados: [...chat.cargados] }),
  chat_integrado: () => ({ acoplado: chat.ajustes.acoplado, abierto: chat.ajustes.acoplado }),
  chat_silenciar: nulo,
  chat_tapar: nulo,
  chat_zona: nulo,
  personajes_juegos: () => listasPersonajesEjemplo(),
  personajes_preguntas: () => structuredClone(preguntasEjemplo),
  personajes_asignar: asignarEjemplo,
  personajes_mover: moverEjemplo,
  // No public list of servers is installed, and a proposal is not sent while contributing is off.
  personajes_servidores_publicos: () => structuredClone(MUESTRAS["personajes_servidores_publicos:personajes"]),
  personajes_proponer_servidor: () => MUESTRAS["personajes_proponer_servidor:personajes"],
};

// What this build always refuses, the preview refuses in the native side's recorded words.
for (const [cmd, texto] of Object.entries(RECHAZOS))
  manejadoresEjemplo[cmd] = () => {
    throw texto;
  };

declare global {
  interface Window {
    __llamadasEjemplo?: { cmd: string; args: Record<string, unknown> }[];
    __soltarInformeEjemplo?: () => void;
  }
}

/** Answers a command as the application would; null for a command without a handler. */
export async function responderEjemplo(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  if (typeof window !== "undefined") (window.__llamadasEjemplo ??= []).push({ cmd, args: structuredClone(args) });
  const manejador = Object.hasOwn(manejadoresEjemplo, cmd) ? manejadoresEjemplo[cmd] : undefined;
  return manejador ? manejador(args) : null;
}
