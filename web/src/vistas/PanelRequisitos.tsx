// How a game fares on this PC: the verdict against its published requirements with both sets,
// and the frame rates to expect. The game's card and the deals' detail panel draw the same panels.
import { useEffect, useState } from "react";
import { localeFormato, traducir } from "../idioma";
import type { Req } from "../formas.gen";
import { formatoGb } from "../util";
import { NOMBRE_CALIDAD, fpsConOpciones, type EstimacionFps } from "./comunidad";
import { NIVELES, type DetalleRequisitos } from "./requisitos";
import "./PanelRequisitos.css";

const FILAS_REQUISITOS: { titulo: string; valor: (r: Req) => string }[] = [
  { titulo: "Procesador", valor: (r) => r.cpu_texto || "—" },
  { titulo: "Gráfica", valor: (r) => r.gpu_texto || "—" },
  { titulo: "Memoria", valor: (r) => formatoGb(r.ram_gb) },
  { titulo: "Memoria de vídeo", valor: (r) => formatoGb(r.vram_gb) },
];

/** The verdict and the two requirement sets side by side. */
export function PanelRequisitos({ detalle }: { detalle: DetalleRequisitos }) {
  const n = NIVELES[detalle.nivel];
  const columnas = [
    { titulo: "Mínimos", req: detalle.minimo },
    { titulo: "Recomendados", req: detalle.recomendado },
  ].filter((c) => c.req !== null);
  // Without a verdict the requirements may still be known: then it is this PC that is not.
  const explicacion = detalle.nivel === "sin_datos" && columnas.length > 0 ? "Aún no se puede estimar cómo irá en tu PC" : n.explicacion;
  return (
    <section className="ficha-requisitos" data-nivel={detalle.nivel}>
      <h3>{traducir("Corre en mi PC")}</h3>
      <span className="nivel-requisitos" data-nivel={detalle.nivel} style={{ ["--nivel" as string]: n.color }}>
        {traducir(n.etiqueta)}
      </span>
      <p className="texto-tenue">{traducir(explicacion)}</p>
      {columnas.length > 0 && (
        <table className="tabla-requisitos">
          <thead>
            <tr>
              <td />
              {columnas.map((c) => (
                <th key={c.titulo} scope="col">
                  {traducir(c.titulo)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {FILAS_REQUISITOS.map((f) => (
              <tr key={f.titulo}>
                <th scope="row">{traducir(f.titulo)}</th>
                {columnas.map((c) => (
                  <td key={c.titulo}>{f.valor(c.req!)}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

const gigas = (gb: number) => gb.toLocaleString(localeFormato(), { maximumFractionDigits: 1 });

/** The expected frame rates, with the card's upscaler, frame generation and ray tracing to try. */
export function PanelEstimacion({ e }: { e: EstimacionFps }) {
  const [rayos, setRayos] = useState(e.trazadoRayos);
  const [generacion, setGeneracion] = useState(-1);
  useEffect(() => {
    setRayos(e.trazadoRayos);
    setGeneracion(-1);
  }, [e]);
  const fuente =
    e.fuente === "tuyas"
      ? traducir("Según tus partidas en este PC")
      : e.fuente === "comunidad"
        ? traducir("Según los equipos de la comunidad")
        : traducir("Según los requisitos del juego");
  const calidad = traducir(NOMBRE_CALIDAD[e.calidad] ?? e.calidad);
  const limita = e.limita === "gpu" ? traducir("Limita la gráfica") : e.limita === "cpu" ? traducir("Limita el procesador") : null;
  return (
    <section className="ficha-estimacion" data-fuente={e.fuente}>
      <h3>{traducir("FPS esperados")}</h3>
      <p className="ficha-estimacion-cifra">
        {/* A PC whose screen is not known yet has no resolution to name. */}
        {e.resolucion
          ? traducir("{fps} FPS ({min}–{max}) en {calidad}, {resolucion}", { fps: e.fps, min: e.fpsMin, max: e.fpsMax, calidad, resolucion: e.resolucion })
          : traducir("{fps} FPS ({min}–{max}) en {calidad}", { fps: e.fps, min: e.fpsMin, max: e.fpsMax, calidad })}
      </p>
      <p className="texto-tenue">
        {fuente}
        {limita && ` · ${limita}`}
      </p>
      {e.ramCorta !== null && (
        <p className="texto-aviso" data-aviso="ram">
          {traducir("Puede faltarte memoria: el juego suele usar {gb} GB", { gb: gigas(e.ramCorta) })}
        </p>
      )}
      {e.vramCorta !== null && (
        <p className="texto-aviso" data-aviso="vram">
          {traducir("Puede faltarle memoria a la gráfica: el juego suele usar {gb} GB", { gb: gigas(e.vramCorta) })}
        </p>
      )}
      {e.porCalidad.length > 0 && (
        <table className="tabla-requisitos">
          <thead>
            <tr>
              {e.porCalidad.map((p) => (
                <th key={p.calidad} scope="col">
                  {traducir(NOMBRE_CALIDAD[p.calidad] ?? p.calidad)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            <tr>
              {e.porCalidad.map((p) => (
                <td key={p.calidad} data-calidad={p.calidad}>
                  {p.fps}
                </td>
              ))}
            </tr>
          </tbody>
        </table>
      )}
      {e.escalado && <p className="texto-tenue">{traducir("Reescalado disponible: {nombre}", { nombre: e.escalado })}</p>}
      {e.generacion.length > 0 && (
        <p className="texto-tenue">
          {traducir("Generación de fotogramas: {opciones}", {
            opciones: e.generacion.map((g) => `${g.nombre} ×${g.veces} (×${g.factor.toLocaleString(localeFormato())})`).join(", "),
          })}
        </p>
      )}
      {((e.tieneRayos && e.rayos !== null) || e.generacion.length > 0) && (
        <div className="ficha-estimacion-opciones">
          {e.tieneRayos && e.rayos !== null && (
            <label>
              <input type="checkbox" data-opcion="rayos" checked={rayos} onChange={(ev) => setRayos(ev.target.checked)} />{" "}
              {traducir("Trazado de rayos")}
            </label>
          )}
          {e.generacion.length > 0 && (
            <select data-opcion="generacion" aria-label={traducir("Generación de fotogramas")} value={generacion} onChange={(ev) => setGeneracion(Number(ev.target.value))}>
              <option value={-1}>{traducir("Sin generación de fotogramas")}</option>
              {e.generacion.map((g, i) => (
                <option key={`${g.nombre}${g.veces}`} value={i}>{`${g.nombre} ×${g.veces}`}</option>
              ))}
            </select>
          )}
          <span className="ficha-estimacion-elegida" data-fps={fpsConOpciones(e, rayos, generacion)}>
            {traducir("Con lo elegido: {fps} FPS", { fps: fpsConOpciones(e, rayos, generacion) })}
          </span>
        </div>
      )}
    </section>
  );
}
