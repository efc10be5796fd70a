// The recorder page's rules that need no drawing: hotkeys and gamepad combinations as the native
// hotkey registration takes them, the time and bit-rate fields, and the sizes and lengths shown.
import { localeFormato } from "../../idioma";

export interface Tecla {
  mods: number;
  vk: number;
  texto: string;
}

export const MOD_ALT = 1;
export const MOD_CTRL = 2;
export const MOD_SHIFT = 4;
export const MOD_WIN = 8;

export const ACENTO = "#ff6a3d";
export const ROJO_GRABAR = "#ff3b3b";

export const TECLA_NO_VALE = "Esa tecla no vale; prueba con otra.";
export const TECLA_SOLA = "Sola se escribiría en el juego: añade Ctrl, Alt o Mayús.";
export const TECLA_REPETIDA = "Esa ya es otra tecla de Replayvyr: elige otra.";

// Keys whose text is the character they type (or the key's name); the flag says whether the key
// may be a hotkey without a modifier, because alone it types nothing into a game.
const ESPECIALES: Record<string, [number, boolean]> = {
  Space: [32, false],
  PageUp: [33, true],
  PageDown: [34, true],
  End: [35, true],
  Home: [36, true],
  Insert: [45, true],
  Delete: [46, false],
  Pause: [19, true],
  ScrollLock: [145, true],
  Backquote: [192, false],
  Minus: [189, false],
  Equal: [187, false],
  BracketLeft: [219, false],
  BracketRight: [221, false],
  Backslash: [220, false],
  Semicolon: [186, false],
  Quote: [222, false],
  Comma: [188, false],
  Period: [190, false],
  Slash: [191, false],
  NumpadAdd: [107, false],
  NumpadSubtract: [109, false],
  NumpadMultiply: [106, false],
  NumpadDivide: [111, false],
  NumpadDecimal: [110, false],
};

const SOLO_MODIFICADOR = new Set(["Control", "Alt", "Shift", "Meta", "AltGraph", "OS", "Super", "Hyper"]);

export interface Pulsacion {
  code: string;
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/** The virtual-key code, key text and whether it may stand alone; null for a key that is not offered. */
export function teclaFisica(code: string, key: string): { vk: number; texto: string; sola: boolean } | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return { vk: m[1].charCodeAt(0), texto: m[1], sola: false };
  m = /^Digit([0-9])$/.exec(code);
  if (m) return { vk: 48 + Number(m[1]), texto: m[1], sola: false };
  m = /^F([0-9]{1,2})$/.exec(code);
  if (m && Number(m[1]) >= 1 && Number(m[1]) <= 24) return { vk: 111 + Number(m[1]), texto: `F${m[1]}`, sola: true };
  m = /^Numpad([0-9])$/.exec(code);
  if (m) return { vk: 96 + Number(m[1]), texto: `Num ${m[1]}`, sola: true };
  const especial = Object.hasOwn(ESPECIALES, code) ? ESPECIALES[code] : undefined;
  if (!especial) return null;
  // A blank would vanish from the label, so the space bar is named like the keys that type nothing.
  const texto = [...key].length === 1 && key.trim() !== "" ? key.toUpperCase() : code;
  return { vk: especial[0], texto, sola: especial[1] };
}

export type ResultadoCaptura =
  | { tipo: "ignorar" }
  | { tipo: "cancelar" }
  | { tipo: "error"; mensaje: string }
  | { tipo: "tecla"; tecla: Tecla };

/** What a key press does to an armed key field; `otras` are the recorder's other keys. */
export function capturarTecla(p: Pulsacion, otras: readonly Tecla[]): ResultadoCaptura {
  if (p.key === "Escape" || p.code === "Escape") return { tipo: "cancelar" };
  if (SOLO_MODIFICADOR.has(p.key) || /^(Control|Alt|Shift|Meta|OS)(Left|Right)$/.test(p.code)) return { tipo: "ignorar" };
  const fisica = teclaFisica(p.code, p.key);
  if (!fisica) return { tipo: "error", mensaje: TECLA_NO_VALE };
  const mods = (p.altKey ? MOD_ALT : 0) | (p.ctrlKey ? MOD_CTRL : 0) | (p.shiftKey ? MOD_SHIFT : 0) | (p.metaKey ? MOD_WIN : 0);
  if (mods === 0 && !fisica.sola) return { tipo: "error", mensaje: TECLA_SOLA };
  const tecla = { mods, vk: fisica.vk, texto: textoTecla(mods, fisica.texto) };
  if (otras.some((o) => mismaTecla(o, tecla))) return { tipo: "error", mensaje: TECLA_REPETIDA };
  return { tipo: "tecla", tecla };
}

export function textoTecla(mods: number, texto: string): string {
  const partes: string[] = [];
  if (mods & MOD_CTRL) partes.push("Ctrl");
  if (mods & MOD_ALT) partes.push("Alt");
  if (mods & MOD_SHIFT) partes.push("Mayús");
  if (mods & MOD_WIN) partes.push("Win");
  partes.push(texto);
  return partes.join(" + ");
}

/** Two keys collide when the key and the four modifier bits agree; an unset key collides with nothing. */
export function mismaTecla(a: Tecla | null | undefined, b: Tecla | null | undefined): boolean {
  if (!a || !b || a.vk === 0 || b.vk === 0) return false;
  return a.vk === b.vk && (a.mods & 0xf) === (b.mods & 0xf);
}

// ---- gamepad ----------------------------------------------------------------------------------

export const BOTONES_MANDO: [number, string][] = [
  [4096, "A"],
  [8192, "B"],
  [16384, "X"],
  [32768, "Y"],
  [256, "LB"],
  [512, "RB"],
  [1024, "LT"],
  [2048, "RT"],
  [32, "Back"],
  [16, "Start"],
  [64, "L3"],
  [128, "R3"],
  [1, "↑"],
  [2, "↓"],
  [4, "←"],
  [8, "→"],
];

/** The buttons' names joined, or null for no combination (the caller shows its own text). */
export function nombreCombinacion(bits: number): string | null {
  if (!bits) return null;
  return BOTONES_MANDO.filter(([b]) => bits & b)
    .map(([, n]) => n)
    .join(" + ");
}

export function cuentaBotones(bits: number): number {
  let n = 0;
  for (let b = bits & 0xffff; b; b &= b - 1) n++;
  return n;
}

/** A capture in progress: polls are OR-ed until one reports no button. */
export type PasoMando = { tipo: "sigue"; bits: number } | { tipo: "corta" } | { tipo: "combinacion"; bits: number };

export function pasoMando(acumulado: number, sondeo: number): PasoMando {
  if (sondeo !== 0) return { tipo: "sigue", bits: acumulado | sondeo };
  if (acumulado === 0) return { tipo: "sigue", bits: 0 };
  return cuentaBotones(acumulado) < 2 ? { tipo: "corta" } : { tipo: "combinacion", bits: acumulado };
}

// ---- fields -----------------------------------------------------------------------------------

/** A decimal typed with a comma or a point; null when it is not a finite number. */
export function leerDecimal(texto: string): number | null {
  const t = texto.trim().replace(",", ".");
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

export const MAX_SEGUNDOS = 7200;
export type Unidad = "segundos" | "minutos";

/** The seconds a time field stores for its text, or null when it stores nothing. */
export function segundosDeCampo(texto: string, unidad: Unidad): number | null {
  const n = leerDecimal(texto);
  if (n === null || n <= 0) return null;
  const s = Math.round(unidad === "minutos" ? n * 60 : n);
  return Math.min(MAX_SEGUNDOS, Math.max(5, s));
}

export function unidadInicial(segundos: number): Unidad {
  return segundos >= 60 && segundos % 60 === 0 ? "minutos" : "segundos";
}

function redondear(n: number, decimales: number): number {
  const f = 10 ** decimales;
  return Math.round(n * f) / f;
}

export function numeroLocal(n: number, decimales = 0): string {
  return n.toLocaleString(localeFormato(), { maximumFractionDigits: decimales, useGrouping: false });
}

/** The shown number of a time field in a unit. */
export function textoTiempo(segundos: number, unidad: Unidad): string {
  return numeroLocal(unidad === "minutos" ? redondear(segundos / 60, 1) : segundos, 1);
}

/** Switching the unit converts the number shown; nothing is stored. */
export function convertirUnidad(texto: string, de: Unidad, a: Unidad): string {
  const n = leerDecimal(texto);
  if (n === null || de === a) return texto;
  return numeroLocal(a === "minutos" ? redondear(n / 60, 1) : redondear(n * 60, 1), 1);
}

/** The bit rate a custom-quality field stores, or null to put the shown value back. */
export function mbpsDeCampo(texto: string, maxMbps: number | null | undefined): number | null {
  const n = leerDecimal(texto);
  if (n === null) return null;
  const tope = maxMbps && maxMbps >= 1 ? maxMbps : Infinity;
  return redondear(Math.min(tope, Math.max(1, n)), 1);
}

export function mbpsMostrado(mbps: number | null | undefined, maxMbps: number | null | undefined, normal: number | null | undefined): number | null {
  if (!mbps || mbps <= 0) return normal ?? null;
  return maxMbps && maxMbps > 0 ? Math.min(mbps, maxMbps) : mbps;
}

// ---- shown figures ----------------------------------------------------------------------------

/** Megabytes as "840 MB" or, from 1000 MB, "1,2 GB". */
export function textoMb(mb: number | null | undefined): string {
  if (mb === null || mb === undefined || !Number.isFinite(mb)) return "—";
  if (mb < 1000) return `${numeroLocal(Math.round(mb))} MB`;
  return `${numeroLocal(redondear(mb / 1000, 1), 1)} GB`;
}

/** A length: "2 h", "90 min", "1 min 30 s", "45 s". */
export function textoDuracion(segundos: number): string {
  const s = Math.round(segundos);
  if (s >= 3600 && s % 3600 === 0) return `${s / 3600} h`;
  if (s >= 60 && s % 60 === 0) return `${s / 60} min`;
  if (s > 60) return `${Math.floor(s / 60)} min ${s % 60} s`;
  return `${s} s`;
}

/** A recording's elapsed time, H:MM:SS from an hour, else M:SS. */
export function textoReloj(segundos: number): string {
  const s = Math.max(0, Math.floor(segundos));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${ss}` : `${m}:${ss}`;
}

/** A meter bar keeps 3/4 of its last peak per poll. */
export function picoMedidor(nuevo: number, anterior: number): number {
  return Math.max(nuevo, anterior * 0.75);
}

/** The bar length of a peak on a 60 dB scale. */
export function largoMedidor(pico: number): number {
  if (!(pico > 0)) return 0;
  return Math.min(1, Math.max(0, 1 - (20 * Math.log10(pico)) / -60));
}

/** The in-memory buffer wants more than half the free memory. */
export function ramJusta(calculo: { mb_memoria?: number | null; ram_libre?: number | null }, enDisco: boolean): boolean {
  if (enDisco || calculo.mb_memoria == null || calculo.ram_libre == null) return false;
  return calculo.mb_memoria > calculo.ram_libre / 2;
}

// ---- video formats ----------------------------------------------------------------------------

export const FORMATOS = [
  { id: "av1", nombre: "AV1", factor: 0.5 },
  { id: "hevc", nombre: "HEVC (H.265)", factor: 0.6 },
  { id: "h264", nombre: "H.264", factor: 1 },
] as const;

/** AV1 when offered, else H.264, else the first offered. */
export function formatoRecomendado(ofrecidos: readonly string[]): string | null {
  if (ofrecidos.includes("av1")) return "av1";
  if (ofrecidos.includes("h264")) return "h264";
  return FORMATOS.find((f) => ofrecidos.includes(f.id))?.id ?? null;
}

/** The format a stored value shows as: "auto" and formats not offered show as the recommended one. */
export function formatoMostrado(guardado: string, ofrecidos: readonly string[]): string | null {
  if (guardado !== "auto" && ofrecidos.includes(guardado)) return guardado;
  return formatoRecomendado(ofrecidos);
}

export interface Sitio {
  id: string;
  nombre: string;
  formatos: string[];
}

/**
 * The encoder a stored value will really use, as the recorder picks it: "cpu" or an offered card's
 * id as stored; anything else is the game's card, or the processor on a PC whose cards encode
 * nothing.
 */
export function codificadorMostrado(guardado: string, sitios: readonly Sitio[]): string {
  if (guardado === "cpu") return "cpu";
  if (guardado.startsWith("gpu:") && sitios.some((s) => s.id === guardado)) return guardado;
  const hayGrafica = sitios.some((s) => s.id.startsWith("gpu:"));
  return !hayGrafica && sitios.some((s) => s.id === "cpu") ? "cpu" : "grafica";
}

/** Why a stored choice is not the one used: null when it is. */
export function codificadorSinServir(guardado: string, sitios: readonly Sitio[]): "sin_grafica" | "grafica_ausente" | null {
  const usado = codificadorMostrado(guardado, sitios);
  const elegido = guardado || "grafica";
  if (usado === elegido) return null;
  return usado === "cpu" ? "sin_grafica" : "grafica_ausente";
}
