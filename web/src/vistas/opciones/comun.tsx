// What the sections of the Options dialog share: their props, a block, a result line and the
// rules several of them apply.
import { type ReactNode } from "react";
import { type Ajustes } from "../../ajustes";
import { Encabezado } from "../../componentes/Controles";
import { traducir } from "../../idioma";

export const SECCIONES: { clave: string; nombre: string; color: string; descripcion: string; marca?: boolean }[] = [
  { clave: "general", nombre: "General", color: "#1de9d0", descripcion: "Idioma, aspecto, menú lateral, sonidos, actualizaciones y cómo arranca y se cierra Kestrun." },
  { clave: "biblioteca", nombre: "Biblioteca", color: "#ffd23f", descripcion: "Qué juegos aparecen en tu biblioteca y en qué carpetas se buscan." },
  { clave: "jugar", nombre: "Al jugar", color: "#2ee6a0", descripcion: "Lo que hace Kestrun cuando abres y cierras un juego." },
  { clave: "savevyr", nombre: "Savevyr", marca: true, color: "#ff4d5e", descripcion: "Copias de seguridad de tus partidas guardadas: cuándo se hacen, cuántas y dónde." },
  { clave: "mando", nombre: "Mando y Playvyr", color: "#ff9000", descripcion: "Botones del mando en Playvyr, el modo de pantalla completa para jugar desde el sofá (F11)." },
  { clave: "chat", nombre: "Chat", marca: true, color: "#ff5fb8", descripcion: "Discord, Steam Chat y TeamSpeak dentro de Kestrun." },
  { clave: "rendimiento", nombre: "Rendimiento", color: "#b8e04a", descripcion: "Para PCs con pocos recursos: modo ligero y POTATO MODE." },
  { clave: "pc", nombre: "Tu PC", color: "#3d9bff", descripcion: "Tus componentes, la medición de FPS y la prueba de velocidad de internet." },
  { clave: "datos", nombre: "Privacidad y datos", color: "#ff3d8b", descripcion: "Qué datos anónimos se envían para mejorar Vornelle y dónde guarda Kestrun los tuyos." },
  { clave: "test", nombre: "Test interno", color: "#b06bff", descripcion: "Herramientas de prueba" },
];

/** The sections a user is offered: the internal test tools only in a developer build. */
export function seccionesOfrecidas(desarrollo: boolean): typeof SECCIONES {
  return SECCIONES.filter((s) => s.clave !== "test" || desarrollo);
}

export const MOTIVOS_CONTRIBUCION: Record<string, string> = {
  limite: "Ya se han enviado muchos datos en esta hora: se enviará solo a partir de la próxima hora en punto.",
  red: "Sin conexión con el servidor: se enviará solo más tarde.",
  grande: "El envío era demasiado grande y el servidor no lo ha aceptado.",
  rechazado: "El servidor no ha aceptado el envío.",
  servidor: "El servidor no ha contestado bien: se volverá a intentar más tarde.",
};

export const EXTRAS_PLUS: { clave: string; nombre: string }[] = [
  { clave: "horas", nombre: "Contar las horas jugadas" },
  { clave: "copias", nombre: "Copia de tus partidas al cerrar el juego" },
  { clave: "hud", nombre: "HUD (sin FPS)" },
  { clave: "mirilla", nombre: "Mirilla" },
  { clave: "replay", nombre: "Replayvyr" },
  { clave: "discord", nombre: "Estado en Discord" },
];

export function motivoContribucion(error: string): string {
  return traducir(MOTIVOS_CONTRIBUCION[error] ?? MOTIVOS_CONTRIBUCION.servidor);
}

/** Turning "horas" off takes "copias" with it: a copy on exit needs the session it counts. */
export function cambiarExtraPlus(extras: readonly string[], clave: string, si: boolean): string[] {
  let nuevos = si ? [...new Set([...extras, clave])] : extras.filter((e) => e !== clave);
  if (clave === "horas" && !si) nuevos = nuevos.filter((e) => e !== "copias");
  return nuevos;
}

/** The feature keys hidden by the list editor, keeping the other hidden entries of the menu. */
export function ocultosConVyrs(menuOculto: readonly string[], vyrsOcultos: readonly string[], claves: readonly string[]): string[] {
  return [...menuOculto.filter((c) => !claves.includes(c)), ...vyrsOcultos];
}

/** Swaps two neighbours among the stores with games; the rest follow in their order. */
export function moverTienda(conJuegos: readonly string[], todas: readonly string[], i: number, d: number): string[] {
  const orden = [...conJuegos];
  [orden[i], orden[i + d]] = [orden[i + d], orden[i]];
  return [...orden, ...todas.filter((t) => !orden.includes(t))];
}

export interface General {
  bandeja?: boolean;
  con_windows?: boolean;
  actualizar_solo?: boolean;
  cerrar_ventana_al_jugar?: boolean;
  cerrar_chat_al_jugar?: boolean;
  reconectar_chat?: boolean;
  discord?: boolean;
  plus_al_jugar?: boolean;
  potato_al_iniciar?: boolean;
  potato_plus?: boolean;
  plus_extras?: string[];
}

export interface Contribucion {
  activado?: boolean;
  ultimo_envio?: string | null;
  error?: string | null;
  error_detalle?: string | null;
  error_fecha?: string | null;
}

export interface Sueltos {
  carpetas: string[];
  pendientes: string[];
}

export interface EstadoSavevyr {
  carpeta?: string;
  al_cerrar?: boolean;
  config?: boolean;
  anti_corrupcion?: boolean;
  copias_por_juego?: number;
  copias_nube?: number;
  periodica_min?: number;
  compresion?: string;
  exclusiones?: string;
}

export interface Oculto {
  id: string;
  nombre: string;
  es_juego: boolean;
}

export const nada = () => {};

export function objeto<T>(v: unknown): T | null {
  return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as T) : null;
}

export function Resultado({ texto, color }: { texto: string | null; color?: string }) {
  return texto ? (
    <p className="resultado-opcion" style={color ? { color } : undefined}>
      {texto}
    </p>
  ) : null;
}

export interface PropsSeccion {
  ajustes: Ajustes;
  cambiarAjustes: (c: Partial<Ajustes>) => void;
  reemplazarAjustes: (a: Record<string, unknown>) => void;
  irA: (pagina: string, tienda?: string | null) => void;
  instalados: Record<string, number>;
  totales: Record<string, number>;
  version: string | null;
  ocultos: Oculto[] | null;
  setOcultos: (o: Oculto[]) => void;
  contribucion: Contribucion | null;
  setContribucion: (c: Contribucion | null) => void;
  general: General | null;
  setGeneral: (g: General) => void;
  leerGeneral: () => Promise<unknown>;
  sueltos: Sueltos | null;
  leerSueltos: () => Promise<unknown>;
  savevyr: EstadoSavevyr | null;
  setSavevyr: (s: EstadoSavevyr) => void;
  canal: boolean | null;
  setCanal: (c: boolean) => void;
  marcarRecarga: () => void;
  cerrar: () => void;
}

export function Bloque({ titulo, color, children }: { titulo: ReactNode; color: string; children: ReactNode }) {
  return (
    <section className="opciones-bloque">
      <Encabezado titulo={titulo} color={color} />
      {children}
    </section>
  );
}
