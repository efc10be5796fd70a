// A result card drawn as a PNG in the page, then handed to the native side's save dialog.
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { nombreArchivo } from "./bench";

export interface Tarjeta {
  titulo: string;
  fecha: number;
  lineas: string[];
  color: string;
}

function dibujar(t: Tarjeta): string | null {
  const lienzo = document.createElement("canvas");
  lienzo.width = 720;
  lienzo.height = 120 + t.lineas.length * 30;
  const g = lienzo.getContext("2d");
  if (!g) return null;
  g.fillStyle = "#0d0f14";
  g.fillRect(0, 0, lienzo.width, lienzo.height);
  g.fillStyle = t.color;
  g.fillRect(0, 0, lienzo.width, 6);
  g.font = "bold 30px sans-serif";
  g.fillText("Benchvyr", 32, 52);
  g.fillStyle = "#ffffff";
  g.font = "bold 22px sans-serif";
  g.fillText(t.titulo, 32, 88);
  g.font = "18px sans-serif";
  g.fillStyle = "#c9cdd6";
  t.lineas.forEach((l, i) => g.fillText(l, 32, 124 + i * 30));
  // The native side wants plain Base64, without the data URL's prefix.
  return lienzo.toDataURL("image/png").replace(/^data:[^,]*,/, "");
}

/** Draws and saves the card; the path written, or null when the user closed the dialog. */
export async function guardarImagen(t: Tarjeta): Promise<string | null> {
  const datos = dibujar(t);
  if (datos === null) throw traducir("No se pudo dibujar la imagen.");
  return await invocar("bench_guardar_imagen", { nombre: nombreArchivo(t.titulo, t.fecha), datos });
}
