// The check of the PC before a run: what would spoil a result right now, worded as the result's
// own warnings would be.
import type { AvisoLab } from "../../../formas.gen";
import type { RespuestaDe } from "../../../puente";
import { traducir } from "../../../idioma";
import { numero, textoAvisoLab } from "./bench";

export type Entorno = RespuestaDe<"bench_entorno">;

/** The findings of an environment check, as sentences; empty when nothing stands in the way. */
export function hallazgos(e: Entorno): string[] {
  const avisos: AvisoLab[] = [];
  if (e.carga_pct !== null && e.carga_pct > 15)
    avisos.push({ id: "carga", n: e.carga_pct, m: null, texto: e.procesos.map(([nombre]) => nombre).join(", ") });
  if (e.sin_enchufe) avisos.push({ id: "sin_enchufe", n: null, m: null, texto: null });
  if (e.ahorro) avisos.push({ id: "ahorro", n: null, m: null, texto: null });
  if (e.hilos_quitados > 0) avisos.push({ id: "afinidad", n: e.hilos_quitados, m: e.hilos_quitados + e.hilos, texto: null });
  if (e.ram_libre_gb !== null && e.ram_libre_gb < 2) avisos.push({ id: "poca_ram_lab", n: e.ram_libre_gb, m: null, texto: null });
  if (e.sin_temperatura) avisos.push({ id: "sin_temperatura", n: null, m: null, texto: null });
  const frases = avisos.map(textoAvisoLab);
  if (e.juego_abierto) frases.unshift(traducir("Hay un juego abierto o una prueba en marcha: ciérralo antes de empezar."));
  return frases;
}

export function TarjetaEntorno({ entorno, comprobando, alComprobar }: { entorno: Entorno | null; comprobando: boolean; alComprobar: () => void }) {
  const frases = entorno ? hallazgos(entorno) : [];
  return (
    <section className="bench-tarjeta bench-entorno" data-prueba="entorno">
      <div className="bench-fila-titulo">
        <h4>{traducir("Estado del PC")}</h4>
        <button type="button" className="boton-fantasma" disabled={comprobando} onClick={alComprobar}>
          {comprobando ? traducir("Comprobando…") : traducir("Comprobar")}
        </button>
      </div>
      {entorno === null ? (
        <p className="texto-tenue">{traducir("Comprueba el PC antes de medir: otros programas abiertos cambian el resultado.")}</p>
      ) : (
        <>
          {frases.length === 0 ? (
            <p className="bench-bien" data-prueba="entorno-listo">{traducir("Todo listo para medir.")}</p>
          ) : (
            <ul className="bench-avisos" data-prueba="entorno-avisos">
              {frases.map((f) => (
                <li key={f}>{f}</li>
              ))}
            </ul>
          )}
          <p className="texto-tenue">
            {traducir("Carga del procesador: {n} % · Memoria libre: {gb} GB · Hilos: {hilos}", {
              n: numero(entorno.carga_pct),
              gb: numero(entorno.ram_libre_gb),
              hilos: entorno.hilos,
            })}
            {" · "}
            {entorno.sensores.length > 0
              ? traducir("Sensores: {lista}", { lista: entorno.sensores.join(", ") })
              : traducir("Ninguna fuente de sensores responde")}
          </p>
        </>
      )}
    </section>
  );
}
