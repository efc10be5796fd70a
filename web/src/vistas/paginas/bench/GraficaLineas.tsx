// A small line chart of the live readings: one scale per series (temperatures and watts differ by
// an order of magnitude), drawn as SVG so it needs no canvas and no drawing library.
import type { Punto } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { SERIES, numero } from "./bench";

const ANCHO = 600;
const ALTO = 160;

/** The polyline points of one series: x by second, y scaled between the series' own min and max. */
export function trazo(puntos: Punto[], clave: keyof Punto): string {
  const con = puntos.filter((p) => typeof p[clave] === "number" && Number.isFinite(p[clave] as number));
  if (con.length === 0) return "";
  const valores = con.map((p) => p[clave] as number);
  const bajo = Math.min(...valores);
  const alto = Math.max(...valores);
  const s0 = puntos[0].s;
  const s1 = Math.max(s0 + 1, puntos[puntos.length - 1].s);
  const y = (v: number) => (alto === bajo ? ALTO / 2 : ALTO - 4 - ((v - bajo) / (alto - bajo)) * (ALTO - 8));
  return con.map((p) => `${(((p.s - s0) / (s1 - s0)) * ANCHO).toFixed(1)},${y(p[clave] as number).toFixed(1)}`).join(" ");
}

export function GraficaLineas({ puntos }: { puntos: Punto[] }) {
  const ultimo = puntos.length > 0 ? puntos[puntos.length - 1] : null;
  const series = SERIES.filter((s) => puntos.some((p) => p[s.clave] !== null));
  return (
    <figure className="bench-grafica" data-prueba="grafica-estres">
      <svg viewBox={`0 0 ${ANCHO} ${ALTO}`} preserveAspectRatio="none" role="img" aria-label={traducir("Lecturas de los últimos minutos")}>
        {series.map((s) => (
          <polyline key={s.clave} data-serie={s.clave} points={trazo(puntos, s.clave)} fill="none" stroke={s.color} strokeWidth={2} vectorEffect="non-scaling-stroke" />
        ))}
      </svg>
      <figcaption className="bench-leyenda">
        {series.length === 0 ? (
          <span className="texto-tenue">{traducir("Esperando lecturas…")}</span>
        ) : (
          series.map((s) => (
            <span key={s.clave} style={{ color: s.color }}>
              ● {traducir(s.nombre)} {ultimo ? numero(ultimo[s.clave] as number | null, 0) : "—"}
            </span>
          ))
        )}
      </figcaption>
    </figure>
  );
}
