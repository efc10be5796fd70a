// The store table shared by the library, the sidebar and the cards.
import { tiendaMs } from "./plataforma";
import { traducir } from "./idioma";

export interface InfoTienda {
  nombre: string;
  color: string;
  consola: boolean;
}

const TIENDAS: Record<string, InfoTienda> = {
  steam: { nombre: "Steam", color: "#66c0f4", consola: false },
  epic: { nombre: "Epic Games", color: "#e8ecf6", consola: false },
  gog: { nombre: "GOG", color: "#b06bff", consola: false },
  ubisoft: { nombre: "Ubisoft", color: "#3d7bff", consola: false },
  ea: { nombre: "EA", color: "#ff4d5e", consola: false },
  battlenet: { nombre: "Battle.net", color: "#1de9d0", consola: false },
  rockstar: { nombre: "Rockstar", color: "#fcaf17", consola: false },
  xbox: { nombre: "Xbox", color: "#2ee6a0", consola: false },
  amazon: { nombre: "Amazon", color: "#ff9000", consola: false },
  sinlauncher: { nombre: "Sin launcher", color: "#ffd23f", consola: false },
  playstation: { nombre: "PlayStation", color: "#3d8bff", consola: true },
  nintendo: { nombre: "Nintendo", color: "#ff3b4e", consola: true },
  riot: { nombre: "Riot", color: "#ff5a5f", consola: false },
  humble: { nombre: "Humble", color: "#cc2929", consola: false },
  itch: { nombre: "itch.io", color: "#fa5c5c", consola: false },
  hoyoplay: { nombre: "HoYoPlay", color: "#4fc3ff", consola: false },
  wargaming: { nombre: "Wargaming", color: "#e8542a", consola: false },
  ankama: { nombre: "Ankama", color: "#9bd83a", consola: false },
  gameforge: { nombre: "Gameforge", color: "#ff7a1a", consola: false },
  lutris: { nombre: "Lutris", color: "#f5b041", consola: false },
  emuvyr: { nombre: "Emuvyr", color: "#ff3d9a", consola: true },
};

export const CLAVES_TIENDAS = Object.keys(TIENDAS);

export function tiendaInfo(clave: string): InfoTienda {
  const t = Object.hasOwn(TIENDAS, clave) ? TIENDAS[clave] : undefined;
  if (!t) return { nombre: clave, color: "#8a93b2", consola: false };
  return clave === "sinlauncher" ? { ...t, nombre: traducir(t.nombre) } : { ...t };
}

const PRIMERAS = ["steam", "epic", "ubisoft", "ankama"];

/** Store keys in sidebar order: the saved order first, then the computed one. */
export function ordenarTiendas(
  guardado: readonly string[] | null | undefined,
  instalados: Record<string, number>,
  totales: Record<string, number>,
  tiendaDeMicrosoft: boolean = tiendaMs,
): string[] {
  const claves = CLAVES_TIENDAS.filter((c) => !(tiendaDeMicrosoft && c === "emuvyr"));
  const rango = (c: string) => {
    const i = PRIMERAS.indexOf(c);
    return i < 0 ? PRIMERAS.length : i;
  };
  const calculado = [...claves].sort(
    (a, b) =>
      Number(a === "sinlauncher") - Number(b === "sinlauncher") ||
      Number(TIENDAS[a].consola) - Number(TIENDAS[b].consola) ||
      rango(a) - rango(b) ||
      (instalados[b] ?? 0) - (instalados[a] ?? 0) ||
      (totales[b] ?? 0) - (totales[a] ?? 0),
  );
  if (!guardado || guardado.length === 0) return calculado;
  const primero = [...new Set(guardado)].filter((c) => claves.includes(c));
  return [...primero, ...calculado.filter((c) => !primero.includes(c))];
}
