// The "your week" panel: the last seven days' summary and the two report switches.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Interruptor } from "../../componentes/Controles";
import { traducir, traducirPlural } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { formatoDuracion } from "../../util";
import { leerEstadoInforme, type EstadoInforme } from "./estadisticas";
import "./TarjetasSavevyr.css";

const COLOR = "#ff9000";

function grados(t: number | null): string {
  return t === null ? "—" : `${Math.round(t)} °C`;
}

function Celda({ clave, titulo, children }: { clave: string; titulo: string; children: ReactNode }) {
  return (
    <div className="semana-celda" data-celda={clave}>
      <div className="semana-celda-titulo texto-tenue">{titulo}</div>
      {children}
    </div>
  );
}

function Interruptores({ estado, alCambiar }: { estado: EstadoInforme; alCambiar: (c: "partida" | "semanal", v: boolean) => void }) {
  return (
    <div className="semana-interruptores">
      <div className="savevyr-interruptor" data-interruptor="partida">
        <div>
          <div className="savevyr-interruptor-titulo">{traducir("Informe al cerrar el juego")}</div>
          <div className="texto-tenue">
            {traducir("Un aviso con lo que ha durado la partida, los FPS medios y mínimos y la temperatura máxima.")}
          </div>
        </div>
        <Interruptor activo={estado.partida} color={COLOR} alCambiar={(v) => alCambiar("partida", v)} />
      </div>
      <div className="savevyr-interruptor" data-interruptor="semanal">
        <div>
          <div className="savevyr-interruptor-titulo">{traducir("Resumen semanal")}</div>
          <div className="texto-tenue">
            {traducir("Una vez por semana, un aviso con tus horas, FPS medios, temperatura máxima y lo más jugado.")}
          </div>
        </div>
        <Interruptor activo={estado.semanal} color={COLOR} alCambiar={(v) => alCambiar("semanal", v)} />
      </div>
    </div>
  );
}

/** `conInterruptores`: the report switches, kept where the reports are set (My summary). */
export function PanelSemana({ conInterruptores = true }: { conInterruptores?: boolean } = {}) {
  const [estado, setEstado] = useState<EstadoInforme | null>(null);
  const [error, setError] = useState<string | null>(null);
  const vivo = useRef(true);
  // Only the answer to the latest change may replace what the panel shows: an earlier answer
  // arriving late would flip back a switch the user has just moved.
  const ultimoCambio = useRef(0);
  const actual = useRef(estado);
  actual.current = estado;

  useEffect(() => {
    vivo.current = true;
    invocar("informe_estado")
      .then((r) => {
        const e = leerEstadoInforme(r);
        if (vivo.current && e && ultimoCambio.current === 0) setEstado(e);
      })
      .catch(() => {});
    return () => {
      vivo.current = false;
    };
  }, []);

  function cambiar(clave: "partida" | "semanal", valor: boolean) {
    const antes = actual.current;
    if (!antes) return;
    const nuevo = { ...antes, [clave]: valor };
    actual.current = nuevo;
    setEstado(nuevo);
    setError(null);
    const n = ++ultimoCambio.current;
    invocar("informe_cambiar", { partida: nuevo.partida, semanal: nuevo.semanal })
      .then((r) => {
        const e = leerEstadoInforme(r);
        if (vivo.current && e && n === ultimoCambio.current) setEstado(e);
      })
      .catch((e) => {
        // Not saved: the switch goes back to what is stored, and the panel says why.
        if (!vivo.current || n !== ultimoCambio.current) return;
        setEstado(antes);
        setError(textoDeError(e));
      });
  }

  if (!estado) return null;
  const s = estado.semana;
  return (
    <section className="estadisticas-panel panel-semana" style={{ ["--acento" as string]: COLOR }} data-panel="semana">
      <h2 className="estadisticas-titulo">{traducir("Tu semana")}</h2>
      <p className="texto-tenue estadisticas-nota">
        {traducir(
          "Los últimos 7 días. Los FPS y las temperaturas, de las partidas con «Medir los FPS mientras juegas» activado (Opciones → Tu PC).",
        )}
      </p>
      {s.segundos > 0 ? (
        <div className="semana-celdas">
          <Celda clave="jugado" titulo={traducir("Jugado")}>
            <div className="semana-cifra">{formatoDuracion(s.segundos)}</div>
            <div className="texto-tenue">{traducirPlural("{n, plural, one {# partida} many {# de partidas} other {# partidas}}", s.partidas)}</div>
          </Celda>
          <Celda clave="fps" titulo={traducir("FPS medios")}>
            <div className="semana-cifra">{s.fps_media === null ? "—" : Math.round(s.fps_media)}</div>
          </Celda>
          <Celda clave="gpu" titulo={traducir("Gráfica (máx.)")}>
            <div className="semana-cifra">{grados(s.gpu_temp_max)}</div>
          </Celda>
          <Celda clave="cpu" titulo={traducir("Procesador (máx.)")}>
            <div className="semana-cifra">{grados(s.cpu_temp_max)}</div>
          </Celda>
          <Celda clave="juegos" titulo={traducir("Lo más jugado")}>
            {s.juegos.map(([id, nombre, segundos]) => (
              <div key={id} className="semana-juego" data-juego={id}>
                <span className="semana-juego-nombre" title={nombre || undefined}>
                  {nombre || "?"}
                </span>
                <span className="texto-tenue"> · {formatoDuracion(segundos)}</span>
              </div>
            ))}
          </Celda>
        </div>
      ) : (
        <p className="texto-tenue" data-semana="vacia">
          {traducir("Esta semana aún no has jugado (o Kestrun no estaba abierto).")}
        </p>
      )}
      {conInterruptores && <Interruptores estado={estado} alCambiar={cambiar} />}
      {error && (
        <p className="texto-error" data-error="informe">
          {error}
        </p>
      )}
    </section>
  );
}
