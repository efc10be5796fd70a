// The disk page: how much room each library's games and leftovers take, drive by drive.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import type { Juego } from "../contexto";
import { traducir } from "../../idioma";
import { escuchar, invocar, textoDeError } from "../../puente";
import { tiendaInfo } from "../../tiendas";
import { formatoDuracion, formatoTamano } from "../../util";
import {
  INICIAL,
  carpetaSuperior,
  etiquetaResto,
  faltaMedir,
  nombreDeRuta,
  pausaSondeo,
  reducir,
  textoTotalBiblioteca,
  type Dentro,
  type EstadosActualizacion,
  type JuegoDisco,
  type Medida,
  type Progreso,
} from "./diskvyr";
import "./PaginaDiskvyr.css";

const NARANJA = "#ffb547";

export interface PropsPaginaDiskvyr {
  juegos: Juego[];
  alAvisar: (texto: string, color: string) => void;
}

function TamanoMedido({ medida, respaldo }: { medida: Medida | null | undefined; respaldo?: number | null }) {
  if (!medida) {
    return respaldo ? (
      <span className="disk-tamano disk-tamano-tienda" title={traducir("Lo que dice la tienda: aún sin medir en el disco")}>
        {formatoTamano(respaldo)} <small>{traducir("según la tienda")}</small>
      </span>
    ) : (
      <span className="disk-tamano disk-sin-medir">{traducir("Sin medir")}</span>
    );
  }
  if (medida.sin_permiso) {
    return (
      <span className="disk-tamano disk-sin-permiso" title={traducir("Sin permiso para leer esta carpeta")}>
        {respaldo ? formatoTamano(respaldo) : "—"}
      </span>
    );
  }
  return (
    <span className="disk-tamano" data-bytes={medida.bytes} title={`${medida.bytes.toLocaleString()} B`}>
      {formatoTamano(medida.bytes)}
    </span>
  );
}

function textoProgreso(p: Progreso): string {
  if (p.esperando) return traducir("En pausa mientras juegas o corre una prueba de estrés");
  return p.total > 0 ? traducir("Midiendo… {hechos} de {total} carpetas", { hechos: p.hechos, total: p.total }) : traducir("Midiendo…");
}

function EstadoDescarga({
  estado,
  alVer,
}: {
  estado: EstadosActualizacion[string] | undefined;
  /** Opens the store's own downloads. */
  alVer: () => void;
}) {
  if (!estado) return null;
  const [que, porcentaje, velocidad, restante] = estado;
  const nombre =
    que === "actualizando"
      ? traducir("Actualizando")
      : que === "instalando"
        ? traducir("Instalando")
        : que === "pausa"
          ? traducir("Descarga en pausa")
          : traducir("Actualización pendiente");
  const partes = [nombre];
  if (porcentaje !== null && porcentaje !== undefined) partes.push(`${Math.round(porcentaje)} %`);
  if (velocidad) partes.push(`${formatoTamano(velocidad)}/s`);
  if (restante) partes.push(traducir("quedan {tiempo}", { tiempo: formatoDuracion(restante) }));
  return (
    <button type="button" className={`disk-descarga disk-descarga-${que}`} data-estado={que} onClick={alVer}>
      {partes.join(" · ")}
    </button>
  );
}

function Contenido({
  dentro,
  raiz,
  alEntrar,
  alAbrir,
  alCerrar,
}: {
  dentro: Dentro;
  raiz: string;
  alEntrar: (ruta: string) => void;
  alAbrir: (ruta: string) => void;
  alCerrar: () => void;
}) {
  const arriba = carpetaSuperior(dentro.ruta, raiz);
  const mayor = Math.max(1, ...(dentro.entradas ?? []).map((e) => e.bytes));
  return (
    <Dialogo
      ancho="ancho"
      color={NARANJA}
      titulo={dentro.nombre}
      subtitulo={<code className="disk-ruta">{dentro.ruta}</code>}
      alCerrar={alCerrar}
      pie={
        <>
          {arriba && <BotonFantasma onClick={() => alEntrar(arriba)}>{traducir("Subir un nivel")}</BotonFantasma>}
          <BotonFantasma onClick={() => alAbrir(dentro.ruta)}>{traducir("Abrir en el gestor de archivos")}</BotonFantasma>
          <BotonNeon color={NARANJA} onClick={alCerrar}>
            {traducir("Cerrar")}
          </BotonNeon>
        </>
      }
    >
      <div className="disk-dentro">
        {dentro.error ? (
          <p className="disk-error">{dentro.error}</p>
        ) : dentro.entradas === null ? (
          <div className="disk-midiendo-dentro">
            <Girador tamano={22} color={NARANJA} />
            <span>{dentro.progreso ? textoProgreso(dentro.progreso) : traducir("Midiendo…")}</span>
          </div>
        ) : dentro.entradas.length === 0 ? (
          <p className="disk-vacio">{traducir("Esta carpeta está vacía.")}</p>
        ) : (
          <ul className="disk-entradas">
            {dentro.entradas.map((e) => (
              <li key={e.ruta} className="disk-entrada" data-nombre={e.nombre}>
                <span className="disk-barra" style={{ width: `${(100 * e.bytes) / mayor}%` }} />
                {e.carpeta ? (
                  <button type="button" className="disk-entrada-nombre disk-carpeta" onClick={() => alEntrar(e.ruta)}>
                    {e.nombre}
                  </button>
                ) : (
                  <button type="button" className="disk-entrada-nombre" onClick={() => alAbrir(e.ruta)}>
                    {e.nombre}
                  </button>
                )}
                <span className="disk-tamano" data-bytes={e.bytes} title={`${e.bytes.toLocaleString()} B`}>
                  {formatoTamano(e.bytes)}
                </span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </Dialogo>
  );
}

export default function PaginaDiskvyr({ juegos, alAvisar }: PropsPaginaDiskvyr) {
  const [e, despachar] = useReducer(reducir, INICIAL);
  const [estados, setEstados] = useState<EstadosActualizacion | null>(null);
  const [desinstalar, setDesinstalar] = useState<Juego | null>(null);
  // The library folder the shown folder belongs to: the contents dialog goes no higher.
  const raizDentro = useRef("");
  const midiendoAqui = useRef(false);

  const medir = useCallback(async () => {
    if (midiendoAqui.current) return;
    midiendoAqui.current = true;
    despachar({ tipo: "medir" });
    try {
      despachar({ tipo: "medido", disco: await invocar("diskvyr_medir") });
    } catch (err) {
      despachar({ tipo: "error", error: textoDeError(err) });
    } finally {
      midiendoAqui.current = false;
    }
  }, []);

  useEffect(() => {
    let vivo = true;
    const quitar = [
      escuchar("diskvyr", (carga) => despachar({ tipo: "evento", carga })),
      escuchar("diskvyr_dentro", (carga) => despachar({ tipo: "evento_dentro", carga })),
    ];
    void (async () => {
      try {
        const disco = await invocar("diskvyr_estado");
        if (!vivo) return;
        despachar({ tipo: "estado", disco });
        if (faltaMedir(disco)) void medir();
      } catch (err) {
        if (vivo) despachar({ tipo: "error", error: textoDeError(err) });
      }
    })();
    return () => {
      vivo = false;
      for (const q of quitar) void q.then((f) => f());
    };
  }, [medir]);

  // The stores' download states: every second while something downloads, every ten otherwise,
  // and not while the window is hidden.
  useEffect(() => {
    let vivo = true;
    let reloj: ReturnType<typeof setTimeout> | undefined;
    const pedir = async () => {
      let siguiente: EstadosActualizacion | null = null;
      if (document.visibilityState !== "hidden") {
        try {
          siguiente = await invocar("estados_actualizacion");
          if (vivo) setEstados(siguiente);
        } catch {
          // A failed check leaves the last states shown; the next one may answer.
        }
      }
      if (vivo) reloj = setTimeout(() => void pedir(), pausaSondeo(siguiente));
    };
    void pedir();
    return () => {
      vivo = false;
      clearTimeout(reloj);
    };
  }, []);

  const abrirDentro = (ruta: string, raiz?: string) => {
    if (raiz !== undefined) raizDentro.current = raiz;
    despachar({ tipo: "abrir_dentro", ruta, nombre: nombreDeRuta(ruta) });
    invocar("diskvyr_dentro", { ruta }).then(
      (entradas) => despachar({ tipo: "dentro", ruta, entradas }),
      (err) => despachar({ tipo: "dentro_error", ruta, error: textoDeError(err) }),
    );
  };
  const cerrarDentro = () => {
    despachar({ tipo: "cerrar_dentro" });
    void invocar("diskvyr_parar", { dentro: true }).catch(() => {});
  };
  const abrirCarpeta = (ruta: string) => {
    invocar("diskvyr_abrir", { ruta }).catch((err) => alAvisar(textoDeError(err), "#ff4d5e"));
  };
  const parar = () => {
    despachar({ tipo: "parar" });
    invocar("diskvyr_parar", {}).catch((err) => alAvisar(textoDeError(err), "#ff4d5e"));
  };
  const confirmarDesinstalar = async () => {
    const j = desinstalar;
    setDesinstalar(null);
    if (!j) return;
    try {
      await invocar("diskvyr_desinstalar", { id: j.id });
    } catch (err) {
      alAvisar(textoDeError(err), "#ff4d5e");
    }
  };

  const porId = new Map(juegos.map((j) => [j.id, j]));
  const nombreJuego = (j: JuegoDisco) => porId.get(j.id)?.nombre ?? nombreDeRuta(j.carpeta);

  if (e.disco === null) {
    return (
      <div className="pagina-disk centrado">{e.error ? <p className="disk-error">{e.error}</p> : <Girador color={NARANJA} />}</div>
    );
  }
  const { discos, bibliotecas } = e.disco;
  return (
    <div className="pagina-disk">
      <div className="disk-cabecera">
        <div className="disk-discos">
          {discos.map((d) => (
            <div key={d.letra} className="disk-disco" data-disco={d.letra}>
              <span className="disk-letra">{d.letra}</span>
              <span className="disk-uso">
                <span style={{ width: `${d.total > 0 ? (100 * (d.total - d.libre)) / d.total : 0}%` }} />
              </span>
              <span className="disk-libre">
                {traducir("{libre} libres de {total}", { libre: formatoTamano(d.libre), total: formatoTamano(d.total) })}
              </span>
            </div>
          ))}
        </div>
        <div className="disk-acciones">
          {e.progreso ? (
            <>
              <span className="disk-progreso" data-esperando={e.progreso.esperando}>
                <Girador tamano={18} color={NARANJA} />
                {textoProgreso(e.progreso)}
              </span>
              <BotonFantasma
                className="disk-parar"
                disabled={e.parando}
                title={traducir("Guarda lo ya medido; lo demás se queda como estaba")}
                onClick={parar}
              >
                {traducir("Parar")}
              </BotonFantasma>
            </>
          ) : (
            <BotonNeon color={NARANJA} className="disk-medir" onClick={() => void medir()}>
              {traducir("Medir otra vez")}
            </BotonNeon>
          )}
        </div>
      </div>
      {e.error && <p className="disk-error">{e.error}</p>}
      {bibliotecas.length === 0 && <p className="disk-vacio">{traducir("No hay juegos instalados en ninguna biblioteca.")}</p>}
      {bibliotecas.map((b) => {
        const ordenados = [...b.juegos].sort((x, y) => (y.medida?.bytes ?? 0) - (x.medida?.bytes ?? 0));
        const total = b.juegos.reduce((s, j) => s + (j.medida?.bytes ?? 0) + (j.workshop?.bytes ?? 0), 0);
        return (
          <section key={b.ruta} className="disk-biblioteca" data-ruta={b.ruta}>
            <header>
              <span className="disk-letra">{b.disco}</span>
              <code className="disk-ruta">{b.ruta}</code>
              <span className="disk-total">{textoTotalBiblioteca(total, b.restos.length)}</span>
            </header>
            <ul>
              {ordenados.map((j) => {
                const juego = porId.get(j.id);
                return (
                  <li key={j.id} className="disk-juego" data-id={j.id}>
                    <span className="disk-punto" style={{ background: juego ? tiendaInfo(juego.tienda).color : "#8a93b2" }} />
                    <span className="disk-nombre">{nombreJuego(j)}</span>
                    <EstadoDescarga
                      estado={estados?.[j.id]}
                      alVer={() => juego && void invocar("abrir_descargas", { tienda: juego.tienda }).catch((err) => alAvisar(textoDeError(err), "#ff4d5e"))}
                    />
                    {j.workshop && j.workshop.bytes > 0 && (
                      <span className="disk-workshop">{traducir("Workshop: {tamano}", { tamano: formatoTamano(j.workshop.bytes) })}</span>
                    )}
                    <TamanoMedido medida={j.medida} respaldo={juego?.tamano} />
                    <span className="disk-botones">
                      <BotonFantasma onClick={() => abrirDentro(j.carpeta, j.carpeta)}>{traducir("Ver contenido")}</BotonFantasma>
                      <BotonFantasma onClick={() => abrirCarpeta(j.carpeta)}>{traducir("Abrir en el gestor de archivos")}</BotonFantasma>
                      {j.desinstalar && juego && (
                        <BotonFantasma className="disk-desinstalar" onClick={() => setDesinstalar(juego)}>
                          {traducir("Desinstalar")}
                        </BotonFantasma>
                      )}
                    </span>
                  </li>
                );
              })}
              {b.restos.map((r) => {
                const etiqueta = etiquetaResto(r);
                return (
                  <li key={r.ruta} className={`disk-juego disk-resto${etiqueta.propio ? " disk-resto-propio" : ""}`} data-ruta={r.ruta} data-tipo={r.tipo ?? "resto"}>
                    <span className="disk-punto" />
                    <span className="disk-nombre">{r.nombre}</span>
                    <span className="disk-etiqueta">{etiqueta.texto}</span>
                    <TamanoMedido medida={r.medida} />
                    <span className="disk-botones">
                      <BotonFantasma onClick={() => abrirDentro(r.ruta, r.ruta)}>{traducir("Ver contenido")}</BotonFantasma>
                      <BotonFantasma onClick={() => abrirCarpeta(r.ruta)}>{traducir("Abrir en el gestor de archivos")}</BotonFantasma>
                    </span>
                  </li>
                );
              })}
            </ul>
          </section>
        );
      })}
      {e.dentro && (
        <Contenido
          dentro={e.dentro}
          raiz={raizDentro.current}
          // A new folder's run stops the one before it by itself.
          alEntrar={(ruta) => abrirDentro(ruta)}
          alAbrir={abrirCarpeta}
          alCerrar={cerrarDentro}
        />
      )}
      {desinstalar && (
        <Dialogo
          ancho="estrecho"
          color="#ff4d5e"
          titulo={traducir("¿Desinstalar {nombre}?", { nombre: desinstalar.nombre })}
          alCerrar={() => setDesinstalar(null)}
          pie={
            <>
              <BotonFantasma onClick={() => setDesinstalar(null)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon color="#ff4d5e" className="disk-confirmar" onClick={() => void confirmarDesinstalar()}>
                {traducir("Desinstalar")}
              </BotonNeon>
            </>
          }
        >
          <p>
            {traducir("Se abrirá {tienda} para que lo desinstales allí. Kestrun no borra nada por su cuenta.", {
              tienda: tiendaInfo(desinstalar.tienda).nombre,
            })}
          </p>
        </Dialogo>
      )}
    </div>
  );
}
