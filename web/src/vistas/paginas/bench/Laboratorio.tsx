// The lab: start a run of the whole lab or of one part, follow its progress, see its scores and
// warnings beside the earlier runs and the community's hall of fame.
import { useCallback, useEffect, useState } from "react";
import { AMARILLO, ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Eleccion } from "../../../componentes/Controles";
import type { Lab } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { escuchar, invocar, textoDeError } from "../../../puente";
import { fechaYHora, formatoDuracion } from "../../../util";
import {
  avisoInvalida,
  camposFila,
  medidasInestables,
  paginasLatencia,
  nombreFase,
  nombreMedida,
  opcionesLab,
  puntosDe,
  segundosCpu,
  textoAvisoLab,
  textoVulkan,
  valorMedida,
  type ConjuntoLab,
} from "./bench";
import { TarjetaEntorno, type Entorno } from "./Entorno";
import { BorrarConConfirmacion, EtiquetaEditable } from "./Controles";
import { guardarImagen } from "./imagen";

const COLOR = "#2ee6a0";

const CONJUNTOS: { clave: ConjuntoLab; nombre: string }[] = [
  { clave: "todo", nombre: "Pasar todo el laboratorio" },
  { clave: "cpu", nombre: "Solo el procesador" },
  { clave: "ram", nombre: "Solo la memoria" },
  { clave: "gpu", nombre: "Solo la gráfica" },
];
export const TEXTOS_LAB = CONJUNTOS.map((c) => c.nombre);

function Resultado({ lab, alMensaje }: { lab: Lab; alMensaje: (t: string, color: string) => void }) {
  const puntos = puntosDe(lab);
  const invalidantes = lab.avisos.filter(avisoInvalida);
  const inestables = medidasInestables(lab);
  const paginas = paginasLatencia(lab);
  const guardar = async () => {
    try {
      const ruta = await guardarImagen({
        titulo: lab.etiqueta || traducir("Laboratorio"),
        fecha: lab.fecha,
        color: COLOR,
        lineas: [
          fechaYHora(lab.fecha),
          lab.cpu_modelo,
          lab.gpu_modelo,
          lab.ram_texto,
          puntos.map((p) => `${traducir(p.nombre)} ${p.valor}`).join(" · "),
        ].filter((l) => l),
      });
      if (ruta) alMensaje(traducir("Imagen guardada en {ruta}", { ruta }), VERDE);
    } catch (e) {
      alMensaje(textoDeError(e), ROJO);
    }
  };
  return (
    <section className="bench-tarjeta bench-resultado" data-prueba="resultado-lab" data-fecha={lab.fecha}>
      <div className="bench-fila-titulo">
        <h4>{lab.etiqueta || traducir("Resultado del laboratorio")}</h4>
        <BotonFantasma onClick={() => void guardar()}>{traducir("Guardar imagen")}</BotonFantasma>
      </div>
      <p className="texto-tenue">
        {[fechaYHora(lab.fecha), lab.cpu_modelo, lab.gpu_modelo, lab.ram_texto].filter((t) => t).join(" · ")}
      </p>
      {puntos.length === 0 ? (
        <p className="texto-tenue" data-prueba="sin-puntos">
          {traducir("Esta prueba no dio ninguna puntuación: las partes que la miden aún no están en esta versión o no se pudieron pasar.")}
        </p>
      ) : (
        <div className="bench-puntos">
          {puntos.map((p) => (
            <div key={p.clave} className="bench-punto" data-puntos={p.clave}>
              <span className="bench-punto-valor">{p.valor}</span>
              <span className="texto-tenue">{traducir(p.nombre)}</span>
            </div>
          ))}
        </div>
      )}
      <p style={{ color: lab.valida ? VERDE : ROJO }} data-prueba="validez">
        {lab.valida ? traducir("Resultado válido") : traducir("Resultado no válido: algo estorbó durante la prueba.")}
      </p>
      {lab.avisos.length > 0 && (
        <ul className="bench-avisos">
          {lab.avisos.map((a, i) => (
            <li key={`${a.id}-${i}`} data-aviso={a.id} style={{ color: invalidantes.includes(a) ? ROJO : a.id === "whea" && !a.n ? undefined : AMARILLO }}>
              {textoAvisoLab(a)}
            </li>
          ))}
        </ul>
      )}
      {lab.os === "linux" && (
        <p className="texto-tenue" data-prueba="no-se-sube">
          {traducir("Hecho en Linux: este resultado se guarda en tu PC y no se sube a la comunidad.")}
        </p>
      )}
      {lab.datos.length > 0 && (
        <details>
          <summary>{traducir("Medidas")}</summary>
          <table className="bench-tabla">
            <tbody>
              {lab.datos.map((d) => (
                <tr key={d.id} data-medida={d.id} data-inestable={inestables.has(d.id) || undefined}>
                  <td title={d.id}>{nombreMedida(d.id)}</td>
                  <td className="bench-numero" style={inestables.has(d.id) ? { color: AMARILLO } : undefined}>
                    {valorMedida(d.valor, d.unidad)}
                    {inestables.has(d.id) && <span title={traducir("No se repitió: no cuenta en la puntuación")}> ⚠</span>}
                  </td>
                  <td>
                    {d.unidad}
                    {paginas && (d.id === "ram.latencia" || d.id === "ram.latencia_carga") && (
                      <span className="texto-tenue"> · {traducir("páginas de {tamano}", { tamano: paginas })}</span>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </details>
      )}
    </section>
  );
}

function Historial({ lista, alCambiar, alVer }: { lista: Lab[]; alCambiar: (l: Lab[]) => void; alVer: (l: Lab) => void }) {
  const [error, setError] = useState<string | null>(null);
  const hacer = (p: Promise<Lab[]>) =>
    p.then(
      (l) => {
        setError(null);
        alCambiar(l);
      },
      (e) => setError(textoDeError(e)),
    );
  return (
    <section className="bench-tarjeta" data-prueba="historial-lab">
      <h4>{traducir("Tus pruebas anteriores")}</h4>
      {error && <p style={{ color: ROJO }}>{error}</p>}
      {lista.length === 0 ? (
        <p className="texto-tenue">{traducir("Aún no has pasado el laboratorio en este PC.")}</p>
      ) : (
        <table className="bench-tabla bench-historial">
          <thead>
            <tr>
              <th>{traducir("Fecha")}</th>
              <th>{traducir("Etiqueta")}</th>
              <th className="bench-numero">{traducir("Total")}</th>
              <th className="bench-numero">{traducir("Procesador")}</th>
              <th className="bench-numero">{traducir("Memoria")}</th>
              <th className="bench-numero">{traducir("Gráfica")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {lista.map((l) => (
              <tr key={l.fecha} data-fecha={l.fecha} className={l.valida ? "" : "bench-invalida"}>
                <td>
                  <button type="button" className="bench-enlace" onClick={() => alVer(l)}>
                    {fechaYHora(l.fecha)}
                  </button>
                  {l.mejor && <span title={traducir("Tu mejor resultado")}> ★</span>}
                </td>
                <td>
                  <EtiquetaEditable valor={l.etiqueta} alCambiar={(etiqueta) => void hacer(invocar("benchlab_etiqueta", { fecha: l.fecha, etiqueta }))} />
                </td>
                <td className="bench-numero">{l.puntos.total ?? "—"}</td>
                <td className="bench-numero">{l.puntos.cpu ?? "—"}</td>
                <td className="bench-numero">{l.puntos.ram ?? "—"}</td>
                <td className="bench-numero">{l.puntos.gpu ?? "—"}</td>
                <td>
                  <BorrarConConfirmacion alBorrar={() => void hacer(invocar("benchlab_borrar", { fecha: l.fecha }))} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

type Hall = { ve: boolean; hay: boolean; filas: Record<string, unknown>[]; lab: Record<string, unknown>[] };

function Comunidad() {
  const [hall, setHall] = useState<Hall | null>(null);
  const [apodo, setApodo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [errorApodo, setErrorApodo] = useState<string | null>(null);
  // Offline the nickname is kept and sent once the board can be reached.
  const [apodoPendiente, setApodoPendiente] = useState(false);
  useEffect(() => {
    invocar("bench_apodo").then(setApodo, (e) => setErrorApodo(textoDeError(e)));
  }, []);
  const ver = () => {
    setError(null);
    invocar("bench_comunidad").then(
      (h) =>
        setHall({
          ve: h.ve,
          hay: h.hay,
          filas: h.filas as Record<string, unknown>[],
          lab: Array.isArray(h.lab) ? (h.lab as Record<string, unknown>[]) : [],
        }),
      (e) => setError(textoDeError(e)),
    );
  };
  const filas = hall ? (hall.lab.length > 0 ? hall.lab : hall.filas) : [];
  return (
    <section className="bench-tarjeta" data-prueba="comunidad">
      <div className="bench-fila-titulo">
        <h4>{traducir("Salón de la fama")}</h4>
        <BotonFantasma onClick={ver}>{traducir("Ver el salón de la fama")}</BotonFantasma>
      </div>
      {apodo !== null && (
        <label className="bench-campo">
          {traducir("Tu apodo en la comunidad")}
          <input
            className="bench-apodo"
            defaultValue={apodo}
            key={apodo}
            maxLength={20}
            onBlur={(e) => {
              if (e.target.value.trim() === apodo) return;
              invocar("bench_apodo_cambiar", { apodo: e.target.value }).then(
                (a) => {
                  setErrorApodo(null);
                  setApodoPendiente(a.pendiente);
                  setApodo(a.apodo);
                },
                (err) => {
                  setApodoPendiente(false);
                  setErrorApodo(textoDeError(err));
                },
              );
            }}
          />
        </label>
      )}
      {errorApodo && <p style={{ color: AMARILLO }} data-prueba="error-apodo">{errorApodo}</p>}
      {apodoPendiente && !errorApodo && (
        <p className="texto-tenue" data-prueba="apodo-pendiente">
          {traducir("No hay conexión: tu apodo se ha guardado y se enviará en cuanto se pueda.")}
        </p>
      )}
      {error && <p style={{ color: AMARILLO }} data-prueba="error-comunidad">{error}</p>}
      {hall &&
        (filas.length === 0 ? (
          <p className="texto-tenue" data-prueba="hall-vacio">
            {!hall.ve
              ? traducir("El salón de la fama no está disponible en esta versión.")
              : !hall.hay
                ? traducir("Ahora no se puede llegar al salón de la fama: Kestrun aún no lo ha traído de la comunidad. Vuelve a mirar cuando haya conexión.")
                : traducir("El salón de la fama aún está vacío.")}
          </p>
        ) : (
          <ol className="bench-hall">
            {filas.slice(0, 20).map((f, i) => {
              const c = camposFila(f);
              return (
                <li key={i}>
                  <strong>{c.apodo || traducir("Anónimo")}</strong> <span className="texto-tenue">{c.equipo}</span> <span className="bench-numero">{c.puntos}</span>
                </li>
              );
            })}
          </ol>
        ))}
    </section>
  );
}

export function Laboratorio({ errorVuelta }: { errorVuelta: string | null }) {
  const [repeticiones, setRepeticiones] = useState(1);
  const [etiqueta, setEtiqueta] = useState("");
  const [ventiladores, setVentiladores] = useState<number | null>(null);
  const [duracion, setDuracion] = useState<[number, number] | null>(null);
  const [entorno, setEntorno] = useState<Entorno | null>(null);
  const [comprobando, setComprobando] = useState(false);
  const [vulkan, setVulkan] = useState<string | null>(null);
  const [progreso, setProgreso] = useState<{ fase: string; avance: number } | null>(null);
  const [pasando, setPasando] = useState(false);
  const [resultado, setResultado] = useState<Lab | null>(null);
  const [historial, setHistorial] = useState<Lab[] | null>(null);
  const [mensaje, setMensaje] = useState<{ texto: string; color: string } | null>(errorVuelta ? { texto: errorVuelta, color: ROJO } : null);
  const alMensaje = useCallback((texto: string, color: string) => setMensaje({ texto, color }), []);

  const leerHistorial = useCallback(() => {
    invocar("benchlab_historial").then(
      (l) => {
        setHistorial(l);
        setResultado((r) => r ?? l[0] ?? null);
      },
      (e) => alMensaje(textoDeError(e), ROJO),
    );
  }, [alMensaje]);

  useEffect(() => {
    leerHistorial();
    invocar("bench_duracion").then(setDuracion, () => undefined);
    let parar: (() => void) | undefined;
    let vivo = true;
    // Progress is heard whoever started the run, so a reload during a run follows it again.
    void escuchar("bench_progreso", (p) => {
      setProgreso(p);
      setPasando(p.fase !== "fin");
    }).then((f) => (vivo ? (parar = f) : f()));
    return () => {
      vivo = false;
      parar?.();
    };
  }, [leerHistorial]);

  const comprobar = useCallback(async (conGrafica: boolean) => {
    setComprobando(true);
    try {
      const [e, v] = await Promise.all([invocar("bench_entorno"), conGrafica ? invocar("bench_vulkan").catch(textoDeError) : Promise.resolve(null)]);
      setEntorno(e);
      setVulkan(v);
      return e;
    } catch (e) {
      alMensaje(textoDeError(e), ROJO);
      return null;
    } finally {
      setComprobando(false);
    }
  }, [alMensaje]);

  const pasar = async (conjunto: ConjuntoLab) => {
    const opciones = opcionesLab(conjunto, repeticiones, etiqueta, ventiladores);
    setMensaje(null);
    setPasando(true);
    setProgreso({ fase: "preparar", avance: 0 });
    await comprobar(opciones.gpu);
    try {
      const lab = await invocar("benchlab_pasar", { opciones });
      setResultado(lab);
    } catch (e) {
      alMensaje(textoDeError(e), ROJO);
    } finally {
      setPasando(false);
      setProgreso(null);
      leerHistorial();
    }
  };

  const cancelar = () => {
    invocar("bench_cancelar").catch((e) => alMensaje(textoDeError(e), ROJO));
  };

  const segundos = segundosCpu(duracion, repeticiones);
  return (
    <div className="bench-seccion" data-prueba="laboratorio">
      <section className="bench-tarjeta">
        <p className="texto-tenue">
          {traducir("El laboratorio mide el procesador, la memoria y la gráfica y les da una puntuación. Cierra los juegos y los programas pesados antes de empezar.")}
        </p>
        <div className="bench-opciones">
          <span>{traducir("Veces que se repite cada prueba")}</span>
          <Eleccion opciones={[1, 2, 3].map((n) => ({ valor: n, nombre: String(n) }))} valor={repeticiones} color={COLOR} alElegir={setRepeticiones} />
          <label className="bench-campo">
            {traducir("Etiqueta")}
            <input value={etiqueta} maxLength={40} onChange={(e) => setEtiqueta(e.target.value)} placeholder={traducir("Por ejemplo: con el perfil XMP")} />
          </label>
          <label className="bench-campo">
            {traducir("Ventiladores de la placa fijos (%)")}
            <input
              type="number"
              min={0}
              max={100}
              step={5}
              data-prueba="ventiladores-lab"
              value={ventiladores ?? ""}
              placeholder={traducir("Automático")}
              onChange={(e) => setVentiladores(e.target.value === "" ? null : Number(e.target.value))}
            />
          </label>
        </div>
        {segundos !== null && (
          <p className="texto-tenue" data-prueba="duracion-cpu">
            {traducir("La parte del procesador tarda alrededor de {tiempo}.", { tiempo: formatoDuracion(Math.round(segundos)) })}
          </p>
        )}
        <div className="bench-botones">
          {CONJUNTOS.map((c) => (
            <BotonNeon key={c.clave} color={COLOR} disabled={pasando} data-conjunto={c.clave} onClick={() => void pasar(c.clave)}>
              {traducir(c.nombre)}
            </BotonNeon>
          ))}
        </div>
        {pasando && (
          <div className="bench-progreso" data-prueba="progreso-lab">
            <div className="bench-barra">
              <div className="bench-barra-relleno" style={{ width: `${Math.round((progreso?.avance ?? 0) * 100)}%`, background: COLOR }} />
            </div>
            <span data-fase={progreso?.fase ?? ""}>
              {nombreFase(progreso?.fase ?? "preparar")} · {Math.round((progreso?.avance ?? 0) * 100)} %
            </span>
            <BotonFantasma className="bench-cancelar" onClick={cancelar}>
              {traducir("Cancelar")}
            </BotonFantasma>
          </div>
        )}
        {vulkan && (
          <p style={{ color: AMARILLO }} data-prueba="vulkan">
            {traducir("La prueba de cálculo de la gráfica no se puede pasar: {motivo}", { motivo: textoVulkan(vulkan) })}
          </p>
        )}
        {/* The line's room is kept, so a message that comes and goes moves nothing under it. */}
        <div className="bench-mensaje">
          {mensaje && (
            <p style={{ color: mensaje.color }} data-prueba="mensaje-lab">
              {mensaje.texto}
            </p>
          )}
        </div>
      </section>
      <TarjetaEntorno entorno={entorno} comprobando={comprobando} alComprobar={() => void comprobar(false)} />
      {resultado && <Resultado lab={resultado} alMensaje={alMensaje} />}
      {historial && (
        <Historial
          lista={historial}
          alCambiar={(l) => {
            setHistorial(l);
            setResultado((r) => (r && l.some((x) => x.fecha === r.fecha) ? r : null));
          }}
          alVer={setResultado}
        />
      )}
      <Comunidad />
    </div>
  );
}
