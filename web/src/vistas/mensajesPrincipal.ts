// Sentences the main view builds from native answers and events.
import { AMARILLO, CIAN, VERDE, type Aviso } from "../avisos";
import { traducir } from "../idioma";
import { tiendaMs } from "../plataforma";
import { versionVisible } from "../util";

export type { EventoCopia } from "../formas.gen";
import type { EventoCopia } from "../formas.gen";

/** The notice a save-copy outcome deserves, if any; crash checks are handled elsewhere. */
export function avisoDeCopia(ev: EventoCopia | null | undefined): Aviso | null {
  if (!ev || typeof ev !== "object" || ev.cierre) return null;
  const nombre = ev.nombre ?? "";
  if ((ev.omitidos ?? 0) > 0) {
    return {
      texto: traducir(
        "La copia de {nombre} no lleva {n} archivo(s) que el juego tenía abiertos; al restaurarla, esos se quedan como estén",
        { nombre, n: ev.omitidos },
      ),
      color: AMARILLO,
    };
  }
  if ((ev.enlaces ?? 0) > 0) {
    return {
      texto: traducir(
        "La copia de {nombre} no lleva {n} carpeta(s) que son enlaces a otro sitio; si ahí hay partidas, añade esa carpeta a mano en el juego",
        { nombre, n: ev.enlaces },
      ),
      color: AMARILLO,
    };
  }
  if (ev.sospechosa) {
    return {
      texto: traducir(
        "La copia de {nombre} pesa mucho menos que la anterior: la anterior se ha fijado para que no se borre. Suéltala cuando veas que tu partida está bien.",
        { nombre },
      ),
      color: AMARILLO,
    };
  }
  if (ev.motivo === "al_cerrar") {
    return { texto: traducir("Partida de {nombre} guardada al cerrar el juego", { nombre }), color: VERDE };
  }
  return null;
}

/** Where the one-time notice of a session shorter than a minute is remembered as given. */
export const CLAVE_AVISO_SESION_CORTA = "kestrun_aviso_sesion_corta";

/**
 * A game closed before a minute leaves no session and no copy on close, by design: the player is
 * told so the first time it happens, never again.
 */
export function avisoSesionCorta(corta: unknown, yaAvisado: boolean): Aviso | null {
  if (yaAvisado || !Array.isArray(corta) || typeof corta[0] !== "string") return null;
  return { texto: traducir("Las sesiones de menos de un minuto no se cuentan"), color: AMARILLO };
}

/** The damaged-files sentence, or null for an empty list. */
export function textoDatosDanados(nombres: unknown): string | null {
  if (!Array.isArray(nombres)) return null;
  const lista = nombres.filter((n): n is string => typeof n === "string");
  if (lista.length === 0) return null;
  if (lista.length === 1) {
    return traducir("He encontrado {nombre} dañado; lo he guardado aparte en la carpeta de datos", { nombre: lista[0] });
  }
  return traducir("He encontrado {n} archivos de datos dañados ({nombres}); los he guardado aparte en la carpeta de datos", {
    n: lista.length,
    nombres: lista.join(", "),
  });
}

export interface Novedades {
  /** The update the check found: its record, whose `version` is the version text. */
  version?: { version: string } | null;
  version_error?: unknown;
  bd?: boolean | null;
  bd_nombre?: string | null;
}

/** The update-and-database check's notice. */
export function avisoNovedades(r: Novedades | null | undefined, tienda: boolean = tiendaMs): Aviso {
  const n = r ?? {};
  let primera: string;
  if (n.version) primera = traducir("Hay una versión nueva: {version}", { version: versionVisible(n.version.version) });
  else if (tienda) primera = traducir("Esta versión la actualiza la Microsoft Store.");
  else if (n.version_error) primera = traducir("No se ha podido comprobar si hay versión nueva.");
  else primera = traducir("Tienes la última versión.");
  let segunda: string;
  if (n.bd === true) segunda = traducir("Base de datos actualizada ({n}).", { n: n.bd_nombre ?? "" });
  else if (n.bd === false) segunda = traducir("La base de datos ya estaba al día ({n}).", { n: n.bd_nombre ?? "" });
  else segunda = traducir("No se ha podido comprobar la base de datos.");
  return { texto: `${primera} ${segunda}`, color: n.version || n.bd === true ? VERDE : CIAN };
}

/** A remote notice's colour: "#" and six hexadecimal digits, else yellow. */
export function colorRemoto(c: unknown): string {
  return typeof c === "string" && /^#[0-9a-fA-F]{6}$/.test(c) ? c : AMARILLO;
}

/** Today's date in local time as YYYY-MM-DD. */
export function hoy(ahora: Date = new Date()): string {
  const d = (n: number) => String(n).padStart(2, "0");
  return `${ahora.getFullYear()}-${d(ahora.getMonth() + 1)}-${d(ahora.getDate())}`;
}
