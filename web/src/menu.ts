// The main view's pages and the sidebar's entries: one table each, shared by the sidebar,
// the Options dialog, the tour and the gamepad mode.
import { areasOfrecidas, ofrece } from "./plataforma";

export interface Vyr {
  clave: string;
  nombre: string;
  color: string;
  /** "En pruebas" label. */
  pruebas?: boolean;
  /** Playvyr opens the gamepad mode instead of a page. */
  modoMando?: boolean;
}

const VYRS: Vyr[] = [
  { clave: "savevyr", nombre: "Savevyr", color: "#ff4d5e" },
  { clave: "loot", nombre: "Lootvyr", color: "#1de9d0" },
  { clave: "shop", nombre: "Shopvyr", color: "#c6ff3d" },
  { clave: "social", nombre: "Socialvyr", color: "#5b8cff" },
  { clave: "fix", nombre: "Fixvyr", color: "#ffe14d" },
  { clave: "replay", nombre: "Replayvyr", color: "#ff6a3d" },
  { clave: "bench", nombre: "Benchvyr", color: "#2ee6a0" },
  { clave: "aim", nombre: "Aimvyr", color: "#b06bff" },
  { clave: "disk", nombre: "Diskvyr", color: "#ffb547" },
  { clave: "emu", nombre: "Emuvyr", color: "#ff3d9a", pruebas: true },
  { clave: "tv", nombre: "TVvyr", color: "#3ddcff", pruebas: true },
  { clave: "remote", nombre: "Remotevyr", color: "#7c6bff", pruebas: true },
  { clave: "proton", nombre: "Protonvyr", color: "#ff5fc8" },
  { clave: "playvyr", nombre: "Playvyr", color: "#ff9000", modoMando: true },
];

type Areas = readonly string[] | null;

/** The feature entries this build offers here (the native side says which), in built-in order. */
export function vyrsDePlataforma(areas: Areas = areasOfrecidas()): Vyr[] {
  return VYRS.filter((v) => ofrece(v.clave, areas));
}

/** Feature entries in the user's order: saved keys of this platform first, then the rest. */
export function vyrsOrdenados(orden?: readonly string[] | null, areas: Areas = areasOfrecidas()): Vyr[] {
  const todos = vyrsDePlataforma(areas);
  const claves = todos.map((v) => v.clave);
  const primero = [...new Set(orden ?? [])].filter((c) => claves.includes(c));
  const resto = claves.filter((c) => !primero.includes(c));
  return [...primero, ...resto].map((c) => todos.find((v) => v.clave === c)!);
}

/** Sidebar entries that can be hidden; labels are Spanish source texts except product names. */
export const OCULTABLES: { clave: string; nombre: string }[] = [
  { clave: "recientes", nombre: "Jugados hace poco" },
  { clave: "mias", nombre: "Mi resumen" },
  { clave: "chat", nombre: "Chat" },
  { clave: "hud", nombre: "HUD y mirilla" },
  { clave: "estadisticas", nombre: "Estadísticas" },
  { clave: "caja", nombre: "Caja de la suerte" },
  { clave: "potato", nombre: "POTATO MODE" },
];

export const HERRAMIENTAS = ["chat", "hud", "estadisticas", "caja", "potato"];

export interface Pagina {
  titulo: string;
  /** The title is a product name, shown as written. */
  marca?: boolean;
  subtitulo?: string;
}

export const PAGINAS: Record<string, Pagina> = {
  biblioteca: { titulo: "Biblioteca" },
  recientes: { titulo: "Jugados hace poco" },
  estadisticas: { titulo: "Estadísticas" },
  mias: { titulo: "Mi resumen" },
  savevyr: { titulo: "Savevyr", marca: true, subtitulo: "Tus partidas guardadas, a salvo" },
  hud: { titulo: "HUD y mirilla" },
  bench: { titulo: "Benchvyr", marca: true, subtitulo: "Pruebas de rendimiento de tu PC" },
  aim: { titulo: "Aimvyr", marca: true, subtitulo: "Calienta la puntería y prueba tu mirilla" },
  replay: { titulo: "Replayvyr", marca: true, subtitulo: "Guarda lo último que has jugado con una tecla" },
  loot: { titulo: "Lootvyr", marca: true, subtitulo: "Juegos gratis por tiempo limitado para quedártelos" },
  shop: { titulo: "Shopvyr", marca: true, subtitulo: "Las tiendas al estilo Vornelle, con tu PC al lado" },
  social: { titulo: "Socialvyr", marca: true, subtitulo: "Directos y vídeos de los canales que sigues, sin cuenta" },
  fix: { titulo: "Fixvyr", marca: true, subtitulo: "Fallos de cada juego y cómo arreglarlos, escritos por la gente" },
  disk: { titulo: "Diskvyr", marca: true, subtitulo: "Cuánto ocupan tus juegos en cada disco" },
  proton: { titulo: "Protonvyr", marca: true },
  emu: { titulo: "Emuvyr", marca: true, subtitulo: "Tus juegos de consola con sus emuladores" },
  tv: { titulo: "TVvyr", marca: true, subtitulo: "Ve o juega en la TV de casa, sin cables ni internet" },
  remote: { titulo: "Remotevyr", marca: true, subtitulo: "Controla Kestrun y el PC desde el móvil" },
  chat: { titulo: "Chat", marca: true, subtitulo: "Discord, Steam y TeamSpeak sin salir de Kestrun" },
};

/** The page a key really shows here: a page this build does not offer, or unknown, is the library. */
export function paginaEfectiva(clave: string, areas: Areas = areasOfrecidas()): string {
  return Object.hasOwn(PAGINAS, clave) && ofrece(clave, areas) ? clave : "biblioteca";
}

export function esPaginaBiblioteca(clave: string): boolean {
  return clave === "biblioteca" || clave === "recientes";
}

/** Texts shown through the translation function that are not literals at their call. */
export const TEXTOS_MENU = [
  ...OCULTABLES.map((o) => o.nombre),
  ...Object.values(PAGINAS).flatMap((p) => [p.marca ? null : p.titulo, p.subtitulo ?? null]),
].filter((t): t is string => t !== null && t !== "Chat" && t !== "POTATO MODE");
