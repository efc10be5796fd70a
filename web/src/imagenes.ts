// Store images go through the application's "imagenes" scheme so they are cached on disk.
import { dentroDeLaApp } from "./puente";

const HOSTS_IMAGENES = new Set([
  "cdn.akamai.steamstatic.com",
  "shared.akamai.steamstatic.com",
  "cdn.cloudflare.steamstatic.com",
  "shared.cloudflare.steamstatic.com",
  "cdn.fastly.steamstatic.com",
  "shared.fastly.steamstatic.com",
  "steamcdn-a.akamaihd.net",
  "cdn1.epicgames.com",
  "cdn2.unrealengine.com",
  "images.gog-statics.com",
  "m.media-amazon.com",
]);

/** The scheme's base address as the shell serves it (always ending in "/"). */
export function baseImagenes(): string {
  const dada = typeof window === "undefined" ? undefined : window.__KESTRUN__?.imagenes;
  const base = typeof dada === "string" && dada.length > 0 ? dada : "imagenes://localhost/";
  return base.endsWith("/") ? base : `${base}/`;
}

function densidad(): number {
  return typeof window === "undefined" ? 1 : window.devicePixelRatio || 1;
}

/** A store image address, rewritten to the cached scheme inside the application. */
export function urlImagen(direccion: string, pequena = false): string {
  if (!dentroDeLaApp() || typeof direccion !== "string") return direccion;
  const m = /^https:\/\/([^/?#:]+)(.*)$/i.exec(direccion);
  if (!m || !HOSTS_IMAGENES.has(m[1].toLowerCase())) return direccion;
  const mini = pequena && densidad() <= 1.25 ? "_mini/" : "";
  return `${baseImagenes()}${mini}${m[1]}${m[2]}`;
}

/** A path the scheme serves itself (a cover of one's own, a cached icon). */
export function rutaImagen(ruta: string): string {
  if (!dentroDeLaApp()) return ruta;
  return baseImagenes() + ruta.replace(/^\/+/, "");
}
