// The interface settings object: one JSON object in local storage, shared by every window,
// and pushed to the native side on every write.
import { pintarAurora } from "./aurora";
import { invocar } from "./puente";

export const CLAVE_AJUSTES = "kestrun_ajustes";

export interface Ajustes {
  tema: string;
  ligero: boolean;
  minimizarAlJugar: boolean;
  mostrarAlTerminar: boolean;
  mando: string;
  noInstalados: boolean;
  ocultarDudosos: boolean;
  ocultarConsolas: boolean;
  idioma: string;
  tiendasOcultas?: string[];
  ordenTiendas?: string[];
  menuOculto?: string[];
  vyrsArriba: boolean;
  ordenVyrs?: string[];
  mandoPersonal: { estilo: string; intercambiar: boolean };
  playVyr: Record<string, unknown>;
  sonidos: boolean;
  velocidadMb: boolean;
  ocultarGamePass: boolean;
  ordenPersonajes?: Record<string, string[]>;
  ordenBiblioteca?: "nombre" | "reciente" | "tiempo" | "salida";
  vistaBiblioteca?: "cuadricula" | "lista";
  [otra: string]: unknown;
}

export function ajustesPorDefecto(): Ajustes {
  return {
    tema: "vornelle",
    ligero: false,
    minimizarAlJugar: false,
    mostrarAlTerminar: true,
    mando: "auto",
    noInstalados: false,
    ocultarDudosos: false,
    ocultarConsolas: true,
    idioma: "auto",
    vyrsArriba: false,
    mandoPersonal: { estilo: "xbox", intercambiar: false },
    playVyr: {},
    sonidos: true,
    velocidadMb: false,
    ocultarGamePass: false,
  };
}

export interface Tema {
  nombre: string;
  descripcion: string;
  colores: [string, string, string, string];
  fondo: string;
  tenue?: boolean;
}

// Names and descriptions are Spanish source texts, translated where they are shown.
export const TEMAS: Record<string, Tema> = {
  vornelle: { nombre: "Vornelle", descripcion: "Oscuro con auroras cálidas",
    colores: ["#ff9000", "#b06bff", "#ff4d5e", "#1de9d0"], fondo: "#07080f" },
  medianoche: { nombre: "Medianoche", descripcion: "Azul profundo con auroras frías",
    colores: ["#1de9d0", "#3d9bff", "#b06bff", "#2ee6a0"], fondo: "#040a14" },
  oscuro: { nombre: "Oscuro", descripcion: "Negro puro, con los colores más suaves",
    colores: ["#ff9000", "#b06bff", "#ff4d5e", "#1de9d0"], fondo: "#000000", tenue: true },
  claro: { nombre: "Claro", descripcion: "Fondo blanco con toques de color",
    colores: ["#ff9000", "#b06bff", "#1de9d0", "#ff4d5e"], fondo: "#eef0f7" },
  atardecer: { nombre: "Atardecer", descripcion: "Rojos, naranjas y rosas de fin de tarde",
    colores: ["#ff5a36", "#ff9000", "#ff3d8b", "#ffd23f"], fondo: "#110608" },
  neon: { nombre: "Neón", descripcion: "Fucsia y cian de sala recreativa",
    colores: ["#ff2fd6", "#00f0ff", "#8b3dff", "#b8ff3d"], fondo: "#08040f" },
  arcoiris: { nombre: "Arcoíris", descripcion: "Auroras que van pasando por todos los colores",
    colores: ["#ff3b3b", "#ffd23f", "#3d9bff", "#2ee6a0"], fondo: "#0a0710" },
  bosque: { nombre: "Bosque", descripcion: "Verdes de bosque con luz ámbar",
    colores: ["#2ee6a0", "#b8e04a", "#ffb13d", "#1de9d0"], fondo: "#050d09" },
};

function esObjeto(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function almacen(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored settings merged over the defaults; anything unreadable gives the defaults. */
export function leerAjustes(): Ajustes {
  const defecto = ajustesPorDefecto();
  try {
    const texto = almacen()?.getItem(CLAVE_AJUSTES);
    if (!texto) return defecto;
    const guardado: unknown = JSON.parse(texto);
    return esObjeto(guardado) ? { ...defecto, ...guardado } : defecto;
  } catch {
    return defecto;
  }
}

/** Theme and light mode on the root element. */
export function aplicarAjustes(ajustes: Ajustes, raiz: HTMLElement = document.documentElement): void {
  const tema = typeof ajustes.tema === "string" && Object.hasOwn(TEMAS, ajustes.tema) ? ajustes.tema : "vornelle";
  raiz.dataset.tema = tema;
  raiz.classList.toggle("sin-efectos", ajustes.ligero === true);
  // Light mode shows no glow: its picture is painted when the mode is left.
  if (ajustes.ligero !== true) pintarAurora(raiz);
}

/** Applies, stores and hands the settings to the native side; storage and native errors are ignored. */
export async function guardarAjustes(ajustes: Ajustes): Promise<void> {
  aplicarAjustes(ajustes);
  try {
    almacen()?.setItem(CLAVE_AJUSTES, JSON.stringify(ajustes));
  } catch {
    // The settings then hold for this page's life only.
  }
  await invocar("configuracion_interfaz", { ajustes }).catch(() => {});
}
