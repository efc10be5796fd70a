// What the page knows of the system it runs on. It comes from the native side (`sistema_info`),
// asked once before the page first renders: never from the user agent, which a web view may
// word as it likes.
import type { Sistema } from "./formas.gen";

function consultaActual(): string {
  return typeof location === "undefined" ? "" : location.search;
}

let sistema: Sistema | null = null;
/** The program runs on Windows / on Linux: false until the native side has said so. */
export let esWindows = false;
export let esLinux = false;

/** Takes the native side's answer; called once at start, before the first render. */
export function fijarSistema(s: Sistema | null): void {
  sistema = s;
  esWindows = s?.sistema === "windows";
  esLinux = s?.sistema === "linux";
}

/**
 * The answer the shell writes into the page before it runs, when it is whole; otherwise the page
 * asks for it (an older shell, the preview, the browser tests).
 */
export function sistemaDelShell(): Sistema | null {
  const s: unknown = typeof window === "undefined" ? undefined : window.__KESTRUN__?.sistema;
  if (typeof s !== "object" || s === null) return null;
  const { sistema, areas, desarrollo } = s as { sistema?: unknown; areas?: unknown; desarrollo?: unknown };
  const conocido = sistema === "windows" || sistema === "linux" || sistema === "macos" || sistema === "otro";
  if (!conocido || !Array.isArray(areas) || !areas.every((a) => typeof a === "string")) return null;
  return { sistema, areas: [...areas], desarrollo: desarrollo === true };
}

/** The sidebar areas this build offers on this system; null while unknown. */
export function areasOfrecidas(): readonly string[] | null {
  return sistema?.areas ?? null;
}

/** A developer build: the internal test tools are offered. False until the native side says so. */
export function esDesarrollo(): boolean {
  return sistema?.desarrollo === true;
}

/** Pages a build offers or not; every other page is always there. */
export const AREAS_OPCIONALES: readonly string[] = [
  "savevyr", "loot", "shop", "social", "fix", "replay", "bench", "aim", "disk", "emu", "tv", "remote", "proton", "playvyr",
];

/** Whether this build offers the page `clave` here (everything, while the answer is unknown). */
export function ofrece(clave: string, areas: readonly string[] | null = areasOfrecidas()): boolean {
  return !AREAS_OPCIONALES.includes(clave) || areas === null || areas.includes(clave);
}

/** Words of the page's query text: the preview mode's scenario switches. */
export function palabrasConsulta(texto: string = consultaActual()): string[] {
  return texto
    .replace(/^\?/, "")
    .split(/[&=+,;\s]+/)
    .map((p) => decodeURIComponentSeguro(p).toLowerCase())
    .filter((p) => p.length > 0);
}

function decodeURIComponentSeguro(p: string): string {
  try {
    return decodeURIComponent(p);
  } catch {
    return p;
  }
}

/** A scenario switch of the preview mode, such as "bienvenida". */
export function escenario(palabra: string, texto: string = consultaActual()): boolean {
  return palabrasConsulta(texto).includes(palabra.toLowerCase());
}

/** Store build: the shell says so, or the preview asks for it. */
export const tiendaMs =
  (typeof window !== "undefined" && window.__TIENDA_MS__ === true) || consultaActual().includes("tiendams");

/** The view this window shows; none for the main window. */
export function nombreVista(): string | undefined {
  const v = typeof window === "undefined" ? undefined : window.__VISTA__;
  return typeof v === "string" && v.length > 0 ? v : undefined;
}

// Views of the secondary windows; each window's shell names its own before the page runs.
const VISTAS_SECUNDARIAS = ["barra-chats", "fondo-chats", "teamspeak", "opciones-chats", "chat-directo"];

/** The view a window shows: a name outside the table shows the main view. */
export function vistaEfectiva(nombre: string | undefined): string {
  return nombre !== undefined && VISTAS_SECUNDARIAS.includes(nombre) ? nombre : "principal";
}
