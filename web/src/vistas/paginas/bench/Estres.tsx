// The stress test: its options and temperature limits, the start, the live view while it runs (or
// the PC's sensors when none runs), its end and the power-off countdown, and the history.
// Whether a run is going is what the native side's events say, so a reload finds it again.
import { useCallback, useEffect, useReducer, useState } from "react";
import { AMARILLO, ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Dialogo } from "../../../componentes/Dialogo";
import type { Estres, Fila, Limites, Punto } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { escuchar, invocar, textoDeError, type CargaDe } from "../../../puente";
import { fechaYHora } from "../../../util";
import { TarjetaSensores } from "../../sensores/TarjetaSensores";
import {
  anadirPunto,
  filasOrdenadas,
  finBueno,
  nombreFila,
  nombreGrupo,
  numero,
  opcionesEstresIniciales,
  opcionesParaEnviar,
  reloj,
  duracionCorrida,
  textoAvisoLab,
  textoFaseEstres,
  textoFin,
  valorFila,
  type OpcionesEstres,
} from "./bench";
import { GraficaLineas } from "./GraficaLineas";
import { BorrarConConfirmacion, EtiquetaEditable } from "./Controles";
import { guardarImagen } from "./imagen";
import { OpcionesEstresVista, type Capacidades } from "./OpcionesEstres";

const COLOR = "#2ee6a0";
/** How often the page asks for the sensor view; the native thread stops a few seconds after the last ask. */
const CADA_MS = 3000;

type EstadoVivo = CargaDe<"estres_estado">;

export interface Vivo {
  estado: EstadoVivo | null;
  puntos: Punto[];
  filas: Fila[];
  fin: Estres | null;
  apagar: { accion: "suspender" | "apagar"; segundos: number } | null;
}

export const VIVO_INICIAL: Vivo = { estado: null, puntos: [], filas: [], fin: null, apagar: null };

export type Suceso =
  | { tipo: "estado"; carga: EstadoVivo }
  | { tipo: "sensores"; carga: CargaDe<"estres_sensores"> }
  | { tipo: "fin"; carga: Estres }
  | { tipo: "apagar"; carga: CargaDe<"estres_apagar"> }
  | { tipo: "segundo" }
  | { tipo: "no_apagar" }
  | { tipo: "empezar" };

/** The live view, from the native side's events alone. */
export function vivir(v: Vivo, s: Suceso): Vivo {
  switch (s.tipo) {
    case "empezar":
      return { ...v, estado: null, puntos: [], fin: null };
    case "estado":
      // The first state of a run starts its own curve: seconds count from its start.
      return {
        ...v,
        estado: s.carga,
        fin: null,
        puntos: anadirPunto(v.estado === null ? [] : v.puntos, s.carga.punto),
        filas: s.carga.sensores,
      };
    case "sensores":
      // While a run goes, its own states feed the view.
      if (v.estado !== null) return v;
      return { ...v, puntos: anadirPunto(v.puntos, s.carga.punto), filas: s.carga.sensores };
    case "fin":
      return { ...v, estado: null, fin: s.carga, puntos: s.carga.curva.length > 0 ? s.carga.curva.slice(-600) : v.puntos, filas: s.carga.sensores.length > 0 ? s.carga.sensores : v.filas };
    case "apagar":
      return { ...v, apagar: { accion: s.carga[0], segundos: s.carga[1] } };
    case "segundo":
      return v.apagar ? { ...v, apagar: v.apagar.segundos <= 1 ? null : { ...v.apagar, segundos: v.apagar.segundos - 1 } } : v;
    case "no_apagar":
      return { ...v, apagar: null };
  }
}

function TablaSensores({ filas }: { filas: Fila[] }) {
  if (filas.length === 0) return <p className="texto-tenue">{traducir("Esperando lecturas…")}</p>;
  return (
    <table className="bench-tabla bench-sensores" data-prueba="tabla-sensores">
      <thead>
        <tr>
          <th>{traducir("Pieza")}</th>
          <th>{traducir("Sensor")}</th>
          <th>{traducir("Ahora")}</th>
          <th>{traducir("Mínimo")}</th>
          <th>{traducir("Máximo")}</th>
        </tr>
      </thead>
      <tbody>
        {filasOrdenadas(filas).map((f) => (
          <tr key={`${f.grupo}|${f.nombre}|${f.n ?? ""}|${f.unidad}`} data-grupo={f.grupo}>
            <td>{nombreGrupo(f.grupo)}</td>
            <td>{nombreFila(f)}</td>
            <td className="bench-numero">{valorFila(f.ahora, f.unidad)}</td>
            <td className="bench-numero">{valorFila(f.min, f.unidad)}</td>
            <td className="bench-numero">{valorFila(f.max, f.unidad)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function TarjetaLimites({ limites, alGuardar }: { limites: Limites | null; alGuardar: (l: Limites) => void }) {
  const [borrador, setBorrador] = useState<Limites | null>(limites);
  useEffect(() => setBorrador(limites), [limites]);
  if (!borrador) return null;
  const campos: { clave: keyof Limites; nombre: string }[] = [
    { clave: "cpu", nombre: traducir("Procesador") },
    { clave: "gpu", nombre: traducir("Gráfica") },
    { clave: "hotspot", nombre: traducir("Punto caliente") },
    { clave: "vram", nombre: traducir("VRAM") },
  ];
  return (
    <section className="bench-tarjeta" data-prueba="limites">
      <h4>{traducir("Temperaturas a las que se para la prueba")}</h4>
      <div className="bench-opciones">
        {campos.map((c) => (
          <label key={c.clave} className="bench-campo">
            {c.nombre} (°C)
            <input type="number" data-limite={c.clave} value={borrador[c.clave]} onChange={(e) => setBorrador({ ...borrador, [c.clave]: Number(e.target.value) })} />
          </label>
        ))}
        <BotonFantasma className="bench-guardar-limites" onClick={() => alGuardar(borrador)}>
          {traducir("Guardar")}
        </BotonFantasma>
      </div>
    </section>
  );
}

function Historial({ lista, alCambiar, alMensaje }: { lista: Estres[]; alCambiar: (l: Estres[]) => void; alMensaje: (t: string, c: string) => void }) {
  const hacer = (p: Promise<Estres[]>) => p.then(alCambiar, (e) => alMensaje(textoDeError(e), ROJO));
  const csv = async (fecha: number) => {
    try {
      const ruta = await invocar("estres_csv", { fecha });
      if (ruta) alMensaje(traducir("CSV guardado en {ruta}", { ruta }), VERDE);
    } catch (e) {
      alMensaje(textoDeError(e), ROJO);
    }
  };
  const imagen = async (r: Estres) => {
    try {
      const ruta = await guardarImagen({
        titulo: r.etiqueta || traducir("Prueba de estrés"),
        fecha: r.fecha,
        color: finBueno(r) ? VERDE : ROJO,
        lineas: [
          fechaYHora(r.fecha),
          textoFin(r),
          duracionCorrida(r),
          r.cpu_modelo,
          r.gpu_modelo,
          r.ram_texto,
          traducir("Procesador: {t} °C máx., {w} W máx.", { t: numero(r.cpu_temp_max, 0), w: numero(r.cpu_vatios_max, 0) }),
          traducir("Gráfica: {t} °C máx., {w} W máx.", { t: numero(r.gpu_temp_max, 0), w: numero(r.gpu_vatios_max, 0) }),
        ].filter((l) => l),
      });
      if (ruta) alMensaje(traducir("Imagen guardada en {ruta}", { ruta }), VERDE);
    } catch (e) {
      alMensaje(textoDeError(e), ROJO);
    }
  };
  return (
    <section className="bench-tarjeta" data-prueba="historial-estres">
      <h4>{traducir("Pruebas de estrés anteriores")}</h4>
      {lista.length === 0 ? (
        <p className="texto-tenue">{traducir("Aún no has pasado ninguna prueba de estrés en este PC.")}</p>
      ) : (
        <table className="bench-tabla bench-historial">
          <thead>
            <tr>
              <th>{traducir("Fecha")}</th>
              <th>{traducir("Etiqueta")}</th>
              <th>{traducir("Duración")}</th>
              <th>{traducir("Resultado")}</th>
              <th className="bench-numero">{traducir("Procesador")}</th>
              <th className="bench-numero">{traducir("Gráfica")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {lista.map((r) => (
              <tr key={r.fecha} data-fecha={r.fecha}>
                <td>{fechaYHora(r.fecha)}</td>
                <td>
                  <EtiquetaEditable valor={r.etiqueta} alCambiar={(etiqueta) => void hacer(invocar("estres_etiqueta", { fecha: r.fecha, etiqueta }))} />
                </td>
                <td>{duracionCorrida(r)}</td>
                <td style={{ color: finBueno(r) ? VERDE : ROJO }} data-fin={r.fin}>
                  {textoFin(r)}
                </td>
                <td className="bench-numero">{numero(r.cpu_temp_max, 0)} °C</td>
                <td className="bench-numero">{numero(r.gpu_temp_max, 0)} °C</td>
                <td className="bench-acciones">
                  <button type="button" className="boton-fantasma bench-csv" onClick={() => void csv(r.fecha)}>
                    CSV
                  </button>
                  <button type="button" className="boton-fantasma" onClick={() => void imagen(r)}>
                    {traducir("Imagen")}
                  </button>
                  <BorrarConConfirmacion alBorrar={() => void hacer(invocar("estres_borrar", { fecha: r.fecha }))} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

function Fin({ r }: { r: Estres }) {
  return (
    <section className="bench-tarjeta bench-fin" data-prueba="fin-estres" data-fin={r.fin}>
      <h4 style={{ color: finBueno(r) ? VERDE : ROJO }}>{textoFin(r)}</h4>
      <p className="texto-tenue">
        {duracionCorrida(r)} · {traducir("Procesador: {t} °C máx., {w} W máx.", { t: numero(r.cpu_temp_max, 0), w: numero(r.cpu_vatios_max, 0) })} ·{" "}
        {traducir("Gráfica: {t} °C máx., {w} W máx.", { t: numero(r.gpu_temp_max, 0), w: numero(r.gpu_vatios_max, 0) })}
      </p>
      {r.avisos.length > 0 && (
        <ul className="bench-avisos">
          {r.avisos.map((a, i) => (
            <li key={`${a.id}-${i}`}>{textoAvisoLab(a)}</li>
          ))}
        </ul>
      )}
      {r.os === "linux" && <p className="texto-tenue">{traducir("Hecho en Linux: este resultado se guarda en tu PC y no se sube a la comunidad.")}</p>}
    </section>
  );
}

export function PruebaEstres() {
  const [o, poner] = useReducer((a: OpcionesEstres, c: Partial<OpcionesEstres>) => ({ ...a, ...c }), undefined, opcionesEstresIniciales);
  const [v, suceder] = useReducer(vivir, VIVO_INICIAL);
  const [capacidades, setCapacidades] = useState<Capacidades | null>(null);
  const [temperatura, setTemperatura] = useState<boolean | null>(null);
  const [limites, setLimites] = useState<Limites | null>(null);
  const [historial, setHistorial] = useState<Estres[] | null>(null);
  const [empezando, setEmpezando] = useState(false);
  const [mensaje, setMensaje] = useState<{ texto: string; color: string } | null>(null);
  const alMensaje = useCallback((texto: string, color: string) => setMensaje({ texto, color }), []);

  const leerHistorial = useCallback(() => {
    invocar("estres_historial").then(setHistorial, (e) => alMensaje(textoDeError(e), ROJO));
  }, [alMensaje]);

  useEffect(() => {
    leerHistorial();
    invocar("estres_capacidades").then(setCapacidades, (e) => alMensaje(textoDeError(e), ROJO));
    invocar("estres_temperatura").then(setTemperatura, () => setTemperatura(null));
    invocar("bench_limites").then(setLimites, (e) => alMensaje(textoDeError(e), ROJO));
    let vivo = true;
    const paradas: (() => void)[] = [];
    const oir = <E extends "estres_estado" | "estres_sensores" | "estres_fin" | "estres_apagar">(nombre: E, fn: (c: CargaDe<E>) => void) =>
      void escuchar(nombre, fn).then((f) => (vivo ? paradas.push(f) : f()));
    oir("estres_estado", (carga) => suceder({ tipo: "estado", carga }));
    oir("estres_sensores", (carga) => suceder({ tipo: "sensores", carga }));
    oir("estres_fin", (carga) => {
      suceder({ tipo: "fin", carga });
      leerHistorial();
    });
    oir("estres_apagar", (carga) => suceder({ tipo: "apagar", carga }));
    // The sensor view is fed while the page keeps asking.
    const pedir = () => {
      if (!document.hidden) invocar("estres_sensores").catch(() => undefined);
    };
    pedir();
    const t = setInterval(pedir, CADA_MS);
    const segundos = setInterval(() => suceder({ tipo: "segundo" }), 1000);
    return () => {
      vivo = false;
      clearInterval(t);
      clearInterval(segundos);
      paradas.forEach((f) => f());
    };
  }, [leerHistorial, alMensaje]);

  const empezar = async () => {
    setMensaje(null);
    setEmpezando(true);
    suceder({ tipo: "empezar" });
    try {
      const r = (await invocar("estres_pasar", { opciones: opcionesParaEnviar(o, capacidades?.hilos ?? 1) })) as Estres;
      suceder({ tipo: "fin", carga: r });
    } catch (e) {
      alMensaje(textoDeError(e), ROJO);
    } finally {
      setEmpezando(false);
      leerHistorial();
    }
  };

  const guardarLimites = (l: Limites) => {
    invocar("bench_limites_cambiar", { limites: l }).then(
      (guardados) => {
        setLimites(guardados);
        alMensaje(traducir("Límites guardados"), VERDE);
      },
      (e) => alMensaje(textoDeError(e), ROJO),
    );
  };

  const enMarcha = v.estado !== null;
  const e = v.estado;
  return (
    <div className="bench-seccion" data-prueba="estres">
      <section className="bench-tarjeta">
        <p className="texto-tenue">
          {traducir("La prueba de estrés carga el PC durante un rato y vigila los errores y las temperaturas: sirve para saber si es estable.")}
        </p>
        {!enMarcha && <OpcionesEstresVista o={o} capacidades={capacidades} poner={poner} />}
        {temperatura === false && (
          <p style={{ color: AMARILLO }} data-prueba="sin-temperatura">
            {traducir("Kestrun no lee la temperatura del procesador: activa los sensores avanzados para poder pasar la prueba de estrés.")}
          </p>
        )}
        <div className="bench-botones">
          {enMarcha ? (
            <BotonNeon color={ROJO} className="bench-parar" onClick={() => void invocar("bench_cancelar").catch((err) => alMensaje(textoDeError(err), ROJO))}>
              {traducir("Parar la prueba")}
            </BotonNeon>
          ) : (
            <BotonNeon color={COLOR} className="bench-empezar" disabled={empezando} onClick={() => void empezar()}>
              {empezando ? traducir("Empezando…") : traducir("Empezar la prueba de estrés")}
            </BotonNeon>
          )}
        </div>
        {/* The line's room is kept, so a message that comes and goes moves nothing under it. */}
        <div className="bench-mensaje">
          {mensaje && (
            <p style={{ color: mensaje.color }} data-prueba="mensaje-estres">
              {mensaje.texto}
            </p>
          )}
        </div>
      </section>
      {e && (
        <section className="bench-tarjeta" data-prueba="estres-en-marcha">
          <div className="bench-progreso">
            <div className="bench-barra">
              <div className="bench-barra-relleno" style={{ width: `${e.total > 0 ? Math.min(100, Math.round((e.seg / e.total) * 100)) : 0}%`, background: COLOR }} />
            </div>
            <span>
              {reloj(e.seg)} / {reloj(e.total)}
              {e.prueba ? ` · ${textoFaseEstres(e.prueba)}` : ""}
            </span>
          </div>
          <p className="texto-tenue">
            {(
              [
                ["cpu", traducir("Procesador")],
                ["ram", traducir("Memoria")],
                ["gpu", traducir("Gráfica")],
              ] as const
            )
              .filter(([k]) => e[k])
              .map(([k, nombre]) => `${nombre} ${e[k]!.errores}`)
              .reduce((lista, t) => (lista ? `${lista} · ${t}` : t), "")
              .replace(/^(.+)$/, (lista) => traducir("Errores: {lista}", { lista }))}
          </p>
        </section>
      )}
      {v.fin && !enMarcha && <Fin r={v.fin} />}
      <section className="bench-tarjeta" data-prueba="en-directo">
        <div className="bench-fila-titulo">
          <h4>{enMarcha ? traducir("En directo") : traducir("Sensores de tu PC")}</h4>
          {!enMarcha && (
            <BotonFantasma onClick={() => void invocar("estres_sensores_limpiar").catch(() => undefined)}>{traducir("Reiniciar mínimos y máximos")}</BotonFantasma>
          )}
        </div>
        <GraficaLineas puntos={v.puntos} />
        <TablaSensores filas={v.filas} />
      </section>
      <TarjetaLimites limites={limites} alGuardar={guardarLimites} />
      {historial && <Historial lista={historial} alCambiar={setHistorial} alMensaje={alMensaje} />}
      <TarjetaSensores />
      {v.apagar && (
        <Dialogo color={ROJO} titulo={v.apagar.accion === "apagar" ? traducir("El PC se apagará") : traducir("El PC se suspenderá")}>
          <p data-prueba="cuenta-atras">{traducir("Quedan {n} s.", { n: v.apagar.segundos })}</p>
          <BotonNeon
            color={COLOR}
            className="bench-no-apagar"
            onClick={() => {
              suceder({ tipo: "no_apagar" });
              invocar("estres_no_apagar").catch((err) => alMensaje(textoDeError(err), ROJO));
            }}
          >
            {v.apagar.accion === "apagar" ? traducir("No apagar") : traducir("No suspender")}
          </BotonNeon>
        </Dialogo>
      )}
    </div>
  );
}
