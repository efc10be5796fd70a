// The title bar's update pill and its dialog, driven by the update state machine.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { MORADO, ROJO, type Aviso } from "../avisos";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Dialogo } from "../componentes/Dialogo";
import { traducir } from "../idioma";
import { notasVisibles } from "../notas";
import { escuchar, invocar, textoDeError } from "../puente";
import { aislarLtr, versionVisible } from "../util";
import { avisoNovedades } from "./mensajesPrincipal";
import { ESTADO_INICIAL, esActualizacion, transicion, type EstadoActualizacion } from "./estadoActualizacion";
import "./AvisoActualizacion.css";

// Versions whose dialog opened by itself during this page's life.
const mostradas = new Set<string>();

function rutaDeRespuesta(r: unknown): string | null {
  const ruta = typeof r === "object" && r !== null ? (r as { ruta?: unknown }).ruta : undefined;
  return typeof ruta === "string" && ruta ? ruta : null;
}

/** The title bar's "look for updates" button: a notice with the outcome, and the dialog when there is one. */
export function usarBuscarNovedades(avisar: (a: Aviso | null) => void) {
  const [buscando, setBuscando] = useState(false);
  const buscar = useCallback(async () => {
    setBuscando(true);
    try {
      const r = await invocar("buscar_novedades");
      if (r?.version) window.dispatchEvent(new CustomEvent("vornelle-actualizar", { detail: r.version }));
      avisar(avisoNovedades(r));
    } catch (e) {
      avisar({ texto: textoDeError(e), color: ROJO });
    } finally {
      setBuscando(false);
    }
  }, [avisar]);
  return { buscando, buscar };
}

export function AvisoActualizacion({ avisar }: { avisar: (a: Aviso | null) => void }) {
  const [e, enviar] = useReducer(transicion, ESTADO_INICIAL);
  const [jugando, setJugando] = useState(false);
  const actual = useRef<EstadoActualizacion>(e);
  actual.current = e;

  useEffect(() => {
    let vivo = true;
    invocar("actualizacion_pendiente")
      .then((r) => {
        if (vivo && esActualizacion(r)) enviar({ tipo: "registro", registro: r });
      })
      .catch(() => {});
    const quitar = [
      escuchar("actualizacion", (r) => enviar({ tipo: "registro", registro: esActualizacion(r) ? r : null })),
      escuchar("actualizacion_progreso", (p) => {
        if (!Array.isArray(p)) return;
        const [hecho, total] = p.map((x) => (x === null ? null : Number(x)));
        enviar({ tipo: "progreso", hecho: hecho ?? 0, total });
      }),
      escuchar("jugando", (j) => {
        const si = Array.isArray(j?.en_marcha) && j.en_marcha.length > 0;
        setJugando(si);
        if (si) enviar({ tipo: "juego" });
      }),
    ];
    const alActualizar = (ev: Event) => {
      const r = (ev as CustomEvent).detail;
      if (!esActualizacion(r)) return;
      enviar({ tipo: "registro", registro: r });
      enviar({ tipo: "abrir" });
    };
    const alSimular = (ev: Event) => {
      const r = (ev as CustomEvent).detail;
      if (!esActualizacion(r)) return;
      mostradas.delete(r.version);
      enviar({ tipo: "registro", registro: r });
    };
    window.addEventListener("vornelle-actualizar", alActualizar);
    window.addEventListener("vornelle-simular-version", alSimular);
    return () => {
      vivo = false;
      for (const q of quitar) void q.then((f) => f());
      window.removeEventListener("vornelle-actualizar", alActualizar);
      window.removeEventListener("vornelle-simular-version", alSimular);
    };
  }, []);

  // Opens by itself once per version, never over a game.
  const registro = e.registro;
  useEffect(() => {
    if (!registro || jugando || mostradas.has(registro.version)) return;
    mostradas.add(registro.version);
    enviar({ tipo: "abrir" });
  }, [registro, jugando]);

  // The simulation fills the bar and then ends as a restart would.
  const progresoSimulado = registro?.simulada && e.fase.fase === "descargando" ? e.fase.progreso : null;
  useEffect(() => {
    if (progresoSimulado === null) return;
    if (progresoSimulado > 1.2) {
      enviar({ tipo: "simulacion_terminada" });
      avisar({ texto: traducir("Simulación terminada: aquí Kestrun se reiniciaría con la versión nueva"), color: MORADO });
      return;
    }
    const t = setTimeout(() => enviar({ tipo: "progreso", hecho: progresoSimulado + 0.1, total: 1 }), 250);
    return () => clearTimeout(t);
  }, [progresoSimulado, avisar]);

  if (!registro) return null;
  const visible = versionVisible(registro.version);

  async function instalar() {
    const antes = actual.current;
    if (!antes.registro || (antes.fase.fase !== "oferta" && antes.fase.fase !== "fallo")) return;
    enviar({ tipo: "instalar" });
    if (antes.registro.simulada) return;
    try {
      const r = await invocar("actualizacion_instalar");
      enviar({ tipo: "respuesta", ruta: rutaDeRespuesta(r) });
    } catch (err) {
      const texto = textoDeError(err);
      enviar({ tipo: "rechazo", texto });
      avisar({ texto, color: ROJO });
    }
  }

  const cerrar = () => enviar({ tipo: "cerrar" });
  const notas = notasVisibles(registro.notas ?? "", registro.actual ?? "");
  const f = e.fase;
  let cuerpo;
  let pie;
  if (f.fase === "descargando" || f.fase === "instalando") {
    const progreso = f.fase === "instalando" ? 1 : f.progreso;
    cuerpo = (
      <div className="progreso-actualizar">
        <p>{f.fase === "instalando" ? traducir("Instalando… Kestrun se reiniciará solo") : traducir("Descargando…")}</p>
        <div className="barra-progreso">
          <div style={{ width: `${progreso === null ? 0 : progreso < 0 ? 100 : Math.min(100, progreso * 100)}%` }} />
        </div>
      </div>
    );
    pie = (
      <div className="fila-botones">
        <BotonFantasma onClick={cerrar}>{traducir("Seguir en segundo plano")}</BotonFantasma>
      </div>
    );
  } else if (f.fase === "fallo") {
    cuerpo = (
      <>
        <p>{traducir("No se ha podido actualizar:")}</p>
        <p className="texto-error">{f.texto}</p>
      </>
    );
    pie = (
      <div className="fila-botones">
        <BotonFantasma onClick={cerrar}>{traducir("Cerrar")}</BotonFantasma>
        <BotonNeon color="#2ee6a0" autoFocus onClick={() => void instalar()}>
          {traducir("Reintentar")}
        </BotonNeon>
      </div>
    );
  } else if (f.fase === "descargada") {
    cuerpo = (
      <>
        <p>{traducir("La versión nueva está descargada y comprobada en:")}</p>
        <p className="ruta-paquete">
          <code>{aislarLtr(f.ruta)}</code>
        </p>
        <p className="texto-tenue">
          {traducir("Cierra Kestrun e instálala desde ahí. Tus juegos, horas y copias no se tocan.")}
        </p>
      </>
    );
    pie = (
      <div className="fila-botones">
        <BotonNeon color="#2ee6a0" autoFocus onClick={cerrar}>
          {traducir("Cerrar")}
        </BotonNeon>
      </div>
    );
  } else {
    cuerpo = (
      <>
        {notas.length > 0 && (
          <div className="notas-version">
            {notas.map((s, i) => (
              <section key={i}>
                {s.version && <h4 className="texto-exito">{s.version}</h4>}
                <p className="texto-con-saltos">{s.texto}</p>
              </section>
            ))}
          </div>
        )}
        <p className="texto-tenue">
          {e.aMano
            ? traducir(
                "Se descarga con el navegador: cierra Kestrun y abre la AppImage nueva (en sus propiedades, permite ejecutarla). Tus juegos, horas y copias no se tocan.",
              )
            : traducir("Se descarga, se instala y Kestrun se vuelve a abrir solo. Tus juegos, horas y copias no se tocan.")}
        </p>
      </>
    );
    pie = (
      <div className="fila-botones">
        <BotonFantasma onClick={cerrar}>{traducir("Ahora no")}</BotonFantasma>
        <BotonNeon color="#2ee6a0" autoFocus onClick={() => void instalar()}>
          {e.aMano ? traducir("Descargar") : traducir("Actualizar ahora")}
        </BotonNeon>
      </div>
    );
  }

  return (
    <>
      <button
        type="button"
        className="pildora-actualizar"
        data-fase={f.fase}
        title={traducir("Hay una versión nueva: {version}", { version: visible })}
        onClick={() => enviar({ tipo: "abrir" })}
      >
        ⬆ {traducir("Actualizar a {version}", { version: visible })}
      </button>
      {e.abierto && (
        <Dialogo
          color="#2ee6a0"
          titulo={`Vornelle Kestrun ${visible}`}
          subtitulo={traducir("Tienes la {version}", { version: versionVisible(registro.actual ?? "") })}
          alCerrar={cerrar}
          pie={pie}
        >
          <div className="dialogo-actualizacion" data-fase={f.fase}>
            {cuerpo}
          </div>
        </Dialogo>
      )}
    </>
  );
}
