// The streaming settings' records as the native side sends them inside the set-up record.
import type { Tecla } from "../grabador";

export interface General {
  retraso: number;
  reintentos: number;
  avisar_corte: boolean;
  aviso_subida: boolean;
  aviso_mbps: boolean;
  aviso_twitch: boolean;
  clips_en_directo: boolean;
  grabar_directo: boolean;
  repeticion_en_escena: boolean;
  igualar_calidad: boolean;
  codificador: string;
}

export interface FiltroChat {
  comandos: boolean;
  enlaces: boolean;
  bots: boolean;
  personas: string;
  palabras: string;
}

export interface Chat {
  twitch: string;
  kick: string;
  etiquetas: Record<string, string>;
  en_pantalla: boolean;
  x: number;
  y: number;
  ancho: number;
  alto: number;
  tam: number;
  color: string;
  fondo: boolean;
  filtro: FiltroChat;
}

export interface Alertas {
  seguidores: boolean;
  suscripciones: boolean;
  segundos: number;
}

export type TipoElemento = "pantalla" | "camara" | "imagen" | "texto" | "chat" | "alertas" | "repeticion" | "vuelvo";

export interface Elemento {
  tipo: TipoElemento;
  on: boolean;
  x: number;
  y: number;
  ancho: number;
  alto: number;
  recortar: boolean;
  recorte: number[];
  camara: string;
  imagen: string;
  texto: string;
  color: string;
  tam: number;
  negrita: boolean;
  alinear: number;
  redonda: boolean;
  marco: string;
  fondo: boolean;
  opacidad?: number;
  burbujas?: boolean;
  logo?: boolean;
  color_nombres?: boolean;
  segundos?: number;
  mensaje?: string;
  minutos?: number;
  marca?: boolean;
  tecla?: Tecla | null;
}

export interface EscenaPropia {
  id: string;
  conjunto: string;
  base: string;
  nombre: string;
  vertical: boolean;
  fondo: string;
  fondo_imagen: string;
  elementos: Elemento[];
}

export interface Escenas {
  version: number;
  propias: EscenaPropia[];
  pausa: string;
  silencio: boolean;
  privacidad: boolean;
  por_plataforma: Record<string, string>;
  conjuntos: Record<string, string>;
  copias: EscenaPropia[];
  chat: Chat;
  orden: string[];
  teclas: Record<string, Tecla>;
  alertas?: Alertas | null;
}

export interface Destino {
  id: string;
  nombre: string;
  servidor: string;
  servidor_de_serie: string;
  tiene_clave: boolean;
  de_sesion: boolean;
  mbps: number;
  mbps_de_serie: number;
  mbps_max: number;
  formato: string;
  formatos: string[];
  resolucion: string;
  fps: number;
}

export interface Preparado {
  plataforma: string;
  elegidas: string[];
  destinos: Destino[];
  mbps_tope: number;
  disponible: boolean;
  escenas: Escenas;
  general: General;
}

export interface MensajeChat {
  plataforma: string;
  autor: string;
  color: string;
  texto: string;
}
