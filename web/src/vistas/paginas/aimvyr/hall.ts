// What the Aimvyr page says of the hall of fame: whether the user's results will go there, with
// or without their configuration, and under which nickname.
import type { HallAimvyr } from "../../../formas.gen";

export const TEXTOS_HALL = {
  no: "Tus resultados de Aimvyr no se comparten. Para llevarlos al salón de la fama, enciende «Ayuda a mejorar Vornelle» en Opciones → Privacidad y datos y «Los resultados de Aimvyr» en Opciones → Tu PC.",
  conAjustes: "Tus resultados de Aimvyr irán al salón de la fama con tu configuración: sensibilidad, DPI, campo de visión y mirilla.",
  sinAjustes: "Tus resultados de Aimvyr irán al salón de la fama, sin tu configuración.",
  apodo: "Con el apodo {apodo}.",
  sinApodo: "Aún no has elegido apodo: puedes ponerlo en Benchvyr.",
} as const;

export type TextosHall = { comparte: string; apodo: string | null };

export function textosHall(h: HallAimvyr): TextosHall {
  const comparte = !h.activo ? TEXTOS_HALL.no : h.compartir ? TEXTOS_HALL.conAjustes : TEXTOS_HALL.sinAjustes;
  // A nickname only matters where something is shared.
  if (!h.activo) return { comparte, apodo: null };
  return { comparte, apodo: h.elegido && h.apodo.trim() !== "" ? TEXTOS_HALL.apodo : TEXTOS_HALL.sinApodo };
}
