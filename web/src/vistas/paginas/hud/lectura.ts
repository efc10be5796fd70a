// What the HUD page shows of one live reading, and how often it asks for the next.
import type { RespuestaDe } from "../../../puente";
import { traducir } from "../../../idioma";

export type LecturaHud = RespuestaDe<"hud_lectura">;

export interface Dato {
  clave: string;
  nombre: string;
  valor: string;
}

const MINIMO_MS = 1000;

/** Every max(1 s, the edited HUD's own interval). */
export function intervaloSondeo(hud: unknown): number {
  const ms = typeof hud === "object" && hud !== null ? (hud as { intervalo_ms?: unknown }).intervalo_ms : undefined;
  return typeof ms === "number" && Number.isFinite(ms) ? Math.max(MINIMO_MS, ms) : MINIMO_MS;
}

type Campo = { clave: keyof LecturaHud; nombre: string; formato: (v: number) => string };

const uno = (v: number) => v.toFixed(1);
const entero = (v: number) => String(Math.round(v));

// The HUD's own abbreviations; only the words are translated.
const CAMPOS: Campo[] = [
  { clave: "fps", nombre: "FPS", formato: entero },
  { clave: "frametime_ms", nombre: "Frametime", formato: (v) => `${uno(v)} ms` },
  { clave: "cpu_uso", nombre: "CPU", formato: (v) => `${entero(v)} %` },
  { clave: "cpu_mhz", nombre: "CPU MHz", formato: entero },
  { clave: "cpu_temp", nombre: "CPU °C", formato: uno },
  { clave: "cpu_consumo_w", nombre: "CPU W", formato: entero },
  { clave: "gpu_uso", nombre: "GPU", formato: (v) => `${entero(v)} %` },
  { clave: "gpu_mhz", nombre: "GPU MHz", formato: entero },
  { clave: "gpu_temp", nombre: "GPU °C", formato: uno },
  { clave: "gpu_consumo_w", nombre: "GPU W", formato: entero },
  { clave: "gpu_ventilador", nombre: "GPU RPM", formato: entero },
  { clave: "ram_temp", nombre: "RAM °C", formato: uno },
];

/** The values the reading has, in the HUD's order; a value without a source is left out. */
export function datosLectura(l: LecturaHud): Dato[] {
  const datos: Dato[] = [];
  for (const c of CAMPOS) {
    const v = l[c.clave];
    if (typeof v === "number" && Number.isFinite(v)) datos.push({ clave: c.clave, nombre: c.nombre, valor: c.formato(v) });
  }
  const memoria = (usado: number | null, total: number | null) =>
    typeof usado === "number" ? (typeof total === "number" && total > 0 ? `${uno(usado)} / ${uno(total)} GB` : `${uno(usado)} GB`) : null;
  const vram = memoria(l.vram_gb, l.vram_total_gb);
  if (vram) datos.push({ clave: "vram_gb", nombre: "VRAM", valor: vram });
  const ram = memoria(l.ram_gb, l.ram_total_gb);
  if (ram) datos.push({ clave: "ram_gb", nombre: "RAM", valor: ram });
  return datos;
}

/**
 * Why the live reading has no frame rate: measuring is off, no game is being measured, or the
 * measured game sent no frame in the last second.
 */
export function textoSinFps(estado: { activado: boolean; midiendo: boolean } | null): string {
  if (!estado?.activado) return traducir("Los FPS salen mientras juegas, con «Medir los FPS mientras juegas» activado (Opciones → Tu PC).");
  if (!estado.midiendo) return traducir("Los FPS salen en cuanto abras un juego: ahora no se está midiendo ninguno.");
  return traducir(
    "Se está midiendo tu juego, pero no ha mostrado ningún fotograma en el último segundo: puede estar minimizado o en pausa, o ser de OpenGL y no haberlo abierto desde Kestrun.",
  );
}

/** One battery's line: its level, or that it is charging, or that its level is unknown. */
export function textoBateria(nivel: number | null, cargando: boolean): string {
  if (nivel === null) return cargando ? traducir("Cargando") : "—";
  return cargando ? traducir("{n} % (cargando)", { n: nivel }) : `${nivel} %`;
}
