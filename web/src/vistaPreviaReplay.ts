// Preview answers of the recorder page and the clip library.
//
// Scenario switches (words in the page's query text):
//   grabando      a manual recording runs
//   capturando    instant replay is keeping the last minutes of a game
//   ramjusta      the buffer in memory wants more than half the free memory
//   clipsnube     a Google Drive account is connected for clips and holds one clip
//   nubefalla     removing a clip from the cloud fails
//   seisclips     the library holds six clips of one game and kind
//   sinclips      the library is empty
//   editor        the clip editor is there: opening a clip answers its key frames and tracks
//   vlc           VLC is installed
import { traducir } from "./idioma";
import { escenario } from "./plataforma";
import MUESTRAS from "./muestras.json";

type Manejador = (args: Record<string, unknown>) => unknown;

// The recordings folder of the fixture machine the answers were recorded on, whose clips the
// recorded actions name.
const CARPETA: string = MUESTRAS.replay_estado.carpeta;

// The settings of a fresh install as the native side answers them, with instant replay on so the
// page shows its figures.
function ajustesDeSerie() {
  const grabados = structuredClone(MUESTRAS.replay_estado.ajustes);
  return {
    ...grabados,
    activo: true,
    juegos: grabados.juegos as string[] | null,
    por_juego: grabados.por_juego as Record<string, number>,
    carpeta: grabados.carpeta as string | null,
    grabar_siempre_juegos: grabados.grabar_siempre_juegos as string[],
  };
}

let ajustes: ReturnType<typeof ajustesDeSerie> | null = null;
let hud = ["grabando", "clip"];
let probando = false;
let registro = "2026-12-14 21:04:11 La captura de la pantalla se paró; se vuelve a empezar.";

function ajustesActuales() {
  return (ajustes ??= ajustesDeSerie());
}

/** The replay length every game keeps unless it has its own, as the per-game card shows it. */
export function segundosReplayEjemplo(): number {
  return ajustesActuales().segundos;
}

/**
 * The preview's own estimate, simpler than the native side's (whose answer for the default
 * settings is recorded as replay_calcular): fixed rates per quality on the preview's 1440p screen.
 */
function calculoEjemplo(a: Record<string, unknown>, segundos: number) {
  const calidad = String(a.calidad ?? "normal");
  const normal = 24;
  const max = 130;
  const porCalidad: Record<string, number> = { baja: 12, normal, alta: 40, ultra: 70 };
  const mbps = calidad === "personalizada" ? Math.min(max, Number(a.mbps) || normal) : (porCalidad[calidad] ?? normal);
  const pistas = a.pistas_separadas === false ? 1 : ["audio_juego", "audio_discord", "audio_micro", "audio_resto"].filter((k) => a[k] !== false).length;
  const mbClip = ((mbps + pistas * 0.16) * segundos) / 8;
  return {
    ancho: 2560,
    alto: 1440,
    fps: Number(a.fps) || 60,
    formato: a.formato === "auto" || typeof a.formato !== "string" ? "av1" : a.formato,
    mbps,
    qp: calidad !== "personalizada" && a.qp_constante !== false ? 26 : null,
    max_mbps: max,
    mbps_normal: normal,
    pistas,
    segundos,
    mb_clip: mbClip,
    mb_memoria: escenario("ramjusta") ? 2500 : mbClip * 1.1 + 8,
    ram_libre: escenario("ramjusta") ? 4000 : 12_400,
  };
}

const inicio = Math.floor(Date.now() / 1000);

function estadoEjemplo() {
  const a = ajustesActuales();
  return {
    ajustes: structuredClone(a),
    carpeta: a.carpeta ?? CARPETA,
    calculo: calculoEjemplo(a, a.segundos),
    formatos: [
      { id: "av1", codificador: "gpu:c00" },
      { id: "hevc", codificador: "gpu:c00" },
      { id: "h264", codificador: "gpu:c00" },
    ],
    sitios: [
      { id: "gpu:c00", nombre: "AMD Radeon RX 7800 XT", formatos: ["av1", "hevc", "h264"] },
      { id: "cpu", nombre: "AMD Ryzen 7 7700X", formatos: ["av1", "hevc", "h264"] },
    ],
    hud: [...hud],
    grabando: escenario("capturando")
      ? { juego: "steam:1245620", nombre: "Elden Ring", desde: inicio, segundos: 30, pistas: ["Juego", "Micro"], codificador: "gpu:c00", formato: "AV1", mb: 96 }
      : null,
    grabacion: escenario("grabando")
      ? { nombre: "Elden Ring", ruta: `${CARPETA}/Elden Ring/Grabación.mkv`, segundos: Math.floor(Date.now() / 1000) - inicio + 754, mb: 812, pausada: false }
      : null,
    error: "",
    tecla_ocupada: false,
    tecla_grabar_ocupada: false,
    tecla_pausa_ocupada: false,
    tecla_escena_ocupada: false,
    tecla_micro_ocupada: false,
    tecla_marca_ocupada: false,
    teclas_escena_ocupadas: [],
    micro_silenciado: false,
    ultimo_clip: `${CARPETA}/Elden Ring/Elden Ring 2026-12-13 22-10-05.mkv`,
    probando,
  };
}

// ---- clips -----------------------------------------------------------------------------------------

const DIA = 86_400;

function clipEjemplo(juego: string, nombre: string, hace: number, tipo: "rep" | "grab" | "clip", ext = "mkv") {
  const ruta = `${CARPETA}/${juego}/${tipo === "clip" ? "Clips/" : ""}${nombre}.${ext}`;
  return {
    ruta,
    nombre,
    juego,
    fecha: inicio - hace,
    bytes: 48_000_000 + hace,
    editado: tipo === "clip",
    grabacion: tipo === "grab",
    enlace: null as string | null,
    // Uploaded under its file's own name, as the native side lists it.
    nombre_nube: `${nombre}.${ext}`,
    subido: false,
  };
}

function clipsDeSerie() {
  if (escenario("sinclips")) return [];
  if (escenario("seisclips"))
    return [1, 2, 3, 4, 5, 6].map((n) => clipEjemplo("Elden Ring", `Elden Ring 2026-12-0${n} 20-00-00`, n * DIA, "rep"));
  return [
    clipEjemplo("Elden Ring", "Malenia a la primera", 1 * DIA, "clip", "mp4"),
    clipEjemplo("Elden Ring", "Elden Ring 2026-12-13 22-10-05", 2 * DIA, "rep"),
    clipEjemplo("Counter-Strike 2", "Counter-Strike 2 2026-12-12 19-40-11", 3 * DIA, "rep"),
    clipEjemplo("Elden Ring", "Elden Ring 2026-12-11 21-00-00", 4 * DIA, "grab"),
    clipEjemplo("Counter-Strike 2", "As con la AWP", 5 * DIA, "rep"),
    clipEjemplo("Baldur's Gate 3", "Baldur's Gate 3 2026-12-09 23-15-42", 6 * DIA, "rep"),
    clipEjemplo("Elden Ring", "Elden Ring 2026-12-08 18-05-30", 7 * DIA, "rep"),
  ];
}

let clips: ReturnType<typeof clipsDeSerie> | null = null;
function listaClips() {
  return (clips ??= clipsDeSerie());
}
let enNube: Set<string> | null = null;
let clipsSubir = MUESTRAS.nube_clips.subir;
function nombresEnNube() {
  return (enNube ??= new Set(escenario("clipsnube") ? [listaClips()[0]?.nombre_nube].filter(Boolean) : []));
}

function buscarClip(ruta: unknown) {
  const c = listaClips().find((x) => x.ruta === ruta);
  if (!c) throw "Ese clip ya no existe";
  return c;
}

// The stills saved beside the clips, so a second one of the same second gets its own name.
const imagenes = new Set<string>();

/** The still's name as the native side gives it: the clip's, the second to a tenth with a comma. */
function rutaImagen(clip: string, segundo: number) {
  const base = `${clip.replace(/\.[^./]+$/, "")} ${Math.max(0, segundo || 0).toFixed(1).replace(".", ",")} s`;
  let ruta = `${base}.png`;
  for (let n = 2; imagenes.has(ruta); n++) ruta = `${base} (${n}).png`;
  imagenes.add(ruta);
  return ruta;
}

export const manejadoresReplay: Record<string, Manejador> = {
  replay_estado: () => estadoEjemplo(),
  replay_calcular: (a) => calculoEjemplo((a.ajustes ?? {}) as Record<string, unknown>, Number(a.segundos) || 30),
  replay_guardar: (a) => {
    const nuevos = { ...ajustesActuales(), ...(a.ajustes as object) };
    nuevos.segundos = Math.min(7200, Math.max(5, nuevos.segundos));
    ajustes = nuevos;
    return estadoEjemplo();
  },
  replay_clip_ya: () => MUESTRAS.replay_clip_ya,
  replay_probar: (a) => {
    probando = a.activo === true;
    return null;
  },
  replay_grabar: () => null,
  replay_pausar: () => null,
  // The folder the native side's dialog was answered with, in the fixture machine's videos.
  replay_elegir_carpeta: () => MUESTRAS.replay_elegir_carpeta,
  replay_abrir_carpeta: () => null,
  replay_hud: (a) => {
    hud = Array.isArray(a.datos) ? a.datos.map(String) : hud;
    return null;
  },
  // The native side at rest hears nothing; the preview's meters show some sound so their look can be judged.
  replay_niveles: () => [0.5, 0, 0.1, 0.02],
  replay_volumen: () => null,
  replay_mando_botones: () => MUESTRAS.replay_mando_botones,
  replay_registro: () => registro,
  replay_registro_borrar: () => {
    registro = "";
    return null;
  },
  nube_clips: () => ({
    ...structuredClone(escenario("clipsnube") ? MUESTRAS["nube_clips:clipsnube"] : MUESTRAS.nube_clips),
    subir: clipsSubir,
  }),
  // As on the native side, the switch is kept and read back.
  nube_clips_subir: (a) => {
    clipsSubir = a.si === true;
    return MUESTRAS.nube_clips_subir;
  },
  nube_clips_conectar: () => null,
  nube_clips_desconectar: () => null,
  replay_clips: () => structuredClone(listaClips()),
  replay_clips_en_nube: () => [...nombresEnNube()],
  // Every clip opens as the fixture machine's recorded one: 30 s, two tracks, a key frame every 3 s.
  replay_abrir_clip: (a) => {
    const c = buscarClip(a.ruta);
    return { ...structuredClone(MUESTRAS.replay_abrir_clip), ruta: c.ruta, enlace: c.enlace };
  },
  replay_exportar: (a) => {
    const exportar = a.exportar as { ruta: string; desde: number; hasta: number; vertical?: number | null };
    const c = buscarClip(exportar.ruta);
    if (exportar.desde >= exportar.hasta) throw "El final tiene que ir después del principio";
    // The next number of the game's "Clips", with the recording's date when its name has one.
    const lista = listaClips();
    const n = 1 + Math.max(0, ...lista.map((x) => Number(/^Clip (\d+) /.exec(x.nombre)?.[1] ?? 0)));
    const fecha = /\d{4}-\d\d-\d\d \d\d-\d\d-\d\d/.exec(c.nombre)?.[0] ?? "2026-12-14 20-00-00";
    const nuevo = clipEjemplo(c.juego, `Clip ${n} - ${c.juego} - ${fecha}`, 0, "clip", exportar.vertical == null ? (c.ruta.endsWith(".mp4") ? "mp4" : "mkv") : "mp4");
    clips = [nuevo, ...lista];
    return nuevo.ruta;
  },
  replay_renombrar: (a) => {
    const c = buscarClip(a.ruta);
    const nombre = String(a.nombre ?? "").trim();
    if (/[\\/:*?"<>|]/.test(nombre)) throw "Ese nombre no vale: quita \\ / : * ? \" < > |";
    const ruta = c.ruta.replace(/[^/]*(\.[^./]+)$/, `${nombre}$1`);
    c.ruta = ruta;
    c.nombre = nombre;
    return ruta;
  },
  replay_mostrar_clip: (a) => {
    buscarClip(a.ruta);
    return null;
  },
  replay_borrar_clip: (a) => {
    const c = buscarClip(a.ruta);
    clips = listaClips().filter((x) => x !== c);
    return null;
  },
  replay_borrar_de_nube: (a) => {
    const c = buscarClip(a.ruta);
    if (escenario("nubefalla")) throw "Google Drive respondió con un error (HTTP 503): Servicio no disponible";
    nombresEnNube().delete(c.nombre_nube);
    c.enlace = null;
    c.subido = false;
    return null;
  },
  replay_guardar_imagen: (a) => rutaImagen(buscarClip(a.ruta).ruta, Number(a.segundo)),
  replay_subir_clip: (a) => {
    const c = buscarClip(a.ruta);
    if (!escenario("clipsnube")) throw traducir("Conecta una nube para subir clips (en Savevyr o en Ajustes de clips)");
    // The link Google Drive gave the native side's upload.
    const subido = structuredClone(MUESTRAS["replay_subir_clip:clipsnube"]);
    c.enlace = subido.enlace;
    c.subido = true;
    nombresEnNube().add(c.nombre_nube);
    return subido;
  },
  replay_extensiones: () => structuredClone(MUESTRAS.replay_extensiones),
  replay_abrir_extension: () => null,
  replay_hay_vlc: () => escenario("vlc") || MUESTRAS.replay_hay_vlc,
  replay_abrir_con_vlc: () => MUESTRAS.replay_abrir_con_vlc,
};
