// What the recorder page reads and sends: its settings, the estimate and the recorder's state.
import { type Sitio, type Tecla } from "../grabador";

export interface Ajustes {
  activo: boolean;
  juegos: string[] | null;
  segundos: number;
  por_juego: Record<string, number>;
  calidad: string;
  mbps: number | null;
  qp_constante: boolean;
  pistas_separadas: boolean;
  hud_en_grabacion: boolean;
  resolucion: string;
  formato: string;
  codificador: string;
  contenedor: string;
  fps: number;
  audio_juego: boolean;
  audio_discord: boolean;
  audio_micro: boolean;
  audio_resto: boolean;
  volumen: number[];
  micro_limpio?: boolean;
  en_disco: boolean;
  carpeta: string | null;
  tecla: Tecla;
  tecla_grabar: Tecla;
  tecla_pausa: Tecla;
  tecla_escena: Tecla;
  tecla_micro: Tecla;
  tecla_marca: Tecla;
  clip_raton: number;
  clip_mando: number;
  grabar_siempre: boolean;
  grabar_siempre_juegos: string[];
}

export interface Calculo {
  ancho: number;
  alto: number;
  fps: number;
  formato: string;
  mbps?: number | null;
  qp?: number | null;
  max_mbps?: number | null;
  mbps_normal?: number | null;
  pistas: number;
  segundos: number;
  mb_clip?: number | null;
  mb_memoria?: number | null;
  ram_libre?: number | null;
}

export interface Captura {
  juego: string;
  nombre: string;
  segundos: number;
  pistas: string[];
  formato: string;
  mb?: number | null;
}

export interface Grabacion {
  nombre: string;
  ruta: string;
  segundos?: number | null;
  mb?: number | null;
  pausada: boolean;
}

export interface EstadoGrabador {
  ajustes: Ajustes;
  carpeta: string;
  calculo: Calculo;
  formatos: { id: string; codificador: string }[];
  sitios: Sitio[];
  hud: string[];
  grabando?: Captura | null;
  grabacion?: Grabacion | null;
  // The native side's sentence, already in the user's language, while the capture loses frames.
  perdida?: string | null;
  error?: string;
  ultimo_clip?: string;
  probando?: boolean;
  tecla_ocupada?: boolean;
  tecla_grabar_ocupada?: boolean;
  tecla_pausa_ocupada?: boolean;
  tecla_marca_ocupada?: boolean;
  tecla_micro_ocupada?: boolean;
  micro_silenciado?: boolean;
  tecla_escena_ocupada?: boolean;
  teclas_escena_ocupadas?: string[];
}

export type Pestana = "ajustes" | "clips" | "directos";
export type SubPestana = "generales" | "grabacion" | "clips";
export type CampoTeclaId = "tecla" | "tecla_grabar" | "tecla_pausa" | "tecla_escena" | "tecla_micro" | "tecla_marca";
export const CAMPOS_TECLA: CampoTeclaId[] = ["tecla", "tecla_grabar", "tecla_pausa", "tecla_escena", "tecla_micro", "tecla_marca"];

export const GUARDAR_MS = 500;

export function esEstado(v: unknown): v is EstadoGrabador {
  return typeof v === "object" && v !== null && typeof (v as EstadoGrabador).ajustes === "object";
}

export function teclaOr(t: Tecla | null | undefined, defecto: string): string {
  return t && t.vk !== 0 ? t.texto : defecto;
}
