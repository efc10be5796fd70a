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
//   perfilfalla   saving a game's profile is refused
//   informelento  the week's report answers only when the page calls window.__soltarInformeEjemplo()
//   informefalla  a report switch's change cannot be written
//   semanavacia   nothing was played in the last seven days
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
// ("nubecaducada"), the update ("actualizacion") and the emulator community ("emucomunidad") are
// situations recorded on machines of their own, against loopback fakes of those services: each
// scenario serves its recordings and keeps what its actions change. The others are samples of
// their own, checked against the commands' declarations by that test: actions on what the fixture
// machine lacks (a game's graphics file, an Ankama game, a clip cloud) or that would act on the
// host (dialogs, opening programs, launching, measuring runs, installing); reads of parts not
// built yet; and reads whose native answer depends on the host (the sensors' readings, the
// decoders present).
import { traducir } from "./idioma";
import { escenario } from "./plataforma";
import MUESTRAS from "./muestras.json";
import ARGUMENTOS from "./muestras_argumentos.json";
import { manejadoresBench } from "./vistaPreviaBench";
import { manejadoresReplay, segundosReplayEjemplo } from "./vistaPreviaReplay";
import { manejadoresDirecto } from "./vistaPreviaDirecto";
import type { Actualizacion, Copia, EstadoNube, OpcionesLanzar, Remota } from "./formas.gen";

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

// The waiting link's cancellation, while one waits.
let cancelarConexionEjemplo: (() => void) | null = null;

// What the user changed of the linked cloud here: the upload switch, the account unlinked.
let sincronizarNube: boolean | null = null;
let nubeDesconectada = false;

function estadoNubeEjemplo(): EstadoNube {
  let estado: EstadoNube = structuredClone(MUESTRAS.nube_estado);
  if (escenario("nubecaducada")) estado = structuredClone(MUESTRAS["nube_estado:nubecaducada"]);
  else if (escenario("nubeconectada")) estado = structuredClone(MUESTRAS["nube_estado:nubeconectada"]);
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
  ...(escenario("personajes") ? [["ankama:dofus", "ankama", "Dofus", true]] : []),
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

// The report switches as the native side keeps them; "informefalla" writes no change.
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

// The characters of the Ankama sample game and one session waiting for its server.
type PersonajeEjemplo = { nombre: string; clase: string; servidor?: string; segundos: number; ultima_vez: number; sesiones: number; dias?: Record<string, number> };
const diaEjemplo = (hace: number) => new Date((AHORA_EJEMPLO - hace * DIA) * 1000).toISOString().slice(0, 10);
const personajesEjemplo: Record<string, PersonajeEjemplo[]> = {
  "ankama:dofus": [
    { nombre: "Kelvar", clase: "Sram", servidor: "Tylezia", segundos: 12_600, ultima_vez: AHORA_EJEMPLO - DIA, sesiones: 6, dias: { [diaEjemplo(3)]: 9_000, [diaEjemplo(1)]: 3_600 } },
    { nombre: "Mirelle", clase: "Eniripsa", servidor: "Draconiros", segundos: 5_400, ultima_vez: AHORA_EJEMPLO - 2 * DIA, sesiones: 2, dias: { [diaEjemplo(2)]: 5_400 } },
  ],
};
let preguntasEjemplo = [
  {
    id: AHORA_EJEMPLO - 3600,
    juego: "ankama:dofus",
    personajes: [{ nombre: "Kelvar", clase: "Sram", segundos: 2_700, ultima_vez: AHORA_EJEMPLO - 600, sesiones: 1 }],
    cerrada: true,
    opciones: ["Tylezia", "Draconiros"],
    propuesto: "Tylezia" as string | null,
  },
];

function moverEjemplo(a: Record<string, unknown>) {
  const lista = personajesEjemplo[String(a.juego)];
  const hacia = String(a.hacia).trim();
  if (!lista) throw "Ese personaje ya no está";
  if (a.desde === hacia) throw "Elige otro servidor";
  const fuente = lista.find((p) => p.nombre === a.nombre && p.clase === a.clase && (p.servidor ?? "") === a.desde);
  if (!fuente) throw "Ese personaje ya no está";
  const dias = Array.isArray(a.dias) ? (a.dias as string[]).filter((d) => fuente.dias?.[d] !== undefined) : null;
  if (dias && dias.length === 0) throw "Esos días no tienen horas";
  const pieza: PersonajeEjemplo = dias
    ? { ...fuente, servidor: hacia, segundos: 0, sesiones: 1, dias: {} }
    : { ...fuente, servidor: hacia };
  if (dias) {
    for (const d of dias) {
      pieza.segundos += fuente.dias![d];
      pieza.dias![d] = fuente.dias![d];
      delete fuente.dias![d];
    }
    fuente.segundos -= pieza.segundos;
    fuente.sesiones = Math.max(0, fuente.sesiones - 1);
  }
  const resto = lista.filter((p) => p !== fuente || (dias !== null && fuente.segundos > 0));
  const destino = resto.find((p) => p.nombre === a.nombre && p.clase === a.clase && p.servidor === hacia);
  if (destino) {
    destino.segundos += pieza.segundos;
    destino.sesiones += pieza.sesiones;
    for (const [d, s] of Object.entries(pieza.dias ?? {})) (destino.dias ??= {})[d] = (destino.dias[d] ?? 0) + s;
  } else {
    resto.push(pieza);
  }
  personajesEjemplo[String(a.juego)] = resto;
  return structuredClone(personajesEjemplo);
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
function lecturaHudVacia() {
  const nulos = Object.fromEntries(
    ["fps", "frametime_ms", "cpu_uso", "cpu_mhz", "gpu_uso", "gpu_mhz", "gpu_mem_mhz", "gpu_temp", "gpu_ventilador", "gpu_consumo",
      "vram_gb", "vram_total_gb", "ram_gb", "ram_total_gb", "cpu_temp", "cpu_consumo_w", "ram_temp", "gpu_hotspot", "gpu_vram_temp",
      "gpu_consumo_w", "cpu_vcore", "cpu_ventilador", "placa_vrm", "placa_chipset", "placa_sistema", "placa_bomba", "cpu_ppt", "cpu_tdc",
      "cpu_edc", "cpu_soc_v", "cpu_fclk"].map((k) => [k, null]),
  );
  return { ...nulos, programas: [], fuentes: {}, alerta_conector: null, alerta_temp: null, baterias: [], bateria_equipo: null };
}

// The luck box's day and memory, and each game's automatic save states, as the pages store them.
const cajaEjemplo: { dia: unknown; memoria: unknown } = { dia: MUESTRAS.caja_dia, memoria: MUESTRAS.caja_memoria };
const autoEstadosEjemplo: Record<string, { cada: number; maximo: number }> = {};

// The plug watch's and the usage data's settings as the page changes them.
const conectorEjemplo = structuredClone(MUESTRAS.conector_ajustes);
const metricasEjemplo: Record<string, boolean> = structuredClone(MUESTRAS.metricas_estado);

const estadoFps = () => ({ ...structuredClone(MUESTRAS.fps_estado), activado: fpsActivado, descargado: fpsActivado });

// A game's graphics settings as an Unreal Engine game's file gives them: a copy of the untouched
// settings appears with the first save and goes with a return to the originals.
const AJUSTES_GRAFICOS_EJEMPLO = [
  { clave: "@resolucion", nombre: "Resolución", grupo: "Pantalla", tipo: "lista", valor: "2048x1152",
    opciones: [["1920x1080", "1920x1080"], ["2560x1440", "2560x1440"], ["2048x1152", "Actual (2048x1152)"]],
    min: null, max: null, paso: null, principal: true, pantalla: true, interno: false },
  { clave: "bUseVSync", nombre: "VSync", grupo: "Pantalla", tipo: "si_no", valor: "0", opciones: [], min: null, max: null,
    paso: null, principal: true, pantalla: true, interno: false },
  { clave: "sg.ResolutionQuality", nombre: "Escala de resolución (%)", grupo: "Pantalla", tipo: "numero", valor: "87.5",
    opciones: [], min: 25, max: 100, paso: 1, principal: false, pantalla: true, interno: false },
  { clave: "sg.ShadowQuality", nombre: "Sombras", grupo: "Calidad", tipo: "lista", valor: "3",
    opciones: [["0", "Bajo"], ["1", "Medio"], ["2", "Alto"], ["3", "Épico"]], min: null, max: null, paso: null,
    principal: false, pantalla: false, interno: false },
];
let copiaGraficosEjemplo: number | null = null;
function vistaGraficosEjemplo(noCambiados: string[] = []) {
  return {
    graficos: {
      motor: "Unreal Engine",
      origen: "C:\\Users\\jugador\\AppData\\Local\\Cumbre\\Saved\\Config\\Windows\\GameUserSettings.ini",
      calidad: "ultra",
      resolucion: AJUSTES_GRAFICOS_EJEMPLO[0].valor,
      pantalla: null,
      vsync: AJUSTES_GRAFICOS_EJEMPLO[1].valor === "1",
      escalado: null,
      generacion_frames: null,
      trazado_rayos: null,
    },
    ajustes: structuredClone(AJUSTES_GRAFICOS_EJEMPLO),
    copia: copiaGraficosEjemplo !== null,
    copia_fecha: copiaGraficosEjemplo,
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

export const manejadoresEjemplo: Record<string, Manejador> = {
  ...manejadoresReplay,
  ...manejadoresBench,
  ...manejadoresDirecto,
  emuvyr_estado: () => structuredClone(MUESTRAS.emuvyr_estado),
  emuvyr_anadir_carpeta: () => false,
  emuvyr_anadir_emulador: () => false,
  emuvyr_quitar_carpeta: nulo,
  emuvyr_quitar_emulador: nulo,
  emuvyr_elegir: nulo,
  emuvyr_elegir_nucleo: nulo,
  emuvyr_web: nulo,
  emuvyr_mando: () => structuredClone(MUESTRAS.emuvyr_mando),
  emuvyr_estados: (a) => ({ ...structuredClone(MUESTRAS.emuvyr_estados), auto: { ...(autoEstadosEjemplo[String(a.id)] ?? MUESTRAS.emuvyr_estados.auto) } }),
  emuvyr_estado_poner: nulo,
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
  generos_guardados: (a) =>
    Object.fromEntries(
      (Array.isArray(a.appids) ? a.appids : []).filter((id) => Object.hasOwn(GENEROS_EJEMPLO, String(id))).map((id) => [id, [...GENEROS_EJEMPLO[String(id)]]]),
    ),
  generos_completar: nulo,
  // "informelento" holds the answer until the page calls window.__soltarInformeEjemplo().
  informe_estado: () => {
    if (!escenario("informelento")) return estadoInformeEjemplo();
    return new Promise((listo) => {
      window.__soltarInformeEjemplo = () => listo(estadoInformeEjemplo());
    });
  },
  informe_cambiar: (a) => {
    // A file that cannot be written keeps its switches, and the answer says so.
    if (escenario("informefalla")) return estadoInformeEjemplo();
    informeEjemplo.partida = a.partida === true;
    informeEjemplo.semanal = a.semanal === true;
    return estadoInformeEjemplo();
  },
  portadas_propias: () => structuredClone(MUESTRAS.portadas_propias),
  completar_portadas: () => structuredClone(MUESTRAS.completar_portadas),
  imagenes_precargar: () => null,
  ficha_juego: () => structuredClone(MUESTRAS.ficha_juego),
  graficos_ajustes: () => vistaGraficosEjemplo(),
  graficos_guardar: (a) => {
    if (a.restaurar === true) {
      if (copiaGraficosEjemplo === null) throw "No such file or directory";
      copiaGraficosEjemplo = null;
      return vistaGraficosEjemplo();
    }
    const cambios = (a.cambios ?? {}) as Record<string, string>;
    const claves = Object.keys(cambios).sort();
    for (const c of claves) {
      const ajuste = AJUSTES_GRAFICOS_EJEMPLO.find((x) => x.clave === c);
      if (ajuste) ajuste.valor = cambios[c];
    }
    if (claves.length > 0) copiaGraficosEjemplo ??= AHORA_EJEMPLO;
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
  // The preview has no file dialog: as if the user cancelled it.
  sueltos_anadir_juego: () => false,
  portada_propia_elegir: nulo,
  portada_propia_quitar: nulo,
  lanzar_juego: nulo,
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
  fps_permiso: () => {
    if (escenario("sinpermiso")) throw "Windows no ha dado el permiso";
    return { ...estadoFps(), falta_reiniciar_sesion: true };
  },
  fps_juego: () => structuredClone(MUESTRAS.fps_juego),
  fps_whea: () => structuredClone(MUESTRAS.fps_whea),
  hw_panel: () => structuredClone(MUESTRAS.hw_panel),
  bateria_registro: () => structuredClone(MUESTRAS.bateria_registro),
  hud_pantallas: () => structuredClone(MUESTRAS.hud_pantallas),
  // The reading with no source for any value, as a machine without sensors answers.
  hud_lectura: () => lecturaHudVacia(),
  // The overlay's settings belong to the sensors part, not built yet.
  hud_estado: () => ({
    activo: false,
    hud: {},
    juegos: null,
    siempre: false,
    pantalla: "",
    guardados: [],
    anteriores: [],
    aviso_temp: { activo: false, gpu: 0, cpu: 0 },
  }),
  // The state before the watch's first tick, and the settings of a missing file.
  conector_estado: () => structuredClone(MUESTRAS.conector_estado),
  conector_ajustes: () => structuredClone(conectorEjemplo),
  conector_cambiar: (a) => {
    Object.assign(conectorEjemplo, { activo: a.activo === true, cargada: a.cargada === true, sonido: a.sonido === true });
    return structuredClone(conectorEjemplo);
  },
  metricas_estado: () => structuredClone(metricasEjemplo),
  red_medir: () => {
    throw traducir("No hay conexión con el servidor");
  },
  metricas_cambiar: (a) => {
    if (a.metricas && typeof a.metricas === "object" && !Array.isArray(a.metricas)) Object.assign(metricasEjemplo, a.metricas);
    return null;
  },
  red_parar: nulo,
  sensores_avanzados: () => (escenario("sensoresviejos") ? sensoresViejos() : structuredClone(MUESTRAS.sensores_avanzados)),
  sensores_avanzados_activar: () => ({ ...sensoresViejos(), version: 17, actualizar: false }),
  sensores_avanzados_quitar: () => structuredClone(MUESTRAS.sensores_avanzados),
  potato_entrar: nulo,
  potato_plus_entrar: nulo,
  potato_al_jugar: nulo,
  potato_al_iniciar: nulo,
  // The known extras the call names, in their own order; any other is left out.
  potato_plus_extras: (a) => {
    const pedidos = Array.isArray(a.extras) ? a.extras : [];
    general.plus_extras = MUESTRAS.general_estado.plus_extras.filter((e) => pedidos.includes(e));
    return null;
  },
  aviso_remoto: nulo,
  hw_estado: () => structuredClone(MUESTRAS.hw_estado),
  hw_refrescar: nulo,
  // The deals and rewards part is not built: nothing answers this on the native side yet.
  lootvyr_nuevos: () => 3,
  clasificar_ocultos: () => [
    { id: "steam:1070560", nombre: "Steam Linux Runtime", es_juego: false },
    { id: "epic:unreal", nombre: "Unreal Tournament", es_juego: true },
  ],
  clasificar_devolver: nulo,
  clasificar_quitar: nulo,
  contribuir_estado: () => ({ ...structuredClone(MUESTRAS.contribuir_estado), activado: true, ultimo_envio: "2026-12-01 18:04" }),
  contribuir_cambiar: nulo,
  sueltos_estado: () => ({ ...structuredClone(MUESTRAS.sueltos_estado), carpetas: ["/home/jugador/Juegos"] }),
  sueltos_quitar_carpeta: nulo,
  sueltos_anadir_carpeta: () => false,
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
  // The preview has no folder dialog: as if the user cancelled it.
  savevyr_anadir_carpeta: () => false,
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
  savevyr_elegir_carpeta: () => ({ carpeta: "/media/otro/Copias", antes: "/home/jugador/Documentos/Vornelle Kestrun/Copias", quedan: [] }),
  savevyr_abrir_copias: nulo,
  savevyr_grandes: () =>
    escenario("grande") ? [{ id: "steam:1245620", nombre: "Elden Ring", tamano: 3 * 1024 ** 3 }] : structuredClone(MUESTRAS.savevyr_grandes),
  savevyr_grande_decidir: nulo,
  diskvyr_estado: () => structuredClone(MUESTRAS.diskvyr_estado),
  diskvyr_medir: () => structuredClone(MUESTRAS.diskvyr_estado),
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
  configuracion_exportar: () => "/home/jugador/kestrun-copia.zip",
  configuracion_importar: nulo,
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
  test_enviar_ahora: () => "nada nuevo",
  test_ultimo_envio: nulo,
  test_bienvenida: nulo,
  test_borrar_caches: () => 42,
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
  personajes_juegos: () => structuredClone(personajesEjemplo),
  personajes_preguntas: () => structuredClone(preguntasEjemplo),
  personajes_asignar: (a) => {
    const antes = preguntasEjemplo.length;
    preguntasEjemplo = preguntasEjemplo.filter((p) => !(p.id === a.id && p.juego === a.juego));
    if (preguntasEjemplo.length === antes) throw "Esa sesión ya está asignada";
    return null;
  },
  personajes_mover: moverEjemplo,
  personajes_servidores_publicos: () => ({ multi: ["Draconiros", "Tylezia"], mono: ["Imagiro"], otros: [] }),
  personajes_proponer_servidor: () => true,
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
