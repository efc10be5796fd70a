// Store images go through the application's "imagenes" scheme so they are cached on disk.
import { dentroDeLaApp } from "./puente";

// The same eleven hosts the native scheme serves (src/fichas/imagenes.cpp).
const HOSTS_IMAGENES = new Set([
  "shared.akamai.steamstatic.com",
  "cdn.akamai.steamstatic.com",
  "cdn.cloudflare.steamstatic.com",
  "steamcdn-a.akamaihd.net",
  "cdn1.epicgames.com",
  "cdn2.unrealengine.com",
  "images.gog.com",
  "images.gog-statics.com",
  "m.media-amazon.com",
  "thumbnails.libretro.com",
  "img.itch.zone",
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
  // Matched as written: the scheme refuses a host in any other case.
  if (!m || !HOSTS_IMAGENES.has(m[1])) return direccion;
  const mini = pequena && densidad() <= 1.25 ? "_mini/" : "";
  return `${baseImagenes()}${mini}${m[1]}${m[2]}`;
}

/** A path the scheme serves itself (a cover of one's own, a cached icon). */
export function rutaImagen(ruta: string): string {
  if (!dentroDeLaApp()) return ruta;
  return baseImagenes() + ruta.replace(/^\/+/, "");
}
