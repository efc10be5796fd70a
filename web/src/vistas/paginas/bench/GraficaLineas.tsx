// A small line chart of the live readings: a time axis, and one scale per unit (the temperatures
// share one, the watts another, the loads run 0 to 100 %), so a series that moves from 96 to 100 %
// looks as small as it is. Drawn as SVG so it needs no canvas and no drawing library.
import type { Punto } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { SERIES, numero, reloj } from "./bench";

const ANCHO = 600;
const ALTO = 160;
const MARGEN = 4;

type Unidad = "°C" | "W" | "%";
export type Escala = { bajo: number; alto: number };

/** The unit of a series, from the end of its name ("Procesador °C"). */
export function unidadDe(clave: keyof Punto): Unidad {
  const nombre = SERIES.find((s) => s.clave === clave)?.nombre ?? "";
  return nombre.endsWith("°C") ? "°C" : nombre.endsWith("W") ? "W" : "%";
}

function valores(puntos: Punto[], clave: keyof Punto): number[] {
  return puntos.map((p) => p[clave]).filter((v): v is number => typeof v === "number" && Number.isFinite(v));
}

/** The scale every series of that unit is drawn on: loads 0 to 100 %, watts from 0, temperatures in whole tens. */
export function escalaDe(puntos: Punto[], unidad: Unidad): Escala {
  if (unidad === "%") return { bajo: 0, alto: 100 };
  const todos = SERIES.filter((s) => unidadDe(s.clave) === unidad).flatMap((s) => valores(puntos, s.clave));
  if (todos.length === 0) return unidad === "W" ? { bajo: 0, alto: 100 } : { bajo: 20, alto: 100 };
  const max = Math.max(...todos);
  if (unidad === "W") return { bajo: 0, alto: Math.max(10, Math.ceil(max / 25) * 25) };
  const bajo = Math.floor(Math.min(...todos) / 10) * 10;
  return { bajo, alto: Math.max(bajo + 10, Math.ceil(max / 10) * 10) };
}

/** The polyline points of one series: x by second, y on its unit's scale. */
export function trazo(puntos: Punto[], clave: keyof Punto, escala: Escala = escalaDe(puntos, unidadDe(clave))): string {
  const con = puntos.filter((p) => typeof p[clave] === "number" && Number.isFinite(p[clave] as number));
  if (con.length === 0) return "";
  const s0 = puntos[0].s;
  const s1 = Math.max(s0 + 1, puntos[puntos.length - 1].s);
  const alto = ALTO - 2 * MARGEN;
  const y = (v: number) => ALTO - MARGEN - (Math.min(Math.max(v, escala.bajo), escala.alto) - escala.bajo) / (escala.alto - escala.bajo) * alto;
  return con.map((p) => `${(((p.s - s0) / (s1 - s0)) * ANCHO).toFixed(1)},${y(p[clave] as number).toFixed(1)}`).join(" ");
}

export function GraficaLineas({ puntos }: { puntos: Punto[] }) {
  const ultimo = puntos.length > 0 ? puntos[puntos.length - 1] : null;
  const series = SERIES.filter((s) => puntos.some((p) => p[s.clave] !== null));
  const unidades = [...new Set(series.map((s) => unidadDe(s.clave)))];
  const escalas = new Map(unidades.map((u) => [u, escalaDe(puntos, u)]));
  // The value of each unit at a gridline's height, top to bottom.
  const marcas = [1, 0.5, 0].map((f) =>
    unidades.map((u) => {
      const e = escalas.get(u)!;
      return `${numero(e.bajo + (e.alto - e.bajo) * f, 0)} ${u}`;
    }).join(" · "),
  );
  const desde = puntos.length > 0 ? puntos[0].s : 0;
  const hasta = puntos.length > 0 ? puntos[puntos.length - 1].s : 0;
  return (
    <figure className="bench-grafica" data-prueba="grafica-estres">
      <div className="bench-grafica-area">
        {unidades.length > 0 && (
          <div className="bench-grafica-escala texto-tenue" data-prueba="escala-estres">
            {marcas.map((m, i) => (
              <span key={i}>{m}</span>
            ))}
          </div>
        )}
        <svg viewBox={`0 0 ${ANCHO} ${ALTO}`} preserveAspectRatio="none" role="img" aria-label={traducir("Lecturas de los últimos minutos")}>
          {[MARGEN, ALTO / 2, ALTO - MARGEN].map((y) => (
            <line key={y} x1={0} x2={ANCHO} y1={y} y2={y} stroke="currentColor" strokeOpacity={0.15} vectorEffect="non-scaling-stroke" />
          ))}
          {series.map((s) => (
            <polyline
              key={s.clave}
              data-serie={s.clave}
              points={trazo(puntos, s.clave, escalas.get(unidadDe(s.clave)))}
              fill="none"
              stroke={s.color}
              strokeWidth={2}
              vectorEffect="non-scaling-stroke"
            />
          ))}
        </svg>
      </div>
      {puntos.length > 0 && (
        <div className="bench-grafica-tiempo texto-tenue" data-prueba="tiempo-estres">
          <span>{reloj(desde)}</span>
          <span>{reloj(hasta)}</span>
        </div>
      )}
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
