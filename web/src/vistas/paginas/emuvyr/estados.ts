// A game's stored save states on the emulator page: the list, putting one back and the automatic
// states' settings. The state lives here so the dialog only draws it.
import { useCallback, useEffect, useReducer } from "react";
import type { EstadosEmulador } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";

export type EntradaEstado = EstadosEmulador["lista"][number];

/** Minutes between automatic states; 0 is off. */
export const CADAS = [0, 15, 30, 45, 60] as const;
/** How many automatic states are kept. */
export const MAXIMOS = [3, 5, 10] as const;

/** The ways the emulator is told to save, as the user reads them; null when it cannot be. */
export function textoComo(como: string | null): string | null {
  if (como === null) return null;
  if (como === "red") return traducir("Los estados automáticos se guardan con el comando de red de RetroArch.");
  const teclas = como
    .split(" + ")
    .map((t) => (t === "Espacio" ? traducir("Espacio") : t))
    .join(" + ");
  return traducir("Los estados automáticos se guardan pulsando {teclas} en el emulador.", { teclas });
}

/** Only a game whose emulator can be made to save takes automatic states. */
export function cadasPosibles(como: string | null): readonly number[] {
  return como === null ? [0] : CADAS;
}

// The native side answers "?" alone for a name or a combination it does not take.
export function errorPoner(e: unknown): string {
  const t = textoDeError(e);
  return t === "?" ? traducir("Ese estado ya no se puede restaurar: vuelve a abrir la lista.") : t;
}

export function errorAjustar(e: unknown): string {
  const t = textoDeError(e);
  return t === "?" ? traducir("Esa combinación no se puede usar con este juego.") : t;
}

export interface EstadoEstados {
  datos: EstadosEmulador | null;
  /** The list could not be read. */
  fallo: string | null;
  /** The last action's error, shown in the dialog. */
  error: string | null;
  /** The copy waiting for the user's yes. */
  poner: EntradaEstado | null;
  ocupado: boolean;
  puesto: boolean;
}

export const INICIAL_ESTADOS: EstadoEstados = { datos: null, fallo: null, error: null, poner: null, ocupado: false, puesto: false };

export type AccionEstados =
  | { tipo: "leido"; datos: EstadosEmulador }
  | { tipo: "fallo"; texto: string }
  | { tipo: "preguntar"; entrada: EntradaEstado | null }
  | { tipo: "empezar" }
  | { tipo: "puesto" }
  | { tipo: "ajustado"; cada: number; maximo: number }
  | { tipo: "error"; texto: string };

export function reducirEstados(s: EstadoEstados, a: AccionEstados): EstadoEstados {
  switch (a.tipo) {
    case "leido":
      return { ...s, datos: a.datos, fallo: null };
    case "fallo":
      return { ...s, fallo: a.texto };
    case "preguntar":
      return { ...s, poner: a.entrada, error: null, puesto: false };
    case "empezar":
      return { ...s, ocupado: true, error: null, puesto: false };
    case "puesto":
      return { ...s, ocupado: false, poner: null, puesto: true };
    case "ajustado":
      return s.datos ? { ...s, ocupado: false, datos: { ...s.datos, auto: { cada: a.cada, maximo: a.maximo } } } : { ...s, ocupado: false };
    case "error":
      return { ...s, ocupado: false, poner: null, error: a.texto };
  }
}

export function useEstadosJuego(id: string) {
  const [s, hacer] = useReducer(reducirEstados, INICIAL_ESTADOS);

  const leer = useCallback(async () => {
    try {
      hacer({ tipo: "leido", datos: await invocar("emuvyr_estados", { id }) });
    } catch (e) {
      hacer({ tipo: "fallo", texto: textoDeError(e) });
    }
  }, [id]);

  useEffect(() => {
    void leer();
  }, [leer]);

  const poner = async (nombre: string) => {
    hacer({ tipo: "empezar" });
    try {
      await invocar("emuvyr_estado_poner", { id, nombre });
      hacer({ tipo: "puesto" });
    } catch (e) {
      hacer({ tipo: "error", texto: errorPoner(e) });
    }
    // The safety copy just made shows up in the list, and after a failure the list may have changed.
    await leer();
  };

  const ajustar = async (cada: number, maximo: number) => {
    hacer({ tipo: "empezar" });
    try {
      await invocar("emuvyr_estados_ajustar", { id, cada, maximo });
      hacer({ tipo: "ajustado", cada, maximo });
    } catch (e) {
      hacer({ tipo: "error", texto: errorAjustar(e) });
    }
  };

  return { s, preguntar: (entrada: EntradaEstado | null) => hacer({ tipo: "preguntar", entrada }), poner, ajustar };
}
