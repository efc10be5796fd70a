// Preview answers of the streaming page, starting from the native side's recorded answers for
// a fresh install. The preview never streams: a start only marks the chosen platforms live.
//
// Scenario switch (a word in the page's query text):
//   directo       this build offers the Twitch and Kick sign-ins, as the native side recorded
//                 against loopback fakes of both
import { traducir } from "./idioma";
import MUESTRAS from "./muestras.json";
import { escenario } from "./plataforma";

type Manejador = (args: Record<string, unknown>) => unknown;

const grabadas = MUESTRAS as unknown as Record<string, Record<string, unknown>>;

interface DestinoEjemplo {
  id: string;
  nombre: string;
  servidor: string;
  tiene_clave: boolean;
  mbps: number;
  formato: string;
  resolucion: string;
  fps: number;
  [k: string]: unknown;
}
interface PreparadoEjemplo {
  elegidas: string[];
  destinos: DestinoEjemplo[];
  escenas: { chat: unknown; [k: string]: unknown };
  general: Record<string, unknown>;
  [k: string]: unknown;
}

let preparado: PreparadoEjemplo | null = null;
let estado: Record<string, unknown> | null = null;
const logins: Record<string, Record<string, unknown>> = {};

function actual(): PreparadoEjemplo {
  return (preparado ??= structuredClone(grabadas.replay_directo_ajustes) as unknown as PreparadoEjemplo);
}
function estadoActual(): Record<string, unknown> {
  return (estado ??= structuredClone(grabadas.replay_directo_estado));
}
function login(p: string): Record<string, unknown> {
  return (logins[p] ??= structuredClone(grabadas[`replay_directo_${p}${escenario("directo") ? ":directo" : ""}`]));
}

// Stopping when nothing is live leaves no summary behind, as on the native side.
function parar(): null {
  const e = estadoActual();
  if (e.activo !== true) return null;
  const antes = (e.destinos as { id: string; nombre: string }[]) ?? [];
  e.resumen = {
    fin: Date.now(),
    segundos: Math.max(0, Math.round((Date.now() - Number(e.desde)) / 1000)),
    destinos: antes.map((d) => ({ id: d.id, nombre: d.nombre, segundos: 0, enviadas: 0, perdidas: 0, cortes: 0, pico: null, error: null })),
  };
  Object.assign(e, { activo: false, destinos: [] });
  return null;
}

function manejadoresLogin(p: "twitch" | "kick"): Record<string, Manejador> {
  return {
    [`replay_directo_${p}`]: () => structuredClone(login(p)),
    // The sign-in as the native side started it: Twitch's code to type, Kick's page in the browser.
    [`replay_directo_${p}_entrar`]: () => structuredClone(Object.assign(login(p), grabadas[`replay_directo_${p}_entrar:directo`])),
    [`replay_directo_${p}_salir`]: () => structuredClone(Object.assign(login(p), { estado: "fuera", usuario: "" })),
    // A cancelled sign-in forgets its code and its page.
    [`replay_directo_${p}_cancelar`]: () => structuredClone(Object.assign(login(p), { estado: "fuera", codigo: "", enlace: "", quedan: 0 })),
    [`replay_directo_${p}_abrir`]: () => grabadas[`replay_directo_${p}_abrir:directo`],
  };
}

export const manejadoresDirecto: Record<string, Manejador> = {
  replay_directo_ajustes: () => structuredClone(actual()),
  replay_directo_camaras: () => structuredClone(grabadas.replay_directo_camaras),
  replay_directo_estado: () => structuredClone(estadoActual()),
  replay_directo_previa: () => null,
  replay_directo_probar: (a) => {
    estadoActual().probando = a.si === true;
    return structuredClone(estadoActual());
  },
  // As on the native side: only a scene of the set, and each change is counted, so the page reads
  // the settings again.
  replay_directo_escena: (a) => {
    const propias = (actual().escenas.propias ?? []) as { id: string }[];
    if (!propias.some((p) => p.id === a.escena)) throw traducir("escena desconocida");
    const e = estadoActual();
    e.escena = String(a.escena);
    e.cambios = Number(e.cambios ?? 0) + 1;
    return structuredClone(e);
  },
  replay_directo_escenas: (a) => {
    actual().escenas = structuredClone(a.escenas) as PreparadoEjemplo["escenas"];
    return structuredClone(actual());
  },
  replay_directo_guardar: (a) => {
    const d = actual().destinos.find((x) => x.id === a.plataforma);
    if (!d) throw "Esa plataforma no existe";
    if (typeof a.clave === "string") d.tiene_clave = a.clave !== "";
    d.servidor = String(a.servidor ?? d.servidor);
    d.mbps = Number(a.mbps) || d.mbps;
    if (typeof a.formato === "string") d.formato = a.formato;
    if (typeof a.resolucion === "string") d.resolucion = a.resolucion;
    if (typeof a.fps === "number") d.fps = a.fps;
    return structuredClone(actual());
  },
  replay_directo_elegir: (a) => {
    actual().elegidas = (a.plataformas as string[]).filter((id, i, l) => l.indexOf(id) === i);
    return structuredClone(actual());
  },
  replay_directo_empezar: (a) => {
    const p = actual();
    const ids = a.plataformas as string[];
    const sinClave = p.destinos.find((d) => ids.includes(d.id) && !d.tiene_clave);
    if (sinClave) throw `Falta la clave de emisión de ${sinClave.nombre}.`;
    Object.assign(estadoActual(), {
      activo: true,
      desde: Date.now(),
      resumen: null,
      destinos: p.destinos
        .filter((d) => ids.includes(d.id))
        .map((d) => ({ id: d.id, nombre: d.nombre, activo: true, fase: "directo", empieza: 0, acaba: 0, desde: Date.now(), kbps: d.mbps * 1000, mbps: d.mbps, formato: "h264", aviso: null, error: null, enviadas: 600, perdidas: 0, cola: 0.2, salud: "bien", espectadores: null })),
    });
    return null;
  },
  replay_directo_parar: parar,
  replay_directo_parar_ya: parar,
  replay_directo_general: (a) => {
    actual().general = structuredClone(a.general) as Record<string, unknown>;
    return structuredClone(actual());
  },
  replay_directo_medir_subida: () => MUESTRAS.replay_directo_medir_subida,
  replay_directo_recomendar: (a) => {
    const p = actual();
    const usable = Math.round(Number(a.subida) * 0.7 * 10) / 10;
    const elegidos = p.destinos.filter((d) => p.elegidas.includes(d.id));
    const cada = elegidos.length ? Math.round((usable / elegidos.length) * 10) / 10 : usable;
    return { usable, plataformas: elegidos.map((d) => ({ id: d.id, nombre: d.nombre, mbps: Math.min(cada, d.mbps_max as number), ideal: d.mbps_de_serie })), poca: usable < 4 };
  },
  replay_directo_reprobar: () => null,
  replay_directo_chat: () => ({ ...structuredClone(grabadas.replay_directo_chat), chat: structuredClone(actual().escenas.chat) }),
  // The picture the native side's dialog was answered with, copied among the scenes' pictures.
  replay_directo_imagen: () => grabadas.replay_directo_imagen,
  // That copy's picture; any other file is one the native side would not have drawn either.
  replay_directo_miniatura: (a) => (a.ruta === grabadas.replay_directo_imagen ? grabadas.replay_directo_miniatura : null),
  replay_directo_obs: () => structuredClone(grabadas.replay_directo_obs),
  // The preview lists no OBS collection; an import asked for all the same brings the native side's
  // recorded one, and its scenes join the set.
  replay_directo_obs_importar: () => {
    const r = structuredClone(grabadas.replay_directo_obs_importar) as { vista: PreparadoEjemplo };
    preparado = structuredClone(r.vista);
    return r;
  },
  replay_directo_alerta_probar: () => null,
  ...manejadoresLogin("twitch"),
  ...manejadoresLogin("kick"),
};
