// The disk page's state: what the native side measured, the run in progress and the folder shown.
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
