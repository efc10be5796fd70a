// The fixes page's rules that need no view: counts per game, the list's filters and order, the
// fixes' order, a vote's outcome, the delete warning and the stored filter.
import { traducir, traducirPlural } from "../../../idioma";

export const AMARILLO = "#ffe14d";
export const VERDE = "#2ee6a0";
export const ROJO = "#ff4d5e";
export const SIN_CONEXION = "Sin conexión con Fixvyr. Mira si hay internet";

export interface JuegoFix {
  clave: string;
  claves?: string[];
  nombre: string;
  tienda?: string | null;
  instalado: boolean;
  portada?: string | null;
  fallos: number;
  arreglos: number;
}

export interface Arreglo {
  id: number;
  texto?: string;
  idioma?: string | null;
  apodo?: string | null;
  creado?: string | null;
  editado?: boolean | null;
  votos?: number | null;
  votado?: boolean | null;
  mio?: boolean | null;
  avisado?: boolean | null;
}

export interface Fallo {
  id: number;
  titulo?: string;
  texto?: string;
  idioma?: string | null;
  apodo?: string | null;
  creado?: string | null;
  editado?: boolean | null;
  borrado?: boolean | null;
  mio?: boolean | null;
  avisado?: boolean | null;
  arreglos?: Arreglo[] | null;
}

export type Filtro = "instalados" | "todos" | "ultimos";
export const CLAVE_FILTRO = "vornelle-fixvyr";

export function leerFiltro(): Filtro {
  try {
    const v = localStorage.getItem(CLAVE_FILTRO);
    return v === "todos" || v === "ultimos" ? v : "instalados";
  } catch {
    return "instalados";
  }
}

export function guardarFiltro(f: Filtro): void {
  try {
    localStorage.setItem(CLAVE_FILTRO, f);
  } catch {
    // A page without storage still filters; it only forgets the choice.
  }
}

export const clavesDe = (j: { clave: string; claves?: string[] | null }) => (j.claves && j.claves.length > 0 ? j.claves : [j.clave]);

/** Each game's counts summed over its keys; a key the board did not report counts 0. */
export function conNumeros(juegos: JuegoFix[], numeros: Record<string, [number, number]>): JuegoFix[] {
  return juegos.map((j) => {
    let fallos = 0;
    let arreglos = 0;
    for (const c of clavesDe(j)) {
      const n = numeros[c];
      if (n) {
        fallos += n[0];
        arreglos += n[1];
      }
    }
    return { ...j, fallos, arreglos };
  });
}

/** Games with faults first, then by name in the interface's collation. */
export function juegosVisibles(juegos: JuegoFix[], filtro: Filtro, soloConFallos: boolean, busqueda: string, locale: string): JuegoFix[] {
  const texto = busqueda.trim().toLowerCase();
  const orden = new Intl.Collator(locale);
  return juegos
    .filter((j) => (filtro !== "instalados" || j.instalado) && (!soloConFallos || j.fallos > 0) && (!texto || j.nombre.toLowerCase().includes(texto)))
    .sort((a, b) => Number(b.fallos > 0) - Number(a.fallos > 0) || orden.compare(a.nombre, b.nombre));
}

/** Search results that are none of the player's games. */
export function otrosJuegos(resultados: JuegoFix[], juegos: JuegoFix[]): JuegoFix[] {
  const propias = new Set(juegos.flatMap(clavesDe));
  return resultados.filter((r) => !propias.has(r.clave));
}

/** The latest list completed from the player's game with the same key. */
export function completarUltimos(ultimos: JuegoFix[], juegos: JuegoFix[], busqueda: string): JuegoFix[] {
  const texto = busqueda.trim().toLowerCase();
  return ultimos
    .filter((u) => !texto || u.nombre.toLowerCase().includes(texto))
    .map((u) => {
      const propio = juegos.find((j) => clavesDe(j).includes(u.clave));
      return propio ? { ...u, claves: propio.claves, portada: propio.portada, tienda: propio.tienda, instalado: propio.instalado } : u;
    });
}

const votosDe = (a: Arreglo) => (typeof a.votos === "number" && Number.isFinite(a.votos) ? a.votos : 0);

/** Most votes first, ties in the board's order. */
export function ordenarArreglos(arreglos: Arreglo[]): Arreglo[] {
  return arreglos.map((a, i) => ({ a, i })).sort((x, y) => votosDe(y.a) - votosDe(x.a) || x.i - y.i).map((x) => x.a);
}

/** A vote's answer: the count, and whether the board counted it. */
export function resultadoVoto(respuesta: unknown, optimista: number): { votos: number; contado: boolean } {
  const objeto = respuesta !== null && typeof respuesta === "object";
  const n = Number(objeto ? (respuesta as { votos?: unknown }).votos : respuesta);
  const contado = !(objeto && (respuesta as { contado?: unknown }).contado === false);
  return { votos: Number.isFinite(n) ? n : optimista, contado };
}

/** What deleting one's own fault does to other people's fixes, or nothing to warn about. */
export function avisoBorrarFallo(f: Fallo): string | null {
  const ajenos = (f.arreglos ?? []).filter((a) => a.mio !== true).length;
  if (ajenos === 0) return null;
  if ("editado" in f) return traducir("Tu fallo se marcará como borrado y los arreglos de otras personas se quedan");
  return traducirPlural(
    "{n, plural, one {Se borrará también # arreglo de otra persona} many {Se borrarán también # de arreglos de otras personas} other {Se borrarán también # arreglos de otras personas}}",
    ajenos,
  );
}

export function fechaCorta(creado: string | null | undefined, locale: string): string {
  if (!creado) return "";
  const d = new Date(creado);
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" });
}

export const nombreServicio = (s: string) => (s === "deepl" ? "DeepL" : "Microsoft");
