// What the TVvyr page works out from the native answers, apart from drawing them.
import type { EquipoCast, EstadoTvWeb } from "../../../formas.gen";

export const NARANJA = "#ff8a3d";
export const AMBAR = "#ffb020";
export const ROJO = "#ff5470";
export const VERDE = "#2ee6a0";
export const GRIS = "#8a93b2";

/** How often the connected flag, the browser stream and the cast are read while the page is shown. */
export const CADA_CONECTADA_MS = 3000;
export const CADA_WEB_MS = 2000;
export const CADA_CAST_MS = 2000;
/** A device found by a search this recent is sent as it was found, without looking for it again. */
export const RECIENTE_MS = 120_000;

export type Espectador = { ip: string; nombre?: string | null };

/** The address as the TV's browser wants it typed: without its scheme. */
export function sinEsquema(direccion: string): string {
  const i = direccion.indexOf("://");
  return i < 0 ? direccion : direccion.slice(i + 3);
}

/** The viewers of the state that carry an address; anything else from the native side is left out. */
export function espectadores(web: EstadoTvWeb | null): Espectador[] {
  if (!web) return [];
  return web.espectadores.filter(
    (e): e is Espectador => typeof e === "object" && e !== null && typeof (e as Espectador).ip === "string",
  );
}

/** What the stream line says while the stream runs without an error. */
export type Linea = { que: "viendo"; n: number } | { que: "lista" } | { que: "preparando" };
export function lineaWeb(web: EstadoTvWeb): Linea {
  if (web.viendo > 0) return { que: "viendo", n: web.viendo };
  return web.lista ? { que: "lista" } : { que: "preparando" };
}

/** The connection line: shown only while someone watches and the bitrate is known. */
export function lineaConexion(web: EstadoTvWeb): { justa: boolean; m: string } | null {
  if (!web.activa || web.error || web.viendo <= 0 || web.mbps === null || !(web.mbps > 0)) return null;
  return { justa: web.justa, m: web.mbps.toFixed(1) };
}

/** The encoder line, with the format it compresses to when that is not the usual one. */
export function lineaCodificador(web: EstadoTvWeb): string | null {
  if (!web.activa || !web.codificador) return null;
  return web.codificador + (web.hevc ? " · HEVC" : web.av1 ? " · AV1" : "");
}

/** The device chosen after a search: the one already chosen, the saved one, or the only one. */
export function elegirTrasBusqueda(lista: readonly EquipoCast[], elegido: string, guardado: string | null): string {
  if (elegido && lista.some((e) => e.id === elegido)) return elegido;
  if (guardado && lista.some((e) => e.id === guardado)) return guardado;
  return lista.length === 1 ? lista[0].id : "";
}

/** Whether a device goes out as freshly found: in the last search, ended less than two minutes ago. */
export function esReciente(id: string, lista: readonly EquipoCast[] | null, horaBusqueda: number, ahora: number): boolean {
  return lista !== null && lista.some((e) => e.id === id) && ahora - horaBusqueda < RECIENTE_MS;
}

/** The phase line of a running cast. */
export function textoFase(fase: string): string {
  if (fase === "cargando") return "Abriendo el vídeo en la TV…";
  if (fase === "viendo") return "Se está viendo en la TV.";
  return "Conectando con el Chromecast…";
}

export const CALIDADES: readonly [string, string][] = [
  ["baja", "Baja (720p)"],
  ["media", "Media (1080p)"],
  ["alta", "Alta (1080p, 60 FPS)"],
  ["muy_alta", "Muy alta (la de tu pantalla, hasta 4K)"],
];
export const SONIDOS: readonly [string, string, string][] = [
  ["tv", "En la TV", "Suena en la TV. El PC sigue sonando: bájale el volumen si se oye doble."],
  ["solo_tv", "Solo en la TV", "Suena en la TV y silencio los altavoces del PC mientras se manda, para que no se oiga doble."],
  ["juego", "Solo el juego", "En la TV, solo el programa que tengas delante: sin Discord ni avisos."],
  ["pc", "En el PC", "Suena solo en el PC; la TV va sin sonido."],
];

/** Browser-stream settings restart a live stream; a video file being sent is left alone. */
export function reiniciaTrasGuardar(clave: string, web: EstadoTvWeb | null): boolean {
  return ["calidad_web", "sonido_web", "monitor_web"].includes(clave) && web !== null && web.activa && !web.archivo;
}

/** The texts above that the page translates from these tables. */
export const TEXTOS_TVVYR: readonly string[] = [
  ...CALIDADES.map(([, t]) => t),
  ...SONIDOS.flatMap(([, t, d]) => [t, d]),
  ...["conectando", "cargando", "viendo"].map(textoFase),
];
