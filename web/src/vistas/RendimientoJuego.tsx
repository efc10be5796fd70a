// The frame rates measured in a game's last plays (`fps_juego`), newest first, on its card. A game
// never measured shows nothing here: the way to start measuring is in Options → "Tu PC".
import { useEffect, useState } from "react";
import { localeFormato, traducir } from "../idioma";
import { escuchar, invocar } from "../puente";
import { formatoDuracion } from "../util";
import "./RendimientoJuego.css";

export interface PartidaMedida {
  fecha: number;
  segundos: number;
  media: number;
  bajo: number;
}

const MOSTRADAS = 5;

/** The plays as the native side keeps them, newest first; a record missing a figure is left out. */
export function leerPartidasMedidas(v: unknown): PartidaMedida[] {
  if (!Array.isArray(v)) return [];
  const r: PartidaMedida[] = [];
  for (const s of v) {
    if (typeof s !== "object" || s === null) continue;
    const o = s as Record<string, unknown>;
    const n = (x: unknown) => (typeof x === "number" && Number.isFinite(x) && x >= 0 ? x : null);
    const fecha = n(o.fecha);
    const segundos = n(o.segundos);
    const media = n(o.fps_media);
    const bajo = n(o.fps_1_bajo);
    if (fecha === null || segundos === null || media === null || bajo === null) continue;
    r.push({ fecha, segundos, media, bajo });
  }
  return r.sort((a, b) => b.fecha - a.fecha);
}

export function RendimientoJuego({ id }: { id: string }) {
  const [partidas, setPartidas] = useState<PartidaMedida[]>([]);
  useEffect(() => {
    let vivo = true;
    const leer = () =>
      invocar("fps_juego", { id })
        .then((l) => vivo && setPartidas(leerPartidasMedidas(l)))
        .catch(() => {});
    void leer();
    // A play measured while the card is open shows at once.
    const quitar = escuchar("fps", () => void leer());
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, [id]);
  if (partidas.length === 0) return null;
  return (
    <section className="ficha-rendimiento" data-seccion="rendimiento">
      <h3>{traducir("Los FPS de tus partidas")}</h3>
      <ul>
        {partidas.slice(0, MOSTRADAS).map((p) => (
          <li key={p.fecha} data-fecha={p.fecha}>
            <span className="texto-tenue">
              {new Date(p.fecha * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" })} ·{" "}
              {formatoDuracion(p.segundos)}
            </span>
            <strong>{traducir("{n} FPS medios", { n: Math.round(p.media) })}</strong>
            <span>{traducir("1 % bajo {n}", { n: Math.round(p.bajo) })}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
