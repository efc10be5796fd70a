// What the store page works out from the native side's answers: store records read as plain
// data, the best price of a card, pages appended without repeats, the price caps of a currency,
// and the wished keys. The native side decides links and prices; nothing here makes an address.
import { localeFormato, traducir } from "../../../idioma";
import { baseImagenes } from "../../../imagenes";
import { dentroDeLaApp } from "../../../puente";

export interface Precio {
  tienda: string;
  ruta: string;
  gratis: boolean;
  precio: string | null;
  precio_antes: string | null;
  descuento: number;
  centimos: number | null;
  divisa: string;
}

export interface JuegoTienda {
  tienda: string;
  appid: number | null;
  nombre: string;
  portada: string | null;
  fondo: string | null;
  precios: Precio[];
  opinion: string | null;
  opinion_pct: number | null;
  opinion_nota: number;
  opiniones: number;
  nota_gog: number | null;
  fecha: number | null;
  generos: string[];
  descripcion: string;
  desarrolladores: string[];
  idioma: { texto: boolean; voces: boolean } | null;
  deseado_steam: boolean;
  tienes: string[];
  gratis_lootvyr: string | null;
}

export type Pestana = "todas" | "steam" | "gog" | "epic" | "xbox" | "deseados";
export const PESTANAS: Pestana[] = ["todas", "steam", "gog", "epic", "xbox", "deseados"];
export const TIENDAS_PAGINA = ["steam", "gog", "epic", "xbox"] as const;

const TIENDAS: Record<string, { nombre: string; corto: string; color: string }> = {
  steam: { nombre: "Steam", corto: "Steam", color: "#66c0f4" },
  gog: { nombre: "GOG", corto: "GOG", color: "#b06bff" },
  epic: { nombre: "Epic Games", corto: "Epic", color: "#e8ecf6" },
  xbox: { nombre: "Microsoft Store", corto: "Microsoft", color: "#2ee6a0" },
};
export function tienda(clave: string) {
  return Object.hasOwn(TIENDAS, clave) ? TIENDAS[clave] : { nombre: clave, corto: clave, color: "#8a93b2" };
}

export const COLORES = {
  lima: "#c6ff3d",
  rosa: "#ff5fb8",
  verde: "#2ee6a0",
  cian: "#1de9d0",
  rojo: "#ff4d5e",
  ambar: "#ffb547",
  gris: "#8a93b2",
  todas: "#ff9000",
};

const texto = (v: unknown): string | null => (typeof v === "string" ? v : null);
const numero = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const textos = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

function leerPrecio(v: unknown): Precio | null {
  if (typeof v !== "object" || v === null) return null;
  const o = v as Record<string, unknown>;
  const t = texto(o.tienda);
  const r = texto(o.ruta);
  if (t === null || r === null) return null;
  return {
    tienda: t,
    ruta: r,
    gratis: o.gratis === true,
    precio: texto(o.precio),
    precio_antes: texto(o.precio_antes),
    descuento: numero(o.descuento) ?? 0,
    centimos: numero(o.centimos),
    divisa: texto(o.divisa) ?? "",
  };
}

/** One store record; anything that is not one gives nothing. */
export function leerJuego(v: unknown): JuegoTienda | null {
  if (typeof v !== "object" || v === null) return null;
  const o = v as Record<string, unknown>;
  const nombre = texto(o.nombre);
  if (nombre === null) return null;
  const idioma = typeof o.idioma === "object" && o.idioma !== null ? (o.idioma as Record<string, unknown>) : null;
  return {
    tienda: texto(o.tienda) ?? "",
    appid: numero(o.appid),
    nombre,
    portada: texto(o.portada),
    fondo: texto(o.fondo),
    precios: Array.isArray(o.precios) ? o.precios.map(leerPrecio).filter((p): p is Precio => p !== null) : [],
    opinion: texto(o.opinion),
    opinion_pct: numero(o.opinion_pct),
    opinion_nota: numero(o.opinion_nota) ?? 0,
    opiniones: numero(o.opiniones) ?? 0,
    nota_gog: numero(o.nota_gog),
    fecha: numero(o.fecha),
    generos: textos(o.generos),
    descripcion: texto(o.descripcion) ?? "",
    desarrolladores: textos(o.desarrolladores),
    idioma: idioma ? { texto: idioma.texto === true, voces: idioma.voces === true } : null,
    deseado_steam: o.deseado_steam === true,
    tienes: textos(o.tienes),
    gratis_lootvyr: texto(o.gratis_lootvyr),
  };
}

export function leerJuegos(v: unknown): JuegoTienda[] {
  return Array.isArray(v) ? v.map(leerJuego).filter((g): g is JuegoTienda => g !== null) : [];
}

/** Letters and numbers only, lower-cased: the native side's name key. */
export function nombreNormal(nombre: string): string {
  return nombre.toLowerCase().replace(/[^\p{L}\p{N}]/gu, "");
}

/** A later page's games after the listed ones, without a name already listed. */
export function anadirPagina(listados: JuegoTienda[], nuevos: JuegoTienda[]): JuegoTienda[] {
  const vistos = new Set(listados.map((g) => nombreNormal(g.nombre)));
  const r = [...listados];
  for (const g of nuevos) {
    const k = nombreNormal(g.nombre);
    if (vistos.has(k)) continue;
    vistos.add(k);
    r.push(g);
  }
  return r;
}

export interface Moneda {
  moneda: string;
  topes: number[];
}
/** An answer in another currency brings its caps; a chosen cap that is not among them goes back to all. */
export function cambiarMoneda(actual: Moneda, precio: string, respuesta: { moneda?: unknown; topes?: unknown }): { moneda: Moneda; precio: string } {
  const m = texto(respuesta.moneda);
  const topes = Array.isArray(respuesta.topes) ? respuesta.topes.filter((t): t is number => typeof t === "number") : [];
  if (!m || topes.length === 0 || m === actual.moneda) return { moneda: actual, precio };
  const sigue = precio === "" || precio === "gratis" || topes.includes(Number(precio));
  return { moneda: { moneda: m, topes }, precio: sigue ? precio : "" };
}

export function textoTope(tope: number, moneda: string): string {
  try {
    return new Intl.NumberFormat(localeFormato(), { style: "currency", currency: moneda, maximumFractionDigits: 0, minimumFractionDigits: 0 }).format(tope);
  } catch {
    return `${tope} ${moneda}`;
  }
}

export const clavePrecio = (p: Precio) => `${p.tienda}:${p.ruta}`;
export const deseado = (g: JuegoTienda, claves: ReadonlySet<string>) => g.precios.some((p) => claves.has(clavePrecio(p)));

/** The price a card shows, and whether "desde" goes before it. */
export function mejorPrecio(g: JuegoTienda): { precio: Precio | null; desde: boolean } {
  const tomado = g.precios.find((p) => p.precio !== null) ?? g.precios[0] ?? null;
  if (!tomado) return { precio: null, desde: false };
  const mismos = g.precios.filter((p) => p.precio !== null && p.divisa === tomado.divisa);
  let mejor = tomado;
  for (const p of mismos) if ((p.centimos ?? Infinity) < (mejor.centimos ?? Infinity)) mejor = p;
  if (mismos.length === 0) mejor = tomado;
  return { precio: mejor, desde: mismos.length > 1 && !mejor.gratis };
}

/** What to send when the wish button is pressed: the entry of the game's own store, or every wished one. */
export function entradasDeseo(g: JuegoTienda, claves: ReadonlySet<string>, anadir: boolean): Precio[] {
  if (anadir) {
    const p = g.precios.find((x) => x.tienda === g.tienda) ?? g.precios[0];
    return p ? [p] : [];
  }
  return g.precios.filter((p) => claves.has(clavePrecio(p)));
}

export function juegosDeseo(g: JuegoTienda, entradas: Precio[]) {
  return entradas.map((p) => ({ nombre: g.nombre, tienda: p.tienda, ruta: p.ruta, appid: g.appid, portada: g.portada }));
}

/** The games shown of an answer: in the wishlist tab filtered by name, owned ones hidden when asked. */
export function mostrados(juegos: JuegoTienda[], pestana: Pestana, busqueda: string, ocultarTienes: boolean): JuegoTienda[] {
  const q = nombreNormal(busqueda);
  return juegos.filter((g) => (pestana !== "deseados" || nombreNormal(g.nombre).includes(q)) && (!ocultarTienes || g.tienes.length === 0));
}

export function iniciales(nombre: string): string {
  return nombre
    .split(/\s+/)
    .filter((p) => /[\p{L}\p{N}]/u.test(p))
    .slice(0, 2)
    .map((p) => [...p.replace(/[^\p{L}\p{N}]/gu, "")][0] ?? "")
    .join("")
    .toUpperCase();
}

export function colorOpinion(nota: number): string {
  return nota >= 7 ? "#2ee6a0" : nota >= 5 ? "#ffd23f" : nota > 0 ? "#ff4d5e" : COLORES.gris;
}

/** The stores a card's data came from, for the panel's footer. */
export function fuentesFicha(g: JuegoTienda, ficha: { opinion?: unknown; capturas?: unknown; otras?: unknown } | null): string {
  const hay = new Set(g.precios.map((p) => p.tienda));
  if (ficha && (ficha.opinion || (Array.isArray(ficha.capturas) && ficha.capturas.length > 0))) hay.add("steam");
  const r = TIENDAS_PAGINA.filter((t) => hay.has(t)).map((t) => (t === "steam" ? "Steam (Valve)" : tienda(t).nombre));
  if (ficha && ficha.otras) r.push("CheapShark");
  return r.join(", ");
}

export function fuentesPestana(p: Pestana): string {
  if (p === "todas" || p === "deseados") return "Steam (Valve), GOG, Epic Games, Microsoft Store";
  return p === "steam" ? "Steam (Valve)" : tienda(p).nombre;
}

export const ESTADOS_STEAM: Record<string, string> = {
  sin_cuenta: "No hay una cuenta de Steam en este PC: solo sale tu lista de Vornelle.",
  vacia: "Tu lista de deseados de Steam está vacía o es privada. Para verla aquí, pon «Detalles de juegos» como público en la privacidad de tu perfil de Steam.",
  sin_red: "No se ha podido leer tu lista de deseados de Steam.",
  bien: "Los deseados de Steam solo salen si tu perfil de Steam es público («Detalles de juegos»).",
};
export function lineaSteam(estado: string | null): { texto: string; color: string } {
  const clave = estado && Object.hasOwn(ESTADOS_STEAM, estado) ? estado : "bien";
  return { texto: traducir(ESTADOS_STEAM[clave]), color: estado && estado !== "bien" ? COLORES.ambar : COLORES.gris };
}

export const CLAVE_OCULTAR = "shopvyr_ocultar_tienes";
export function leerOcultar(): boolean {
  try {
    return localStorage.getItem(CLAVE_OCULTAR) === "1";
  } catch {
    return false;
  }
}
export function guardarOcultar(v: boolean): void {
  try {
    localStorage.setItem(CLAVE_OCULTAR, v ? "1" : "0");
  } catch {
    /* a storage that refuses keeps the switch for this visit only */
  }
}

export const ESPERA_BUSQUEDA = 500;
export const ESPERA_FICHA = 250;

/** A store picture through the application's cache of store pictures; anything else as it is. */
export function urlTienda(direccion: string, dentro = dentroDeLaApp()): string {
  return dentro && direccion.startsWith("https://") ? `${baseImagenes()}_tienda/${direccion.slice(8)}` : direccion;
}
