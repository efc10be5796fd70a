// What the followed-channels part of the social page shows, from the native list alone.
import type { RespuestaDe } from "../../../puente";

export type CanalListado = RespuestaDe<"socialvyr_lista">[number];

export const PLATAFORMAS = [
  { clave: "twitch", nombre: "Twitch", color: "#a970ff" },
  { clave: "youtube", nombre: "YouTube", color: "#ff3b3b" },
  { clave: "kick", nombre: "Kick", color: "#53fc18" },
] as const;

export const COLOR_DIRECTO = "#ff3b5c";
export const COLOR_FALLO = "#ff4d5e";
export const COLOR_ACENTO = "#ff9000";
export const ESPERA_DESHACER = 7_000;
export const MAX_ESPERA_ACTUALIZAR = 20_000;
const SEMANA = 604_800;
const FUTURO = 300;
const MAX_VIDEOS = 12;

export const clavePendiente = (c: { plataforma: string; id: string }) => `${c.plataforma}:${c.id}`;

export function plataforma(clave: string) {
  return PLATAFORMAS.find((p) => p.clave === clave) ?? { clave, nombre: clave, color: COLOR_ACENTO };
}

// The channels shown: of the chosen platform ("" = every one), without those being removed.
export function visibles(lista: CanalListado[], filtro: string, pendientes: ReadonlySet<string>): CanalListado[] {
  return lista.filter((c) => (!filtro || c.plataforma === filtro) && !pendientes.has(clavePendiente(c)));
}

export interface VideoNuevo {
  id: string;
  titulo: string;
  fecha: number;
  canal: CanalListado;
}

// Recent videos of the shown channels: at most a week old and five minutes ahead, never the live
// stream's own video, newest first, twelve at most.
export function videosNuevos(canales: CanalListado[], ahora: number): VideoNuevo[] {
  const r: VideoNuevo[] = [];
  for (const c of canales)
    for (const v of c.videos)
      if (v.fecha >= ahora - SEMANA && v.fecha <= ahora + FUTURO && v.id !== c.video_directo) r.push({ ...v, canal: c });
  r.sort((a, b) => b.fecha - a.fecha);
  return r.slice(0, MAX_VIDEOS);
}

// The letter standing in for a missing picture.
export function inicial(nombre: string): string {
  const sin = nombre.replace("@", "");
  return (Array.from(sin)[0] ?? "?").toUpperCase();
}

// Which platform a follow asks for: the select, else the filter, else the link decides.
export function plataformaPedida(eleccion: string, filtro: string): string | null {
  return eleccion || filtro || null;
}

// The platforms' picture hosts, as the native side has them (none until it answers).
export type Imagenes = RespuestaDe<"socialvyr_imagenes">;

// YouTube's medium thumbnail of a video.
export function miniaturaVideo(imagenes: Imagenes, id: string): string {
  return `${imagenes.youtube}/vi/${encodeURIComponent(id)}/mqdefault.jpg`;
}

const PERIODO_PREVIA = 300_000;

// Twitch's preview of a channel's stream. The stamp changes every five minutes, so the web view
// fetches the picture again at most that often.
export function previaTwitch(imagenes: Imagenes, canal: string, ahora: number): string {
  return `${imagenes.twitch}/previews-ttv/live_user_${encodeURIComponent(canal)}-440x248.jpg?t=${Math.floor(ahora / PERIODO_PREVIA)}`;
}
