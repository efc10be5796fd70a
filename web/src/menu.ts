// The main view's pages and the sidebar's entries: one table each, shared by the sidebar,
// the Options dialog, the tour and the gamepad mode.
import { esWindows, tiendaMs } from "./plataforma";

export interface Vyr {
  clave: string;
  nombre: string;
  color: string;
  /** "En pruebas" label. */
  pruebas?: boolean;
  /** Playvyr opens the gamepad mode instead of a page. */
  modoMando?: boolean;
}

interface VyrCondicion extends Vyr {
  existe: (windows: boolean, tienda: boolean) => boolean;
}

const siempre = () => true;

const VYRS: VyrCondicion[] = [
  { clave: "savevyr", nombre: "Savevyr", color: "#ff4d5e", existe: siempre },
  { clave: "loot", nombre: "Lootvyr", color: "#1de9d0", existe: siempre },
  { clave: "shop", nombre: "Shopvyr", color: "#c6ff3d", existe: siempre },
  { clave: "social", nombre: "Socialvyr", color: "#5b8cff", existe: siempre },
  { clave: "fix", nombre: "Fixvyr", color: "#ffe14d", existe: (_w, t) => !t },
  { clave: "replay", nombre: "Replayvyr", color: "#ff6a3d", existe: siempre },
  { clave: "bench", nombre: "Benchvyr", color: "#2ee6a0", existe: siempre },
  { clave: "aim", nombre: "Aimvyr", color: "#b06bff", existe: siempre },
  { clave: "disk", nombre: "Diskvyr", color: "#ffb547", existe: siempre },
  { clave: "emu", nombre: "Emuvyr", color: "#ff3d9a", pruebas: true, existe: (w, t) => w && !t },
  { clave: "tv", nombre: "TVvyr", color: "#3ddcff", pruebas: true, existe: (w) => w },
  { clave: "remote", nombre: "Remotevyr", color: "#7c6bff", pruebas: true, existe: (w) => w },
  { clave: "proton", nombre: "Protonvyr", color: "#ff5fc8", existe: (w) => !w },
  { clave: "playvyr", nombre: "Playvyr", color: "#ff9000", modoMando: true, existe: siempre },
];

/** The feature entries of this platform, in built-in order. */
export function vyrsDePlataforma(windows: boolean = esWindows, tienda: boolean = tiendaMs): Vyr[] {
  return VYRS.filter((v) => v.existe(windows, tienda)).map(({ existe: _e, ...v }) => v);
}

/** Feature entries in the user's order: saved keys of this platform first, then the rest. */
export function vyrsOrdenados(orden?: readonly string[] | null, windows = esWindows, tienda = tiendaMs): Vyr[] {
  const todos = vyrsDePlataforma(windows, tienda);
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
  existe: (windows: boolean, tienda: boolean) => boolean;
}

export const PAGINAS: Record<string, Pagina> = {
  biblioteca: { titulo: "Biblioteca", existe: siempre },
  recientes: { titulo: "Jugados hace poco", existe: siempre },
  estadisticas: { titulo: "Estadísticas", existe: siempre },
  mias: { titulo: "Mi resumen", existe: siempre },
  savevyr: { titulo: "Savevyr", marca: true, subtitulo: "Tus partidas guardadas, a salvo", existe: siempre },
  hud: { titulo: "HUD y mirilla", existe: siempre },
  bench: { titulo: "Benchvyr", marca: true, subtitulo: "Pruebas de rendimiento de tu PC", existe: siempre },
  aim: { titulo: "Aimvyr", marca: true, subtitulo: "Calienta la puntería y prueba tu mirilla", existe: siempre },
  replay: { titulo: "Replayvyr", marca: true, subtitulo: "Guarda lo último que has jugado con una tecla", existe: siempre },
  loot: { titulo: "Lootvyr", marca: true, subtitulo: "Juegos gratis por tiempo limitado para quedártelos", existe: siempre },
  shop: { titulo: "Shopvyr", marca: true, subtitulo: "Las tiendas al estilo Vornelle, con tu PC al lado", existe: siempre },
  social: { titulo: "Socialvyr", marca: true, subtitulo: "Directos y vídeos de los canales que sigues, sin cuenta", existe: siempre },
  fix: { titulo: "Fixvyr", marca: true, subtitulo: "Fallos de cada juego y cómo arreglarlos, escritos por la gente", existe: (_w, t) => !t },
  disk: { titulo: "Diskvyr", marca: true, subtitulo: "Cuánto ocupan tus juegos en cada disco", existe: siempre },
  proton: { titulo: "Protonvyr", marca: true, existe: (w) => !w },
  emu: { titulo: "Emuvyr", marca: true, subtitulo: "Tus juegos de consola con sus emuladores", existe: (w, t) => w && !t },
  tv: { titulo: "TVvyr", marca: true, subtitulo: "Ve o juega en la TV de casa, sin cables ni internet", existe: (w) => w },
  remote: { titulo: "Remotevyr", marca: true, subtitulo: "Controla Kestrun y el PC desde el móvil", existe: (w) => w },
  chat: { titulo: "Chat", marca: true, subtitulo: "Discord, Steam y TeamSpeak sin salir de Kestrun", existe: siempre },
};

/** The page a key really shows here: a key of another platform, or unknown, is the library. */
export function paginaEfectiva(clave: string, windows: boolean = esWindows, tienda: boolean = tiendaMs): string {
  const p = Object.hasOwn(PAGINAS, clave) ? PAGINAS[clave] : undefined;
  return p && p.existe(windows, tienda) ? clave : "biblioteca";
}

export function esPaginaBiblioteca(clave: string): boolean {
  return clave === "biblioteca" || clave === "recientes";
}

/** Texts shown through the translation function that are not literals at their call. */
export const TEXTOS_MENU = [
  ...OCULTABLES.map((o) => o.nombre),
  ...Object.values(PAGINAS).flatMap((p) => [p.marca ? null : p.titulo, p.subtitulo ?? null]),
].filter((t): t is string => t !== null && t !== "Chat" && t !== "POTATO MODE");
