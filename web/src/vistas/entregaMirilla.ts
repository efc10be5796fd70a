// A crosshair handed from one page to another: the HUD page's editor tries one in the aim
// trainer, and the aim trainer takes one to the editor. The receiving page takes it once.
import type { Mirilla } from "../formas.gen";

const entregas = new Map<"aim" | "hud", Mirilla>();

export function entregarMirilla(destino: "aim" | "hud", m: Mirilla) {
  entregas.set(destino, { ...m });
}

export function tomarMirilla(destino: "aim" | "hud"): Mirilla | null {
  const m = entregas.get(destino) ?? null;
  entregas.delete(destino);
  return m;
}
