// The previews' backdrop: the picture of the first library game that has one.
import { urlImagen } from "../../../imagenes";
import type { Juego } from "../../contexto";

export function imagenes(juegos: readonly Juego[]): string | null {
  const j = juegos.find((g) => g.portada);
  return j?.portada ? urlImagen(j.portada, true) : null;
}
