// The disk page's state: what the native side measured, the run in progress and the folder shown.
import { traducir } from "../../idioma";
import { formatoTamano } from "../../util";
import type { CargaDe, RespuestaDe } from "../../puente";

export type EstadoDisco = RespuestaDe<"diskvyr_estado">;
export type Biblioteca = EstadoDisco["bibliotecas"][number];
export type JuegoDisco = Biblioteca["juegos"][number];
export type Medida = NonNullable<JuegoDisco["medida"]>;
export type EntradaCarpeta = RespuestaDe<"diskvyr_dentro">[number];
export type EstadosActualizacion = RespuestaDe<"estados_actualizacion">;

export interface Progreso {
  hechos: number;
  total: number;
  esperando: boolean;
}

export interface Dentro {
  ruta: string;
  nombre: string;
  /** null while the folder is being measured. */
  entradas: EntradaCarpeta[] | null;
  progreso: Progreso | null;
  error: string | null;
}

export interface Estado {
  disco: EstadoDisco | null;
  error: string | null;
  /** The measuring run this page started or saw; null when none runs. */
  progreso: Progreso | null;
  parando: boolean;
  dentro: Dentro | null;
}

export const INICIAL: Estado = { disco: null, error: null, progreso: null, parando: false, dentro: null };

export type Accion =
  | { tipo: "estado"; disco: EstadoDisco }
  | { tipo: "error"; error: string }
  | { tipo: "medir" }
  | { tipo: "parar" }
  | { tipo: "medido"; disco: EstadoDisco }
  | { tipo: "evento"; carga: CargaDe<"diskvyr"> }
  | { tipo: "abrir_dentro"; ruta: string; nombre: string }
  | { tipo: "dentro"; ruta: string; entradas: EntradaCarpeta[] }
  | { tipo: "dentro_error"; ruta: string; error: string }
  | { tipo: "evento_dentro"; carga: CargaDe<"diskvyr_dentro"> }
  | { tipo: "cerrar_dentro" };

export function reducir(e: Estado, a: Accion): Estado {
  switch (a.tipo) {
    case "estado":
      // A run started elsewhere (another window) shows as running until its events say otherwise.
      return {
        ...e,
        disco: a.disco,
        error: null,
        progreso: a.disco.midiendo ? (e.progreso ?? { hechos: 0, total: 0, esperando: false }) : e.progreso,
      };
    case "error":
      return { ...e, error: a.error, progreso: null, parando: false };
    case "medir":
      return { ...e, error: null, progreso: { hechos: 0, total: 0, esperando: false }, parando: false };
    case "parar":
      return e.progreso ? { ...e, parando: true } : e;
    case "medido":
      return { ...e, disco: a.disco, progreso: null, parando: false };
    case "evento": {
      if (a.carga.fin) return { ...e, progreso: null, parando: false };
      const antes = e.progreso ?? { hechos: 0, total: 0, esperando: false };
      return {
        ...e,
        progreso: {
          // Worker threads announce their counts slightly out of order: never go back.
          hechos: Math.max(antes.hechos, a.carga.hechos),
          total: a.carga.total,
          esperando: a.carga.esperando ?? antes.esperando,
        },
      };
    }
    case "abrir_dentro":
      return { ...e, dentro: { ruta: a.ruta, nombre: a.nombre, entradas: null, progreso: null, error: null } };
    case "dentro":
      return e.dentro?.ruta === a.ruta ? { ...e, dentro: { ...e.dentro, entradas: a.entradas, progreso: null } } : e;
    case "dentro_error":
      return e.dentro?.ruta === a.ruta ? { ...e, dentro: { ...e.dentro, error: a.error, progreso: null } } : e;
    case "evento_dentro": {
      const d = e.dentro;
      if (!d || d.ruta !== a.carga.ruta || d.entradas !== null) return e;
      const antes = d.progreso ?? { hechos: 0, total: 0, esperando: false };
      const progreso =
        a.carga.esperando !== undefined
          ? { ...antes, esperando: a.carga.esperando }
          : { ...antes, hechos: Math.max(antes.hechos, a.carga.hechos ?? 0), total: a.carga.total ?? antes.total };
      return { ...e, dentro: { ...d, progreso } };
    }
    case "cerrar_dentro":
      return { ...e, dentro: null };
  }
}

/** The page measures by itself when it opens on games none of which was ever measured. */
export function faltaMedir(d: EstadoDisco): boolean {
  const juegos = d.bibliotecas.flatMap((b) => b.juegos);
  return !d.midiendo && juegos.length > 0 && juegos.every((j) => !j.medida);
}

/** Asked again every second while a game downloads, every ten seconds otherwise. */
export function pausaSondeo(estados: EstadosActualizacion | null): number {
  const activo = Object.values(estados ?? {}).some(([estado]) => estado === "actualizando" || estado === "instalando");
  return activo ? 1_000 : 10_000;
}

/** The last part of a path, in either separator. */
export function nombreDeRuta(ruta: string): string {
  const partes = ruta.split(/[\\/]+/).filter((p) => p.length > 0);
  return partes.length > 0 ? partes[partes.length - 1] : ruta;
}

/** The folder above `ruta`, or null at the top of `raiz`. */
export function carpetaSuperior(ruta: string, raiz: string): string | null {
  const limpia = (r: string) => r.replace(/[\\/]+$/, "");
  if (limpia(ruta) === limpia(raiz)) return null;
  const i = Math.max(limpia(ruta).lastIndexOf("/"), limpia(ruta).lastIndexOf("\\"));
  return i > 0 ? limpia(ruta).slice(0, i) : null;
}

/** What a folder no library game owns is, in the user's words: only a plain leftover is called so. */
export function etiquetaResto(r: { nombre: string; tipo?: string | null }): { texto: string; propio: boolean } {
  const n = r.nombre.toLocaleLowerCase();
  switch (r.tipo) {
    case "steam":
      if (n.startsWith("proton"))
        return { texto: traducir("Herramienta de compatibilidad de Steam (Proton): con ella funcionan sus juegos de Windows. No la borres."), propio: true };
      if (n.startsWith("steam linux runtime") || n.startsWith("steamlinuxruntime"))
        return { texto: traducir("Entorno de ejecución de Steam (Steam Linux Runtime): lo usan sus juegos. No lo borres."), propio: true };
      return { texto: traducir("Es de Steam y lo usan sus juegos. No lo borres."), propio: true };
    case "compatibilidad":
      return { texto: traducir("Herramienta de compatibilidad: con ella funcionan juegos de Windows. No la borres."), propio: true };
    case "prefijo":
      return { texto: traducir("Carpeta de Wine con las partidas y ajustes de juegos de Windows. Mira qué hay dentro antes de borrar nada."), propio: true };
    case "instalado":
      return { texto: traducir("Lo instaló Steam, pero no es un juego de tu biblioteca (un servidor, una herramienta o una descarga)."), propio: true };
    case "oculto":
      return { texto: traducir("Un juego que quitaste de la biblioteca"), propio: true };
    case "launcher":
      return { texto: traducir("Es de un launcher"), propio: true };
    case "workshop":
      return { texto: traducir("Contenido del Workshop de un juego que no está instalado"), propio: false };
    case "shadercache":
      return { texto: traducir("Caché de sombreadores de un juego que no está instalado"), propio: false };
    case "descarga":
      return { texto: traducir("Una descarga de Steam sin terminar"), propio: false };
    default:
      return { texto: traducir("No es de ningún juego de la biblioteca"), propio: false };
  }
}

/**
 * A library's total: its games' measured sizes. The folders listed under them that are not games
 * (Steam's Proton, leftovers) are not added in, which the total says where there are any.
 */
export function textoTotalBiblioteca(bytesJuegos: number, otras: number): string {
  if (otras === 0) return formatoTamano(bytesJuegos);
  return traducir("{tamano} en juegos, sin contar {n} carpeta(s) que no son juegos", { tamano: formatoTamano(bytesJuegos), n: otras });
}
