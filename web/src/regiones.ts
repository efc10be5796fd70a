// The region of each emulated game, shared by the emulator page and the library's game cards: one
// table for the whole front end, loaded by one call however many cards ask at once, and reloaded
// when the native side names games.
import { useEffect, useSyncExternalStore } from "react";
import { traducir } from "./idioma";
import { escuchar, invocar } from "./puente";

/** Region codes and their names (Spanish source texts); any other code has no name. */
export const NOMBRES_REGION: Readonly<Record<string, string>> = {
  usa: "EE. UU.",
  eur: "Europa",
  jpn: "Japón",
  kor: "Corea",
  asia: "Asia",
  world: "Mundial",
  aus: "Australia",
  bra: "Brasil",
  chn: "China",
  tai: "Taiwán",
  esp: "España",
  fra: "Francia",
  ger: "Alemania",
  ita: "Italia",
  uk: "Reino Unido",
  hol: "Países Bajos",
  rus: "Rusia",
};

/** The translated name of a region code, or null. */
export function nombreRegion(codigo: string | null | undefined): string | null {
  return codigo && Object.hasOwn(NOMBRES_REGION, codigo) ? traducir(NOMBRES_REGION[codigo]) : null;
}

export type TablaRegiones = Readonly<Record<string, string | null>>;

export interface Regiones {
  tabla(): TablaRegiones;
  /** Loads the table again; requests made while a load runs share it. A failure keeps the old table. */
  recargar(): Promise<void>;
  /** A game the table does not know yet asks for one reload; later asks for the same id wait for the event. */
  pedir(id: string): void;
  suscribir(oyente: () => void): () => void;
}

export function crearRegiones(cargar: () => Promise<TablaRegiones>): Regiones {
  let tabla: TablaRegiones = {};
  let enCurso: Promise<void> | null = null;
  const pedidos = new Set<string>();
  const oyentes = new Set<() => void>();
  const recargar = () => {
    enCurso ??= cargar()
      .then(
        (nueva) => {
          tabla = { ...nueva };
          for (const o of oyentes) o();
        },
        () => undefined,
      )
      .finally(() => {
        enCurso = null;
      });
    return enCurso;
  };
  return {
    tabla: () => tabla,
    recargar,
    pedir(id) {
      if (Object.hasOwn(tabla, id) || pedidos.has(id)) return;
      pedidos.add(id);
      void recargar();
    },
    suscribir(oyente) {
      oyentes.add(oyente);
      return () => oyentes.delete(oyente);
    },
  };
}

const regiones = crearRegiones(() => invocar("emuvyr_regiones"));
let escuchando = false;

function suscribir(oyente: () => void): () => void {
  if (!escuchando) {
    escuchando = true;
    // Newly named games may have new regions; the table lives as long as the front end.
    void escuchar("emuvyr_nombres", () => void regiones.recargar());
  }
  return regiones.suscribir(oyente);
}

/** The region name of a library game: only emulated games have one, once the table knows it. */
export function usarRegion(juego: { id: string; tienda: string }): string | null {
  const tabla = useSyncExternalStore(suscribir, regiones.tabla, regiones.tabla);
  const emulado = juego.tienda === "emuvyr";
  const conocido = Object.hasOwn(tabla, juego.id);
  useEffect(() => {
    if (emulado && !conocido) regiones.pedir(juego.id);
  }, [emulado, conocido, juego.id]);
  return emulado ? nombreRegion(tabla[juego.id]) : null;
}
