// Gamepad functions shared by the main view, the Options dialog and the gamepad mode.
import { traducir } from "./idioma";
import { areasOfrecidas, ofrece } from "./plataforma";

export type Familia = "xbox" | "playstation" | "switch";
export type Dispositivo = Familia | "teclado";
export type Accion = "confirmar" | "volver" | "ficha" | "buscar" | "menu";

/** Choices of the `mando` setting; labels are Spanish source texts. */
export const OPCIONES_MANDO: { valor: string; nombre: string }[] = [
  { valor: "auto", nombre: "Automático" },
  { valor: "teclado", nombre: "Teclado y ratón" },
  { valor: "xbox", nombre: "Xbox" },
  { valor: "playstation", nombre: "PlayStation" },
  { valor: "switch", nombre: "Switch" },
  { valor: "personalizado", nombre: "Personalizado" },
];

export const ESTILOS_PERSONALES: Familia[] = ["xbox", "playstation", "switch"];

export const NOMBRES_FAMILIA: Record<Familia, string> = { xbox: "Xbox", playstation: "PlayStation", switch: "Switch" };

export const ORDENES_PLAYVYR: { valor: string; nombre: string }[] = [
  { valor: "nombre", nombre: "Nombre" },
  { valor: "reciente", nombre: "Jugados hace poco" },
  { valor: "horas", nombre: "Más horas" },
  { valor: "tamano", nombre: "Tamaño" },
];

export interface Elemento {
  clave: string;
  nombre: string;
  color: string;
  fijo?: boolean;
}

export const FILAS_PLAYVYR: Elemento[] = [
  { clave: "continuar", nombre: "Continuar", color: "#1de9d0" },
  { clave: "jugados", nombre: "Más jugados", color: "#ff9000" },
  { clave: "biblioteca", nombre: "Toda la biblioteca", color: "#b06bff", fijo: true },
];

/** Jump-to pages of the gamepad mode, kept to this platform. */
export function apartadosPlayvyr(areas: readonly string[] | null = areasOfrecidas()): Elemento[] {
  const lista: Elemento[] = [
    { clave: "biblioteca", nombre: "Biblioteca", color: "#ff9000" },
    { clave: "recientes", nombre: "Jugados hace poco", color: "#1de9d0" },
    { clave: "mias", nombre: "Mi resumen", color: "#ff5fb8" },
    { clave: "savevyr", nombre: "Savevyr", color: "#ff4d5e" },
    { clave: "bench", nombre: "Benchvyr", color: "#2ee6a0" },
    { clave: "aim", nombre: "Aimvyr", color: "#b06bff" },
    { clave: "replay", nombre: "Replayvyr", color: "#ff6a3d" },
    { clave: "loot", nombre: "Lootvyr", color: "#1de9d0" },
    { clave: "shop", nombre: "Shopvyr", color: "#c6ff3d" },
    { clave: "social", nombre: "Socialvyr", color: "#5b8cff" },
    { clave: "fix", nombre: "Fixvyr", color: "#ffe14d" },
    { clave: "disk", nombre: "Diskvyr", color: "#ffb547" },
    { clave: "emu", nombre: "Emuvyr", color: "#ff3d9a" },
    { clave: "tv", nombre: "TVvyr", color: "#3ddcff" },
    { clave: "remote", nombre: "Remotevyr", color: "#7c6bff" },
    { clave: "proton", nombre: "Protonvyr", color: "#ff5fc8" },
    { clave: "hud", nombre: "HUD y mirilla", color: "#ff3b3b" },
    { clave: "estadisticas", nombre: "Estadísticas", color: "#3d9bff" },
    { clave: "chat", nombre: "Chat", color: "#ff5fb8" },
    { clave: "caja", nombre: "Caja de la suerte", color: "#ffd23f" },
  ];
  return lista.filter((e) => ofrece(e.clave, areas));
}

/** The saved keys that are in the list, in saved order, then the list's others in list order. */
export function ordenarPorGuardado(lista: readonly (readonly [string, ...unknown[]] | string)[], guardado?: readonly string[] | null): string[] {
  const claves = lista.map((e) => (typeof e === "string" ? e : e[0]));
  const primero = [...new Set(guardado ?? [])].filter((c) => claves.includes(c));
  return [...primero, ...claves.filter((c) => !primero.includes(c))];
}

let personal: { estilo: Familia; intercambiar: boolean } = { estilo: "xbox", intercambiar: false };

export function ponerMandoPersonal(valor: unknown): void {
  const v = (typeof valor === "object" && valor !== null ? valor : {}) as Record<string, unknown>;
  const estilo = ESTILOS_PERSONALES.includes(v.estilo as Familia) ? (v.estilo as Familia) : "xbox";
  personal = { estilo, intercambiar: v.intercambiar === true };
}

export function mandoPersonal(): { estilo: Familia; intercambiar: boolean } {
  return { ...personal };
}

/** A controller's family from the id the browser gives it. */
export function familiaDeMando(id: string | null | undefined): Familia {
  const t = (id ?? "").toLowerCase();
  const tiene = (...palabras: string[]) => palabras.some((p) => t.includes(p));
  if (tiene("xbox", "xinput", "045e")) return "xbox";
  if (tiene("054c", "dualsense", "dualshock", "wireless controller", "playstation", "ps5", "ps4")) return "playstation";
  if (tiene("057e", "pro controller", "joy-con", "nintendo", "switch")) return "switch";
  return "xbox";
}

export function familiaEfectiva(eleccion: string): string {
  return eleccion === "personalizado" ? personal.estilo : eleccion;
}

/** Standard gamepad button indices that confirm and go back. */
export function botonesConfirmar(eleccion: string): { confirmar: number; volver: number } {
  const familia = familiaEfectiva(eleccion);
  let par = familia === "switch" ? { confirmar: 1, volver: 0 } : { confirmar: 0, volver: 1 };
  if (eleccion === "personalizado" && personal.intercambiar) par = { confirmar: par.volver, volver: par.confirmar };
  return par;
}

export type Glifo = { texto: string; color: string; fondo: string } | { texto: string; tecla: true };

const OSCURO = "#07080f";
const NEGRO = "#10131f";
const CLARO = "#e8ecf6";

const GLIFOS: Record<Familia, Record<Accion, { texto: string; color: string; fondo: string }>> = {
  xbox: {
    confirmar: { texto: "A", color: OSCURO, fondo: "#2ee6a0" },
    volver: { texto: "B", color: OSCURO, fondo: "#ff4d5e" },
    ficha: { texto: "X", color: OSCURO, fondo: "#3d9bff" },
    buscar: { texto: "Y", color: OSCURO, fondo: "#ffd23f" },
    menu: { texto: "☰", color: OSCURO, fondo: CLARO },
  },
  playstation: {
    confirmar: { texto: "✕", color: "#5b8def", fondo: NEGRO },
    volver: { texto: "○", color: "#ff4d5e", fondo: NEGRO },
    ficha: { texto: "□", color: "#ff5fb8", fondo: NEGRO },
    buscar: { texto: "△", color: "#2ee6a0", fondo: NEGRO },
    menu: { texto: "☰", color: CLARO, fondo: NEGRO },
  },
  switch: {
    confirmar: { texto: "A", color: NEGRO, fondo: CLARO },
    volver: { texto: "B", color: NEGRO, fondo: CLARO },
    ficha: { texto: "Y", color: NEGRO, fondo: CLARO },
    buscar: { texto: "X", color: NEGRO, fondo: CLARO },
    menu: { texto: "+", color: NEGRO, fondo: CLARO },
  },
};

const TECLAS: Record<Accion, string> = { confirmar: "Intro", volver: "Esc", ficha: "I", buscar: "F", menu: "M" };

/** How a button is drawn for a controller choice. */
export function glifo(eleccion: string, accion: Accion): Glifo {
  if (eleccion === "teclado") {
    const texto = accion === "confirmar" ? traducir(TECLAS.confirmar) : TECLAS[accion];
    return { texto, tecla: true };
  }
  const familia = familiaEfectiva(eleccion);
  const tabla = GLIFOS[(ESTILOS_PERSONALES as string[]).includes(familia) ? (familia as Familia) : "xbox"];
  let propia = accion;
  if (eleccion === "personalizado" && personal.intercambiar) {
    if (accion === "confirmar") propia = "volver";
    else if (accion === "volver") propia = "confirmar";
  }
  return { ...tabla[propia] };
}

export function pistaMover(dispositivo: string): string {
  return dispositivo === "teclado"
    ? traducir("WASD, flechas o rueda del ratón para moverte")
    : traducir("Cruceta o palanca para moverte");
}

function mandosConectados(): Gamepad[] {
  if (typeof navigator === "undefined" || typeof navigator.getGamepads !== "function") return [];
  return [...navigator.getGamepads()].filter((g): g is Gamepad => g !== null && g !== undefined && g.connected !== false);
}

/**
 * Reads the gamepads on every display frame while the window has focus, four times a second
 * otherwise, and only while one is connected. Returns the function that stops it.
 */
export function sondearMandos(alSondear: (ahora: number) => void): () => void {
  let marcha = false;
  let cuadro: number | null = null;
  let espera: ReturnType<typeof setTimeout> | null = null;
  let parado = false;

  const paso = () => {
    cuadro = null;
    espera = null;
    if (parado) return;
    if (mandosConectados().length === 0) {
      marcha = false;
      return;
    }
    alSondear(Date.now());
    programar();
  };
  const programar = () => {
    if (document.hasFocus()) cuadro = requestAnimationFrame(paso);
    else espera = setTimeout(paso, 250);
  };
  const arrancar = () => {
    if (parado || marcha) return;
    marcha = true;
    paso();
  };
  const alEnfocar = () => {
    if (espera === null) return;
    clearTimeout(espera);
    espera = null;
    cuadro = requestAnimationFrame(paso);
  };
  window.addEventListener("gamepadconnected", arrancar);
  window.addEventListener("focus", alEnfocar);
  arrancar();
  return () => {
    parado = true;
    if (cuadro !== null) cancelAnimationFrame(cuadro);
    if (espera !== null) clearTimeout(espera);
    window.removeEventListener("gamepadconnected", arrancar);
    window.removeEventListener("focus", alEnfocar);
  };
}

let enUso: Dispositivo = "teclado";
let deteccion: (() => void) | null = null;

function vigilarEntrada(): void {
  if (deteccion || typeof window === "undefined") return;
  const teclado = () => {
    enUso = "teclado";
  };
  window.addEventListener("keydown", teclado, true);
  window.addEventListener("mousemove", teclado, true);
  window.addEventListener("mousedown", teclado, true);
  const parar = sondearMandos(() => {
    for (const m of mandosConectados()) {
      const pulsado = m.buttons.some((b) => b.pressed) || m.axes.some((a) => Math.abs(a) > 0.5);
      if (pulsado) {
        enUso = familiaDeMando(m.id);
        return;
      }
    }
  });
  deteccion = () => {
    parar();
    window.removeEventListener("keydown", teclado, true);
    window.removeEventListener("mousemove", teclado, true);
    window.removeEventListener("mousedown", teclado, true);
  };
}

/** The input in use: the choice itself, or with "auto" the last device touched. */
export function dispositivoEnUso(eleccion: string): string {
  if (eleccion !== "auto") return eleccion;
  vigilarEntrada();
  return enUso;
}

/** Stops the input detection; the next "auto" question starts it again. */
export function dejarDeVigilarEntrada(): void {
  deteccion?.();
  deteccion = null;
  enUso = "teclado";
}

const CLAVE_VUELTA = "volverPlayvyr";
const VIDA_VUELTA = 86_400_000;

export function guardarVuelta(estado: Record<string, unknown>): void {
  try {
    localStorage.setItem(CLAVE_VUELTA, JSON.stringify({ ...estado, hora: Date.now() }));
  } catch {
    // Without storage the gamepad mode simply does not come back by itself.
  }
}

export function borrarVuelta(): void {
  try {
    localStorage.removeItem(CLAVE_VUELTA);
  } catch {
    // Nothing to remove.
  }
}

export function leerVuelta(): Record<string, unknown> | null {
  try {
    const texto = localStorage.getItem(CLAVE_VUELTA);
    if (!texto) return null;
    const v: unknown = JSON.parse(texto);
    if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
    const hora = (v as { hora?: unknown }).hora;
    if (typeof hora !== "number" || Date.now() - hora >= VIDA_VUELTA) return null;
    return v as Record<string, unknown>;
  } catch {
    return null;
  }
}
