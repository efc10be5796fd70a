// What the main view hands its parts: settings, navigation, notices and the shared game list.
import { createContext, useContext } from "react";
import type { Ajustes } from "../ajustes";
import type { Aviso } from "../avisos";

export interface Juego {
  id: string;
  tienda: string;
  /** The game's place in its store: for an emulated game, its file. */
  id_tienda?: string;
  nombre: string;
  instalado: boolean;
  tamano?: number | null;
  ultima_vez?: number | null;
  minutos_tienda?: number | null;
  /** The store's cover: Steam's library cache on disk through the application's scheme, or an address. */
  portada?: string | null;
}

export interface ContextoPrincipal {
  ajustes: Ajustes;
  cambiarAjustes: (cambio: Partial<Ajustes>) => void;
  /** Replaces the whole settings object (a recovered copy), over the defaults. */
  reemplazarAjustes: (ajustes: Record<string, unknown>) => void;
  irA: (pagina: string, tienda?: string | null) => void;
  avisar: (aviso: Aviso | null) => void;
  pantalla: string;
  juegos: Juego[] | null;
  /** Ids of the running games. */
  jugando: string[];
  jugar: (id: string) => Promise<boolean>;
  quitarJuego: (id: string) => void;
  recargarBiblioteca: () => void;
}

export const Contexto = createContext<ContextoPrincipal | null>(null);

export function usarPrincipal(): ContextoPrincipal {
  const c = useContext(Contexto);
  if (!c) throw new Error("fuera de la vista principal");
  return c;
}

/** Installed counts (installed or console games) and totals per store, without the hidden stores. */
export function cuentasTiendas(juegos: readonly Juego[] | null, ocultas: readonly string[] = [], consolas: (t: string) => boolean) {
  const instalados: Record<string, number> = {};
  const totales: Record<string, number> = {};
  for (const j of juegos ?? []) {
    if (ocultas.includes(j.tienda)) continue;
    totales[j.tienda] = (totales[j.tienda] ?? 0) + 1;
    if (j.instalado || consolas(j.tienda)) instalados[j.tienda] = (instalados[j.tienda] ?? 0) + 1;
  }
  return { instalados, totales };
}
