// Small formatting functions every view uses.
import { localeFormato, traducir } from "./idioma";

const KIB = 1024;
const MIB = 1024 * KIB;
const GIB = 1024 * MIB;

function numero(n: number, decimales = 0): string {
  return n.toLocaleString(localeFormato(), { maximumFractionDigits: decimales });
}

function vacio(n: number | null | undefined): n is null | undefined {
  return n === null || n === undefined || !Number.isFinite(n) || n <= 0;
}

/** A moment given in Unix seconds, as a short date and time in the user's language. */
export function fechaYHora(segundos: number): string {
  return new Date(segundos * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" });
}

/** Bytes as GB with one decimal from 1 GiB up, whole MB from 1 MiB, whole KB from 1 KiB, else bytes. */
export function formatoTamano(bytes: number | null | undefined): string {
  if (vacio(bytes)) return "—";
  if (bytes >= GIB) return `${numero(bytes / GIB, 1)} GB`;
  // A small save is not rounded up to a megabyte it does not take.
  if (bytes >= MIB) return `${numero(Math.round(bytes / MIB))} MB`;
  if (bytes >= KIB) return `${numero(Math.round(bytes / KIB))} KB`;
  return `${numero(Math.round(bytes))} B`;
}

/** A figure already counted in GB (a game's requirements), with at most one decimal. */
export function formatoGb(gb: number | null): string {
  return gb === null || !Number.isFinite(gb) ? "—" : `${numero(gb, 1)} GB`;
}

/** Seconds as "45 min", "1 h 30 min" or "12 h". */
export function formatoDuracion(segundos: number | null | undefined): string {
  if (vacio(segundos)) return "—";
  const minutos = Math.round(segundos / 60);
  if (minutos < 60) return `${minutos} min`;
  const horas = Math.floor(minutos / 60);
  const resto = minutos % 60;
  if (horas < 10 && resto !== 0) return `${horas} h ${resto} min`;
  return `${numero(horas)} h`;
}

/** How long ago a moment (Unix seconds) was, in days, months of 30 days and years of 12 months. */
export function haceCuanto(momento: number | null | undefined, ahora: number = Date.now() / 1000): string {
  if (momento === null || momento === undefined || !Number.isFinite(momento)) return traducir("Nunca");
  const dias = Math.floor((ahora - momento) / 86400);
  if (dias <= 0) return traducir("Hoy");
  if (dias === 1) return traducir("Ayer");
  if (dias < 30) return traducir("Hace {n} días", { n: dias });
  const meses = Math.floor(dias / 30);
  if (meses === 1) return traducir("Hace 1 mes");
  if (meses < 12) return traducir("Hace {n} meses", { n: meses });
  const anos = Math.floor(meses / 12);
  if (anos === 1) return traducir("Hace 1 año");
  return traducir("Hace {n} años", { n: anos });
}

/** Two letters for a game without a picture. */
export function iniciales(nombre: string | null | undefined): string {
  const palabras = (nombre ?? "").replace(/[^\p{L}\p{M}\p{N}]/gu, " ").split(" ").filter(Boolean);
  let salida: string;
  if (palabras.length >= 2) salida = Array.from(palabras[0])[0] + Array.from(palabras[1])[0];
  else if (palabras.length === 1) salida = Array.from(palabras[0]).slice(0, 2).join("");
  else salida = "?";
  return salida.toUpperCase();
}

/**
 * The version as the user sees it: the program's own version text, exactly as the fault report,
 * the lab's results and the updater give it, so the user reads one version wherever it shows.
 */
export function versionVisible(version: string): string {
  return aislarLtr(version ?? "");
}

/**
 * Left-to-right text (a version, a path) set apart from the sentence around it: in a
 * right-to-left language its dots and digits would otherwise be reordered ("beta8.26.11.2").
 */
export function aislarLtr(texto: string): string {
  return texto ? `\u2066${texto}\u2069` : texto;
}

