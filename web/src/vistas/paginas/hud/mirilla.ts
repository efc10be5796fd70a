// The crosshair as the page compares it: field by field, as the native side does, whatever order
// the keys of each copy came in.
import type { Mirilla } from "../../../formas.gen";

const CAMPOS: readonly (keyof Mirilla)[] = [
  "forma",
  "color",
  "opacidad",
  "grosor",
  "largo",
  "separacion",
  "radio",
  "punto",
  "punto_tam",
  "contorno",
  "color_contorno",
  "dx",
  "dy",
];

export function mirillaDistinta(a: Mirilla, b: Mirilla): boolean {
  return CAMPOS.some((c) => a[c] !== b[c]);
}
