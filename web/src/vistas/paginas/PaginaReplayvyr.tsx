// The recorder page: instant replay, clips and manual recordings set up and driven from one place.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Chip } from "../../componentes/Chip";
import { Eleccion, FilaOpcion, Interruptor } from "../../componentes/Controles";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import { traducir, traducirPlural } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { DialogoSugerencias } from "../BarraTitulo";
import PaginaProvisional from "./PaginaProvisional";
import {
  ACENTO,
  FORMATOS,
  ROJO_GRABAR,
  capturarTecla,
  codificadorMostrado,
  convertirUnidad,
  formatoMostrado,
  formatoRecomendado,
  largoMedidor,
  mbpsDeCampo,
  mbpsMostrado,
  mismaTecla,
  nombreCombinacion,
  numeroLocal,
  pasoMando,
  picoMedidor,
  ramJusta,
  segundosDeCampo,
  textoDuracion,
  textoMb,
  textoReloj,
  textoTiempo,
  unidadInicial,
  type Sitio,
  type Tecla,
  type Unidad,
} from "./grabador";

const BibliotecaClips = lazy(() => import("./BibliotecaClips"));

export interface Ajustes {
  activo: boolean;
  juegos: string[] | null;
  segundos: number;
  por_juego: Record<string, number>;
  calidad: string;
  mbps: number | null;
  qp_constante: boolean;
  pistas_separadas: boolean;
  hud_en_grabacion: boolean;
  resolucion: string;
  formato: string;
  codificador: string;
  contenedor: string;
  fps: number;
  audio_juego: boolean;
  audio_discord: boolean;
  audio_micro: boolean;
  audio_resto: boolean;
  volumen: number[];
  micro_limpio?: boolean;
  en_disco: boolean;
  carpeta: string | null;
  tecla: Tecla;
  tecla_grabar: Tecla;
  tecla_pausa: Tecla;
  tecla_escena: Tecla;
  tecla_micro: Tecla;
  tecla_marca: Tecla;
  clip_raton: number;
  clip_mando: number;
  grabar_siempre: boolean;
  grabar_siempre_juegos: string[];
}

export interface Calculo {
  ancho: number;
  alto: number;
  fps: number;
  formato: string;
  mbps?: number | null;
  qp?: number | null;
  max_mbps?: number | null;
  mbps_normal?: number | null;
  pistas: number;
  segundos: number;
  mb_clip?: number | null;
  mb_memoria?: number | null;
  ram_libre?: number | null;
}

interface Captura {
  juego: string;
  nombre: string;
  segundos: number;
  pistas: string[];
  formato: string;
  mb?: number | null;
}

interface Grabacion {
  nombre: string;
  ruta: string;
  segundos?: number | null;
  mb?: number | null;
  pausada: boolean;
}

export interface EstadoGrabador {
  ajustes: Ajustes;
  carpeta: string;
  calculo: Calculo;
  formatos: { id: string; codificador: string }[];
  sitios: Sitio[];
  hud: string[];
  grabando?: Captura | null;
  grabacion?: Grabacion | null;
  error?: string;
  ultimo_clip?: string;
  probando?: boolean;
  tecla_ocupada?: boolean;
  tecla_grabar_ocupada?: boolean;
  tecla_pausa_ocupada?: boolean;
  tecla_marca_ocupada?: boolean;
  tecla_micro_ocupada?: boolean;
  micro_silenciado?: boolean;
}

type Pestana = "ajustes" | "clips" | "directos";
type SubPestana = "generales" | "grabacion" | "clips";
type CampoTeclaId = "tecla" | "tecla_grabar" | "tecla_pausa" | "tecla_escena" | "tecla_micro" | "tecla_marca";
const CAMPOS_TECLA: CampoTeclaId[] = ["tecla", "tecla_grabar", "tecla_pausa", "tecla_escena", "tecla_micro", "tecla_marca"];

const GUARDAR_MS = 500;

function esEstado(v: unknown): v is EstadoGrabador {
  return typeof v === "object" && v !== null && typeof (v as EstadoGrabador).ajustes === "object";
}

function teclaOr(t: Tecla | null | undefined, defecto: string): string {
  return t && t.vk !== 0 ? t.texto : defecto;
}

function Seccion({ titulo, children }: { titulo: string; children: ReactNode }) {
  return (
    <section className="replay-seccion">
      <h3 className="encabezado-seccion" style={{ color: ACENTO }}>
        {titulo}
      </h3>
      {children}
    </section>
  );
}

// ---- fields ---------------------------------------------------------------------------------------

export function CampoTecla({
  valor,
  otras,
  ocupada,
  alCambiar,
  nombre,
}: {
  valor: Tecla;
  otras: Tecla[];
  ocupada?: boolean;
  alCambiar: (t: Tecla) => void;
  nombre: string;
}) {
  const [armado, setArmado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const datos = useRef({ otras, alCambiar });
  datos.current = { otras, alCambiar };

  useEffect(() => {
    if (!armado) return;
    const alPulsar = (e: KeyboardEvent) => {
      // Taken before anything else on the page, so a shortcut of the page never fires on it.
      e.preventDefault();
      e.stopImmediatePropagation();
      const r = capturarTecla(e, datos.current.otras);
      if (r.tipo === "ignorar") return;
      setArmado(false);
      if (r.tipo === "cancelar") return;
      if (r.tipo === "error") setError(r.mensaje);
      else {
        setError(null);
        datos.current.alCambiar(r.tecla);
      }
    };
    window.addEventListener("keydown", alPulsar, true);
    return () => window.removeEventListener("keydown", alPulsar, true);
  }, [armado]);

  const repetida = otras.some((o) => mismaTecla(o, valor));
  return (
    <div className="campo-tecla" data-tecla={nombre}>
      <Chip activo={armado} color={ACENTO} onClick={() => setArmado((a) => !a)} aria-label={nombre}>
        {armado ? traducir("Pulsa la combinación…") : valor.vk === 0 ? traducir("Sin tecla") : valor.texto}
      </Chip>
      {error && <div className="texto-error">{traducir(error)}</div>}
      {!error && repetida && <div className="texto-error">{traducir("Esa ya es otra tecla de Replayvyr: elige otra.")}</div>}
      {!error && !repetida && ocupada && (
        <div className="texto-error">{traducir("Otro programa ya usa esta tecla (¿la grabación de AMD o NVIDIA?). Elige otra.")}</div>
      )}
    </div>
  );
}

export function CampoTiempo({ segundos, alCambiar, nombre }: { segundos: number; alCambiar: (s: number) => void; nombre: string }) {
  const [unidad, setUnidad] = useState<Unidad>(() => unidadInicial(segundos));
  const [texto, setTexto] = useState(() => textoTiempo(segundos, unidadInicial(segundos)));
  return (
    <span className="campo-tiempo" data-campo={nombre}>
      <input
        type="text"
        inputMode="decimal"
        aria-label={nombre}
        value={texto}
        onChange={(e) => {
          setTexto(e.target.value);
          const s = segundosDeCampo(e.target.value, unidad);
          if (s !== null) alCambiar(s);
        }}
      />
      <select
        aria-label={traducir("Unidad")}
        value={unidad}
        onChange={(e) => {
          const nueva = e.target.value as Unidad;
          setTexto(convertirUnidad(texto, unidad, nueva));
          setUnidad(nueva);
        }}
      >
        <option value="segundos">{traducir("segundos")}</option>
        <option value="minutos">{traducir("minutos")}</option>
      </select>
    </span>
  );
}

function CampoMbps({ calculo, ajustes, alCambiar }: { calculo: Calculo; ajustes: Ajustes; alCambiar: (m: number) => void }) {
  const mostrado = mbpsMostrado(ajustes.mbps, calculo.max_mbps, calculo.mbps_normal);
  const textoMostrado = mostrado === null ? "" : numeroLocal(mostrado, 1);
  const [texto, setTexto] = useState(textoMostrado);
  useEffect(() => setTexto(textoMostrado), [textoMostrado]);
  const tomar = () => {
    const v = mbpsDeCampo(texto, calculo.max_mbps);
    if (v === null) setTexto(textoMostrado);
    else {
      setTexto(numeroLocal(v, 1));
      alCambiar(v);
    }
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      data-campo="mbps"
      aria-label={traducir("Mbps del vídeo")}
      value={texto}
      onChange={(e) => setTexto(e.target.value)}
      onBlur={tomar}
      onKeyDown={(e) => {
        if (e.key === "Enter") tomar();
      }}
    />
  );
}

function CampoMando({ bits, alCambiar }: { bits: number; alCambiar: (b: number) => void }) {
  const [armado, setArmado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const acumulado = useRef(0);
  const cambio = useRef(alCambiar);
  cambio.current = alCambiar;
  useEffect(() => {
    if (!armado) return;
    acumulado.current = 0;
    let vivo = true;
    const id = window.setInterval(() => {
      invocar("replay_mando_botones")
        .then((b) => {
          if (!vivo) return;
          const paso = pasoMando(acumulado.current, typeof b === "number" ? b : 0);
          if (paso.tipo === "sigue") acumulado.current = paso.bits;
          else {
            setArmado(false);
            if (paso.tipo === "corta") setError(traducir("Un solo botón se pulsaría jugando: aprieta dos a la vez."));
            else {
              setError(null);
              cambio.current(paso.bits);
            }
          }
        })
        .catch(() => {});
    }, 60);
    return () => {
      vivo = false;
      window.clearInterval(id);
    };
  }, [armado]);
  return (
    <div className="campo-mando" data-campo="clip_mando">
      <Chip activo={armado} color={ACENTO} onClick={() => setArmado((a) => !a)}>
        {armado ? traducir("Aprieta en el mando…") : (nombreCombinacion(bits) ?? traducir("Sin combinación"))}
      </Chip>
      {bits !== 0 && (
        <BotonFantasma onClick={() => alCambiar(0)}>{traducir("Quitar")}</BotonFantasma>
      )}
      {error && <div className="texto-error">{error}</div>}
    </div>
  );
}

function Medidores({ ajustes, cambiar }: { ajustes: Ajustes; cambiar: (p: Partial<Ajustes>) => void }) {
  const [picos, setPicos] = useState([0, 0, 0, 0]);
  useEffect(() => {
    let vivo = true;
    const id = window.setInterval(() => {
      if (document.visibilityState !== "visible") return;
      invocar("replay_niveles")
        .then((n) => {
          if (vivo && Array.isArray(n)) setPicos((antes) => antes.map((p, i) => picoMedidor(Number(n[i]) || 0, p)));
        })
        .catch(() => {});
    }, 80);
    return () => {
      vivo = false;
      window.clearInterval(id);
    };
  }, []);
  const nombres = [traducir("Juego"), "Discord", traducir("Micro"), traducir("Resto del PC")];
  return (
    <div className="replay-volumenes">
      {nombres.map((n, i) => (
        <div key={i} className="replay-volumen" data-fuente={i}>
          <span>{n}</span>
          <input
            type="range"
            min={0}
            max={200}
            step={5}
            aria-label={n}
            value={ajustes.volumen[i] ?? 100}
            onChange={(e) => {
              const porcentaje = Number(e.target.value);
              const volumen = [...ajustes.volumen];
              volumen[i] = porcentaje;
              cambiar({ volumen });
              invocar("replay_volumen", { fuente: i, porcentaje }).catch(() => {});
            }}
          />
          <span>{ajustes.volumen[i] ?? 100} %</span>
          <span className="medidor">
            <span className="medidor-barra" style={{ width: `${largoMedidor(picos[i]) * 100}%` }} />
          </span>
        </div>
      ))}
    </div>
  );
}

// ---- games dialog ---------------------------------------------------------------------------------

function DialogoJuegos({
  titulo,
  elegidos,
  alCerrar,
}: {
  titulo: string;
  elegidos: string[];
  alCerrar: (lista: string[]) => void;
}) {
  const [juegos, setJuegos] = useState<{ id: string; nombre: string }[] | null>(null);
  const [lista, setLista] = useState(elegidos);
  useEffect(() => {
    invocar("listar_juegos")
      .then((j) => setJuegos(Array.isArray(j) ? j.map((x) => ({ id: x.id, nombre: x.nombre })) : []))
      .catch(() => setJuegos([]));
  }, []);
  return (
    <Dialogo titulo={titulo} color={ACENTO} alCerrar={() => alCerrar(lista)}>
      {juegos === null ? (
        <Girador color={ACENTO} />
      ) : (
        <ul className="replay-juegos">
          {juegos.map((j) => (
            <li key={j.id}>
              <label>
                <input
                  type="checkbox"
                  checked={lista.includes(j.id)}
                  onChange={(e) => setLista((l) => (e.target.checked ? [...l, j.id] : l.filter((x) => x !== j.id)))}
                />
                {j.nombre}
              </label>
            </li>
          ))}
        </ul>
      )}
    </Dialogo>
  );
}

// ---- the page -------------------------------------------------------------------------------------

export default function PaginaReplayvyr() {
  const [estado, setEstado] = useState<EstadoGrabador | null>(null);
  const [ajustes, setAjustes] = useState<Ajustes | null>(null);
  const [calculo, setCalculo] = useState<Calculo | null>(null);
  const [pestana, setPestana] = useState<Pestana>("ajustes");
  const [sub, setSub] = useState<SubPestana>("generales");
  const [avisoDirectos, setAvisoDirectos] = useState(false);
  const [informar, setInformar] = useState(false);
  const [abrirRuta, setAbrirRuta] = useState<string | null>(null);
  const [mensajeRegistro, setMensajeRegistro] = useState<string | null>(null);
  const [dialogo, setDialogo] = useState<"juegos" | "siempre" | null>(null);
  const [errorAccion, setErrorAccion] = useState<string | null>(null);
  const guardado = useRef<number | null>(null);
  const vivo = useRef(true);

  const leer = useCallback(() => {
    invocar("replay_estado")
      .then((e) => {
        if (!vivo.current || !esEstado(e)) return;
        setEstado(e);
        setAjustes((a) => a ?? (e.ajustes as Ajustes));
      })
      .catch(() => {});
  }, []);

  useEffect(() => {
    vivo.current = true;
    leer();
    return () => {
      vivo.current = false;
      if (guardado.current !== null) window.clearTimeout(guardado.current);
    };
  }, [leer]);

  const grabandoAhora = !!estado?.grabacion;
  useEffect(() => {
    const id = window.setInterval(leer, grabandoAhora ? 1000 : 2000);
    return () => window.clearInterval(id);
  }, [leer, grabandoAhora]);

  useEffect(() => {
    if (!ajustes) return;
    let vigente = true;
    invocar("replay_calcular", { ajustes, segundos: ajustes.segundos })
      .then((c) => {
        if (vigente && vivo.current && c) setCalculo(c as Calculo);
      })
      .catch(() => {});
    return () => {
      vigente = false;
    };
  }, [ajustes]);

  const cambiar = useCallback((parche: Partial<Ajustes>) => {
    setAjustes((a) => {
      if (!a) return a;
      const nuevos = { ...a, ...parche };
      if (guardado.current !== null) window.clearTimeout(guardado.current);
      guardado.current = window.setTimeout(() => {
        guardado.current = null;
        invocar("replay_guardar", { ajustes: nuevos })
          .then((e) => {
            if (vivo.current && esEstado(e)) setEstado(e);
          })
          .catch((e) => vivo.current && setErrorAccion(textoDeError(e)));
      }, GUARDAR_MS);
      return nuevos;
    });
  }, []);

  const refrescarTras = (ms: number) => window.setTimeout(leer, ms);
  const accion = (p: Promise<unknown>, ms: number) =>
    p.then(
      () => {
        setErrorAccion(null);
        refrescarTras(ms);
      },
      (e) => setErrorAccion(textoDeError(e)),
    );

  useEffect(() => {
    if (!mensajeRegistro) return;
    const id = window.setTimeout(() => setMensajeRegistro(null), 4000);
    return () => window.clearTimeout(id);
  }, [mensajeRegistro]);

  if (!estado || !ajustes) {
    return (
      <div className="centrado">
        <Girador color={ACENTO} />
      </div>
    );
  }
  const calc = calculo ?? estado.calculo;
  const teclaClip = teclaOr(ajustes.tecla, "Alt + F10");
  const teclaGrabar = teclaOr(ajustes.tecla_grabar, "Alt + F9");
  const teclaPausa = teclaOr(ajustes.tecla_pausa, "Alt + F8");
  const otrasDe = (campo: CampoTeclaId) => CAMPOS_TECLA.filter((c) => c !== campo).map((c) => ajustes[c]);
  const ponTecla = (campo: CampoTeclaId) => (t: Tecla) => cambiar({ [campo]: t } as Partial<Ajustes>);

  const irA = (p: Pestana) => {
    if (p === "directos" && pestana !== "directos") setAvisoDirectos(true);
    setPestana(p);
  };

  return (
    <div className="pagina-replay" data-pagina="replay" style={{ ["--acento" as string]: ACENTO }}>
      <div className="replay-cabecera">
        <nav className="replay-pestanas" role="tablist">
          {(
            [
              ["ajustes", traducir("Ajustes de grabación y clips")],
              ["clips", traducir("Clips y grabaciones")],
              ["directos", traducir("Directos")],
            ] as [Pestana, string][]
          ).map(([p, t]) => (
            <Chip key={p} role="tab" aria-selected={pestana === p} activo={pestana === p} color={ACENTO} data-pestana={p} onClick={() => irA(p)}>
              {t}
              {p === "directos" && <span className="insignia">{traducir("En pruebas")}</span>}
            </Chip>
          ))}
        </nav>
        <TarjetaGrabar estado={estado} teclaGrabar={teclaGrabar} teclaPausa={teclaPausa} accion={accion} />
      </div>
      {errorAccion && <div className="texto-error replay-error-accion">{errorAccion}</div>}

      {pestana === "clips" && (
        <Suspense fallback={<Girador color={ACENTO} />}>
          <BibliotecaClips teclaClip={teclaClip} teclaGrabar={teclaGrabar} abrirRuta={abrirRuta} alAbierta={() => setAbrirRuta(null)} />
        </Suspense>
      )}
      {pestana === "directos" && <PaginaProvisional clave="directos" titulo={traducir("Directos")} />}
      {avisoDirectos && (
        <Dialogo
          titulo={traducir("Directos está en pruebas")}
          color={ACENTO}
          alCerrar={() => setAvisoDirectos(false)}
          pie={
            <>
              <BotonFantasma
                onClick={() => {
                  setAvisoDirectos(false);
                  setInformar(true);
                }}
              >
                {traducir("Avisar de un fallo")}
              </BotonFantasma>
              <BotonNeon color={ACENTO} onClick={() => setAvisoDirectos(false)}>
                {traducir("Entendido")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Emitir en directo aún está en pruebas: puede fallar o cambiar. Si algo no va bien, avísanos.")}</p>
        </Dialogo>
      )}

      {informar && <DialogoSugerencias tipo="problema" alCerrar={() => setInformar(false)} />}

      {pestana === "ajustes" && (
        <div className="replay-ajustes">
          <TarjetaLoUltimo
            estado={estado}
            ajustes={ajustes}
            teclaClip={teclaClip}
            accion={accion}
            verYEditar={(ruta) => {
              setAbrirRuta(ruta);
              setPestana("clips");
            }}
          />
          <nav className="replay-subpestanas">
            {(
              [
                ["generales", traducir("Ajustes generales")],
                ["grabacion", traducir("Ajustes de grabación")],
                ["clips", traducir("Ajustes de clips")],
              ] as [SubPestana, string][]
            ).map(([s, t]) => (
              <Chip key={s} activo={sub === s} color={ACENTO} data-subpestana={s} onClick={() => setSub(s)}>
                {t}
              </Chip>
            ))}
          </nav>

          {sub === "generales" && (
            <>
              <Seccion titulo={traducir("Cuánto guarda")}>
                <FilaOpcion titulo={traducir("Guardar lo último mientras juegas")}>
                  <Interruptor activo={ajustes.activo} color={ACENTO} alCambiar={(activo) => cambiar({ activo })} />
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Tiempo de cada clip")} descripcion={traducir("Lo que guarda hacia atrás al pulsar la tecla.")}>
                  <CampoTiempo nombre={traducir("Tiempo de cada clip")} segundos={ajustes.segundos} alCambiar={(segundos) => cambiar({ segundos })} />
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Guardar lo último en el disco en vez de en la RAM")}>
                  <Interruptor activo={ajustes.en_disco} color={ACENTO} alCambiar={(en_disco) => cambiar({ en_disco })} />
                </FilaOpcion>
                <Estimacion calculo={calc} ajustes={ajustes} cambiar={cambiar} />
              </Seccion>
              <SeccionImagen estado={estado} ajustes={ajustes} calculo={calc} cambiar={cambiar} />
              <Seccion titulo={traducir("Dónde se guardan")}>
                <FilaOpcion titulo={ajustes.carpeta ?? estado.carpeta}>
                  <BotonFantasma
                    onClick={() =>
                      invocar("replay_elegir_carpeta")
                        .then((c) => {
                          if (typeof c === "string" && c) cambiar({ carpeta: c });
                        })
                        .catch((e) => setErrorAccion(textoDeError(e)))
                    }
                  >
                    {traducir("Cambiar")}
                  </BotonFantasma>
                  <BotonFantasma onClick={() => cambiar({ carpeta: null })}>{traducir("La de siempre")}</BotonFantasma>
                  <BotonFantasma onClick={() => invocar("replay_abrir_carpeta").catch((e) => setErrorAccion(textoDeError(e)))}>
                    {traducir("Abrir")}
                  </BotonFantasma>
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Tipo de archivo")}>
                  <Eleccion
                    color={ACENTO}
                    valor={ajustes.contenedor}
                    alElegir={(contenedor) => cambiar({ contenedor })}
                    opciones={[
                      { valor: "mkv", nombre: "MKV", titulo: traducir("Recomendado") },
                      { valor: "mp4", nombre: traducir("MP4 fragmentado"), titulo: traducir("El más compatible") },
                    ]}
                  />
                </FilaOpcion>
              </Seccion>
              <SeccionSonido estado={estado} ajustes={ajustes} cambiar={cambiar} otrasDe={otrasDe} ponTecla={ponTecla} />
              <SeccionHud estado={estado} alCambiar={(datos) => accion(invocar("replay_hud", { datos }), 0)} />
            </>
          )}

          {sub === "grabacion" && (
            <>
              <Seccion titulo={traducir("Teclas")}>
                <FilaOpcion titulo={traducir("Grabar")}>
                  <CampoTecla nombre="tecla_grabar" valor={ajustes.tecla_grabar} otras={otrasDe("tecla_grabar")} ocupada={estado.tecla_grabar_ocupada} alCambiar={ponTecla("tecla_grabar")} />
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Pausar")}>
                  <CampoTecla nombre="tecla_pausa" valor={ajustes.tecla_pausa} otras={otrasDe("tecla_pausa")} ocupada={estado.tecla_pausa_ocupada} alCambiar={ponTecla("tecla_pausa")} />
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Marcador")}>
                  <CampoTecla nombre="tecla_marca" valor={ajustes.tecla_marca} otras={otrasDe("tecla_marca")} ocupada={estado.tecla_marca_ocupada} alCambiar={ponTecla("tecla_marca")} />
                </FilaOpcion>
              </Seccion>
              <Seccion titulo={traducir("Grabar siempre")}>
                <FilaOpcion titulo={traducir("Grabar siempre estos juegos")}>
                  <Interruptor activo={ajustes.grabar_siempre} color={ACENTO} alCambiar={(grabar_siempre) => cambiar({ grabar_siempre })} />
                  <BotonFantasma onClick={() => setDialogo("siempre")}>{traducir("Elegir")}</BotonFantasma>
                </FilaOpcion>
                {ajustes.grabar_siempre && ajustes.grabar_siempre_juegos.length === 0 && (
                  <p className="texto-tenue">{traducir("Aún no has elegido ningún juego: no se grabará nada.")}</p>
                )}
              </Seccion>
            </>
          )}

          {sub === "clips" && (
            <>
              <Seccion titulo={traducir("Teclas")}>
                <FilaOpcion
                  titulo={traducir("Guardar lo último")}
                  descripcion={traducir("Funciona aunque estés dentro del juego. Te avisa con una notificación al guardarlo.")}
                >
                  <CampoTecla nombre="tecla" valor={ajustes.tecla} otras={otrasDe("tecla")} ocupada={estado.tecla_ocupada} alCambiar={ponTecla("tecla")} />
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Con un botón del ratón")}>
                  <Eleccion
                    color={ACENTO}
                    valor={ajustes.clip_raton}
                    alElegir={(clip_raton) => cambiar({ clip_raton })}
                    opciones={[
                      { valor: 0, nombre: traducir("Ninguno") },
                      { valor: 1, nombre: traducir("Atrás") },
                      { valor: 2, nombre: traducir("Adelante") },
                    ]}
                  />
                </FilaOpcion>
                <FilaOpcion titulo={traducir("Con el mando")}>
                  <CampoMando bits={ajustes.clip_mando} alCambiar={(clip_mando) => cambiar({ clip_mando })} />
                </FilaOpcion>
              </Seccion>
              <Seccion titulo={traducir("En qué juegos")}>
                <FilaOpcion titulo={traducir("Juegos")}>
                  <Eleccion
                    color={ACENTO}
                    valor={ajustes.juegos === null ? "todos" : "elegir"}
                    alElegir={(v) => (v === "todos" ? cambiar({ juegos: null }) : setDialogo("juegos"))}
                    opciones={[
                      { valor: "todos", nombre: traducir("Todos") },
                      { valor: "elegir", nombre: traducir("Elegir") },
                    ]}
                  />
                </FilaOpcion>
                <PorJuego ajustes={ajustes} calculo={calc} cambiar={cambiar} />
              </Seccion>
            </>
          )}

          <TarjetaRegistro mensaje={mensajeRegistro} alMensaje={setMensajeRegistro} />
          <TarjetaNubeClips />
        </div>
      )}

      {dialogo === "juegos" && (
        <DialogoJuegos
          titulo={traducir("¿En qué juegos se guarda lo último?")}
          elegidos={ajustes.juegos ?? []}
          alCerrar={(lista) => {
            setDialogo(null);
            cambiar({ juegos: lista.length === 0 ? null : lista });
          }}
        />
      )}
      {dialogo === "siempre" && (
        <DialogoJuegos
          titulo={traducir("¿Qué juegos se graban siempre?")}
          elegidos={ajustes.grabar_siempre_juegos}
          alCerrar={(lista) => {
            setDialogo(null);
            cambiar({ grabar_siempre_juegos: lista });
          }}
        />
      )}
    </div>
  );
}

type Accion = (p: Promise<unknown>, ms: number) => Promise<void>;

function TarjetaGrabar({ estado, teclaGrabar, teclaPausa, accion }: { estado: EstadoGrabador; teclaGrabar: string; teclaPausa: string; accion: Accion }) {
  const g = estado.grabacion;
  return (
    <div className="tarjeta replay-grabar" data-tarjeta="grabar">
      <h3 style={{ color: ROJO_GRABAR }}>{traducir("Grabar a mano")}</h3>
      {!g ? (
        <>
          <p className="texto-tenue">
            {traducir("Desde ahora hasta que la pares, con pausa: el juego abierto o, si no hay, el escritorio. Tecla: {tecla}.", { tecla: teclaGrabar })}
          </p>
          <BotonNeon color={ROJO_GRABAR} data-accion="grabar" onClick={() => void accion(invocar("replay_grabar"), 1200)}>
            {traducir("Grabar")}
          </BotonNeon>
        </>
      ) : (
        <>
          <p className="replay-grabando">
            {g.pausada ? traducir("Grabación en pausa") : traducir("Grabando {juego}", { juego: g.nombre })}
          </p>
          <p className="texto-tenue">
            {traducir("{parar} para parar y {pausa} para pausar. No sale en «Clips y grabaciones» hasta que la pares.", {
              parar: teclaGrabar,
              pausa: teclaPausa,
            })}
          </p>
          <p>
            <span data-dato="tiempo">{textoReloj(g.segundos ?? 0)}</span> · <span>{textoMb(g.mb)}</span>
          </p>
          <BotonFantasma data-accion="pausar" onClick={() => void accion(invocar("replay_pausar"), 1200)}>
            {g.pausada ? traducir("Seguir") : traducir("Pausar")}
          </BotonFantasma>
          <BotonNeon color={ROJO_GRABAR} data-accion="parar" onClick={() => void accion(invocar("replay_grabar"), 1200)}>
            {traducir("Parar")}
          </BotonNeon>
        </>
      )}
    </div>
  );
}

function TarjetaLoUltimo({
  estado,
  ajustes,
  teclaClip,
  accion,
  verYEditar,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  teclaClip: string;
  accion: Accion;
  verYEditar: (ruta: string) => void;
}) {
  const c = estado.grabando;
  return (
    <div className="tarjeta replay-lo-ultimo" data-tarjeta="lo-ultimo">
      <h3 style={{ color: ACENTO }}>{traducir("Guardar lo último")}</h3>
      <p className="texto-tenue">
        {traducir("Mientras juegas guarda en la memoria lo último que pasa (sin tocar el juego) y, al pulsar {tecla}, lo convierte en un vídeo.", {
          tecla: teclaClip,
        })}
      </p>
      {c ? (
        <>
          <p data-dato="capturando">{traducir("Guardando lo último de {juego}", { juego: c.nombre })}</p>
          <p className="texto-tenue">
            {[textoDuracion(c.segundos), textoMb(c.mb), c.formato].filter((x) => x).join(" · ")}
          </p>
          {c.pistas.length > 0 && (
            <p className="texto-tenue">
              {traducir("Sonido")}: {c.pistas.join(", ")}
            </p>
          )}
          <BotonNeon color={ACENTO} data-accion="clip-ya" onClick={() => void accion(invocar("replay_clip_ya"), 800)}>
            {traducir("Guardar clip ahora")}
          </BotonNeon>
        </>
      ) : !ajustes.activo ? (
        <p data-dato="desactivado">{traducir("Desactivado: actívalo en «Cuánto guarda», junto al tiempo de cada clip.")}</p>
      ) : (
        <p data-dato="esperando">
          {ajustes.juegos && ajustes.juegos.length > 0
            ? traducir("Esperando a que abras uno de los juegos elegidos.")
            : traducir("Esperando a que abras un juego.")}
        </p>
      )}
      <BotonFantasma data-accion="probar" onClick={() => void accion(invocar("replay_probar", { activo: !estado.probando }), 1800)}>
        {estado.probando ? traducir("Dejar de probar") : traducir("Probar con el escritorio")}
      </BotonFantasma>
      {estado.error && <p className="texto-error">{estado.error}</p>}
      {estado.ultimo_clip && (
        <p className="replay-ultimo-clip">
          {traducir("Último clip")}: <span className="texto-tenue">{estado.ultimo_clip}</span>{" "}
          <BotonFantasma data-accion="ver-y-editar" onClick={() => verYEditar(estado.ultimo_clip!)}>
            {traducir("Ver y editar")}
          </BotonFantasma>
        </p>
      )}
    </div>
  );
}

function Estimacion({ calculo, ajustes, cambiar }: { calculo: Calculo; ajustes: Ajustes; cambiar: (p: Partial<Ajustes>) => void }) {
  const formato = FORMATOS.find((f) => f.id === calculo.formato)?.nombre ?? calculo.formato;
  const justa = ramJusta(calculo, ajustes.en_disco);
  return (
    <div className="replay-estimacion">
      <div className="tarjeta" data-caja="clip">
        <div>{traducir("Cada clip ocupará")}</div>
        <strong>≈ {textoMb(calculo.mb_clip)}</strong>
        <div className="texto-tenue">
          {[
            formato,
            `${calculo.ancho} × ${calculo.alto}`,
            `${calculo.fps} FPS`,
            ...(calculo.qp != null ? [`QP ${calculo.qp}`] : []),
            ...(calculo.mbps != null ? [`${numeroLocal(calculo.mbps, 1)} Mbps`] : []),
            traducirPlural("{n, plural, one {# pista de sonido} many {# de pistas de sonido} other {# pistas de sonido}}", calculo.pistas),
          ].join(" · ")}
        </div>
      </div>
      <div className={`tarjeta${justa ? " replay-ram-justa" : ""}`} data-caja="memoria" data-justa={justa}>
        <div>{ajustes.en_disco ? traducir("Mientras juegas, en el disco") : traducir("Mientras juegas, en la RAM")}</div>
        <strong>≈ {textoMb(calculo.mb_memoria)}</strong>
        <div className="texto-tenue">{traducir("RAM libre ahora: {libre}", { libre: textoMb(calculo.ram_libre) })}</div>
      </div>
      {justa && (
        <div className="replay-aviso-ram" data-aviso="ram">
          <p>
            {traducir(
              "Es mucho para la RAM que tienes libre: los juegos podrían ir peor. Puedes bajar el tiempo o la calidad, o guardarlo en el disco.",
            )}
          </p>
          <BotonFantasma onClick={() => cambiar({ en_disco: true })}>{traducir("Guardarlo en el disco")}</BotonFantasma>
        </div>
      )}
    </div>
  );
}

function SeccionImagen({
  estado,
  ajustes,
  calculo,
  cambiar,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  calculo: Calculo;
  cambiar: (p: Partial<Ajustes>) => void;
}) {
  const ofrecidos = useMemo(() => estado.formatos.map((f) => f.id), [estado.formatos]);
  const gpus = estado.sitios.filter((s) => s.id.startsWith("gpu:"));
  const cpu = estado.sitios.find((s) => s.id === "cpu");
  const codificador = codificadorMostrado(ajustes.codificador || "grafica", estado.sitios);
  const enCpu = codificador === "cpu";
  const recomendado = formatoRecomendado(ofrecidos);
  const mostrado = formatoMostrado(ajustes.formato, ofrecidos);
  const primero = FORMATOS.find((f) => ofrecidos.includes(f.id))?.id;
  const personalizada = ajustes.calidad === "personalizada";
  const opcionesCodificador = [
    {
      valor: "grafica",
      nombre:
        gpus.length === 1 ? `${traducir("Gráfica")} · ${gpus[0].nombre}` : traducir("Gráfica (la de la pantalla del juego)"),
      titulo: gpus.length === 0 ? traducir("Tu gráfica no tiene codificador") : traducir("Recomendado"),
    },
    ...(gpus.length > 1 ? gpus.map((g) => ({ valor: g.id, nombre: g.nombre, titulo: g.formatos.join(", ") })) : []),
    ...(cpu ? [{ valor: "cpu", nombre: `${traducir("Procesador")} · ${cpu.nombre}`, titulo: cpu.formatos.join(", ") }] : []),
  ];
  return (
    <Seccion titulo={traducir("Imagen")}>
      <FilaOpcion titulo={traducir("Resolución")}>
        <Eleccion
          color={ACENTO}
          valor={ajustes.resolucion}
          alElegir={(resolucion) => cambiar({ resolucion })}
          opciones={[
            { valor: "nativa", nombre: traducir("La de la pantalla") },
            { valor: "1440", nombre: "1440p" },
            { valor: "1080", nombre: "1080p" },
            { valor: "720", nombre: "720p" },
          ]}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Imágenes por segundo")}>
        <Eleccion color={ACENTO} valor={ajustes.fps} alElegir={(fps) => cambiar({ fps })} opciones={[{ valor: 30, nombre: "30" }, { valor: 60, nombre: "60" }]} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Quién lo comprime")}>
        <div className="fila-chips" data-campo="codificador">
          {opcionesCodificador.map((o) => (
            <Chip
              key={o.valor}
              activo={codificador === o.valor}
              color={ACENTO}
              title={o.titulo}
              disabled={o.valor === "grafica" && gpus.length === 0}
              onClick={() => cambiar({ codificador: o.valor })}
            >
              {o.nombre}
            </Chip>
          ))}
        </div>
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Formato")}>
        <div className="fila-chips" data-campo="formato">
          {FORMATOS.map((f) => {
            const ofrecido = ofrecidos.includes(f.id);
            const titulo = !ofrecido
              ? enCpu
                ? traducir("El procesador no lo tiene")
                : traducir("Tu gráfica no lo tiene")
              : f.id === recomendado
                ? f.id === primero
                  ? enCpu
                    ? traducir("El mejor del procesador")
                    : traducir("El mejor de tu gráfica")
                  : traducir("Recomendado")
                : undefined;
            return (
              <Chip
                key={f.id}
                data-formato={f.id}
                activo={mostrado === f.id}
                color={ACENTO}
                disabled={!ofrecido}
                title={titulo}
                onClick={() => cambiar({ formato: f.id === recomendado ? "auto" : f.id })}
              >
                {f.nombre}
                {titulo && ofrecido && <span className="insignia">{titulo}</span>}
              </Chip>
            );
          })}
        </div>
      </FilaOpcion>
      {mostrado && (
        <p className="texto-tenue">
          {textoFormato(mostrado)} {traducir("Ocupa: {n} %", { n: Math.round((FORMATOS.find((f) => f.id === mostrado)?.factor ?? 1) * 100) })}
        </p>
      )}
      <FilaOpcion titulo={traducir("Calidad")}>
        <Eleccion
          color={ACENTO}
          valor={ajustes.calidad}
          alElegir={(calidad) =>
            cambiar(
              calidad === "personalizada" && !(ajustes.mbps && ajustes.mbps > 0)
                ? { calidad, mbps: calculo.mbps_normal ?? 0 }
                : { calidad },
            )
          }
          opciones={[
            { valor: "baja", nombre: traducir("Baja") },
            { valor: "normal", nombre: traducir("Normal") },
            { valor: "alta", nombre: traducir("Alta") },
            { valor: "ultra", nombre: traducir("Ultra") },
            { valor: "personalizada", nombre: traducir("Personalizada") },
          ]}
        />
      </FilaOpcion>
      {personalizada && (
        <FilaOpcion titulo={traducir("Mbps del vídeo")}>
          <CampoMbps calculo={calculo} ajustes={ajustes} alCambiar={(mbps) => cambiar({ mbps })} />
        </FilaOpcion>
      )}
      <FilaOpcion titulo={traducir("Que el HUD y la mirilla salgan en las grabaciones")}>
        <Interruptor activo={ajustes.hud_en_grabacion} color={ACENTO} alCambiar={(hud_en_grabacion) => cambiar({ hud_en_grabacion })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Compresión")}>
        <div className="fila-chips">
          <Chip activo={!personalizada && ajustes.qp_constante} color={ACENTO} disabled={personalizada} onClick={() => cambiar({ qp_constante: true })}>
            {traducir("QP constante")}
          </Chip>
          <Chip activo={personalizada || !ajustes.qp_constante} color={ACENTO} onClick={() => cambiar({ qp_constante: false })}>
            {traducir("Tasa fija")}
          </Chip>
        </div>
      </FilaOpcion>
    </Seccion>
  );
}

function textoFormato(id: string): string {
  // Each text is written out so the table check finds it.
  if (id === "av1")
    return traducir(
      "El mejor: con la misma calidad ocupa la mitad que H.264. Se ve en VLC, en los navegadores y en los móviles nuevos; en Windows necesita la «Extensión de vídeo AV1» de Microsoft Store y en algunas apps o móviles viejos puede no verse.",
    );
  if (id === "hevc")
    return traducir(
      "Ocupa un 40 % menos que H.264. En Windows necesita la «Extensión de vídeo HEVC» de Microsoft Store y muchos navegadores y webs no lo reproducen.",
    );
  return traducir("El más compatible: se ve en todas partes (móviles, WhatsApp, cualquier web o editor), pero ocupa el doble que AV1.");
}

function SeccionSonido({
  estado,
  ajustes,
  cambiar,
  otrasDe,
  ponTecla,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  cambiar: (p: Partial<Ajustes>) => void;
  otrasDe: (c: CampoTeclaId) => Tecla[];
  ponTecla: (c: CampoTeclaId) => (t: Tecla) => void;
}) {
  const fuentes: [keyof Ajustes, string][] = [
    ["audio_juego", traducir("Juego")],
    ["audio_discord", "Discord"],
    ["audio_micro", traducir("Micro")],
    ["audio_resto", traducir("Resto del PC")],
  ];
  return (
    <Seccion titulo={traducir("Sonido")}>
      <FilaOpcion titulo={traducir("Pistas")}>
        <Eleccion
          color={ACENTO}
          valor={ajustes.pistas_separadas}
          alElegir={(pistas_separadas) => cambiar({ pistas_separadas })}
          opciones={[
            { valor: true, nombre: traducir("Por separado") },
            { valor: false, nombre: traducir("1 pista") },
          ]}
        />
      </FilaOpcion>
      {fuentes.map(([campo, nombre]) => (
        <FilaOpcion key={campo} titulo={nombre}>
          <Interruptor activo={ajustes[campo] === true} color={ACENTO} alCambiar={(v) => cambiar({ [campo]: v } as Partial<Ajustes>)} />
        </FilaOpcion>
      ))}
      {ajustes.audio_micro && (
        <>
          <FilaOpcion titulo={traducir("Quitar el ruido de fondo del micro")}>
            <Interruptor activo={ajustes.micro_limpio !== false} color={ACENTO} alCambiar={(micro_limpio) => cambiar({ micro_limpio })} />
          </FilaOpcion>
          <FilaOpcion
            titulo={traducir("Silenciar el micro")}
            descripcion={estado.micro_silenciado ? traducir("Ahora está silenciado. Vuelve a pulsar la tecla para encenderlo.") : undefined}
          >
            <CampoTecla nombre="tecla_micro" valor={ajustes.tecla_micro} otras={otrasDe("tecla_micro")} ocupada={estado.tecla_micro_ocupada} alCambiar={ponTecla("tecla_micro")} />
          </FilaOpcion>
        </>
      )}
      <FilaOpcion titulo={traducir("Volumen")} />
      <Medidores ajustes={ajustes} cambiar={cambiar} />
    </Seccion>
  );
}

function SeccionHud({ estado, alCambiar }: { estado: EstadoGrabador; alCambiar: (datos: string[]) => void }) {
  const [hud, setHud] = useState(estado.hud);
  const elementos: [string, string][] = [
    ["directo", traducir("En directo")],
    ["grabando", traducir("Grabando y su tiempo")],
    ["libre", traducir("Espacio libre")],
    ["clip", traducir("Clip guardado")],
    ["escritorio", traducir("También en el escritorio")],
  ];
  return (
    <Seccion titulo={traducir("En el juego")}>
      {elementos.map(([id, nombre]) => (
        <FilaOpcion key={id} titulo={nombre}>
          <Interruptor
            activo={hud.includes(id)}
            color={ACENTO}
            alCambiar={(si) => {
              const nuevo = si ? [...hud.filter((x) => x !== id), id] : hud.filter((x) => x !== id);
              setHud(nuevo);
              alCambiar(nuevo);
            }}
          />
        </FilaOpcion>
      ))}
    </Seccion>
  );
}

function PorJuego({ ajustes, calculo, cambiar }: { ajustes: Ajustes; calculo: Calculo; cambiar: (p: Partial<Ajustes>) => void }) {
  const [nombres, setNombres] = useState<Record<string, string>>({});
  const [eligiendo, setEligiendo] = useState(false);
  useEffect(() => {
    invocar("listar_juegos")
      .then((j) => setNombres(Object.fromEntries((Array.isArray(j) ? j : []).map((x) => [x.id, x.nombre]))))
      .catch(() => {});
  }, []);
  const porSegundo = calculo.mb_clip != null && calculo.segundos > 0 ? calculo.mb_clip / calculo.segundos : null;
  const ids = Object.keys(ajustes.por_juego);
  return (
    <div className="replay-por-juego">
      <FilaOpcion titulo={traducir("Tiempo propio de algunos juegos")}>
        <BotonFantasma onClick={() => setEligiendo(true)}>{traducir("Elegir")}</BotonFantasma>
      </FilaOpcion>
      {ids.map((id) => (
        <FilaOpcion key={id} titulo={nombres[id] ?? id} descripcion={porSegundo === null ? undefined : `≈ ${textoMb(porSegundo * ajustes.por_juego[id])}`}>
          <CampoTiempo
            nombre={nombres[id] ?? id}
            segundos={ajustes.por_juego[id]}
            alCambiar={(s) => cambiar({ por_juego: { ...ajustes.por_juego, [id]: s } })}
          />
        </FilaOpcion>
      ))}
      {eligiendo && (
        <DialogoJuegos
          titulo={traducir("Tiempo propio de algunos juegos")}
          elegidos={ids}
          alCerrar={(lista) => {
            setEligiendo(false);
            cambiar({ por_juego: Object.fromEntries(lista.map((id) => [id, ajustes.por_juego[id] ?? ajustes.segundos])) });
          }}
        />
      )}
    </div>
  );
}

function TarjetaRegistro({ mensaje, alMensaje }: { mensaje: string | null; alMensaje: (m: string) => void }) {
  return (
    <div className="tarjeta replay-registro" data-tarjeta="registro">
      <h3 style={{ color: ACENTO }}>{traducir("Registro de errores")}</h3>
      <BotonFantasma
        data-accion="copiar-registro"
        onClick={() =>
          invocar("replay_registro")
            .then(async (t) => {
              const texto = typeof t === "string" ? t : "";
              if (texto.trim() === "") alMensaje(traducir("El registro está vacío: no ha fallado nada."));
              else {
                await navigator.clipboard?.writeText(texto).catch(() => {});
                alMensaje(traducir("Registro copiado: pégalo al informar de un fallo."));
              }
            })
            .catch((e) => alMensaje(textoDeError(e)))
        }
      >
        {traducir("Copiar el registro")}
      </BotonFantasma>
      <BotonFantasma
        data-accion="vaciar-registro"
        onClick={() =>
          invocar("replay_registro_borrar")
            .then(() => alMensaje(traducir("Registro vaciado.")))
            .catch((e) => alMensaje(textoDeError(e)))
        }
      >
        {traducir("Vaciar")}
      </BotonFantasma>
      {mensaje && <p className="texto-tenue" data-dato="registro">{mensaje}</p>}
    </div>
  );
}

const PROVEEDORES = [
  { id: "google", nombre: "Google Drive", color: "#4285f4" },
  { id: "onedrive", nombre: "OneDrive", color: "#0078d4" },
  { id: "dropbox", nombre: "Dropbox", color: "#0061ff" },
];

interface NubeClips {
  proveedor?: string | null;
  proveedor_nombre: string;
  cuenta?: { nombre: string } | null;
  propia: boolean;
  subir: boolean;
  caducada: boolean;
}

function TarjetaNubeClips() {
  const [nube, setNube] = useState<NubeClips | null>(null);
  const [conectando, setConectando] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const leer = useCallback(() => {
    invocar("nube_clips")
      .then((n) => setNube(n as NubeClips))
      .catch(() => {});
  }, []);
  useEffect(leer, [leer]);
  if (!nube) return null;
  const subir = nube.subir !== false;
  return (
    <div className="tarjeta replay-nube" data-tarjeta="nube-clips">
      <h3 style={{ color: ACENTO }}>{traducir("Subir clips")}</h3>
      <FilaOpcion
        titulo={traducir("Poder subir clips a la nube")}
        descripcion={subir ? undefined : traducir("Apagado, el botón de subir no sale. Lo que ya subiste se queda en la nube.")}
      >
        <Interruptor
          activo={subir}
          color={ACENTO}
          alCambiar={(si) =>
            invocar("nube_clips_subir", { si })
              .then(leer)
              .catch((e) => setError(textoDeError(e)))
          }
        />
      </FilaOpcion>
      {subir && (
        <>
          <p>
            {nube.proveedor
              ? (nube.propia
                  ? traducir("Solo para los clips: {nube}", { nube: nube.proveedor_nombre })
                  : traducir("Usa la de tus partidas: {nube}", { nube: nube.proveedor_nombre })) +
                (nube.cuenta?.nombre ? ` · ${nube.cuenta.nombre}` : "")
              : traducir("Aún no hay ninguna nube conectada")}
            {nube.proveedor && nube.propia && (
              <BotonFantasma
                onClick={() =>
                  invocar("nube_clips_desconectar")
                    .then(leer)
                    .catch((e) => setError(textoDeError(e)))
                }
              >
                {traducir("Quitar")}
              </BotonFantasma>
            )}
          </p>
          <p className="texto-tenue">{traducir("Para que salga un enlace que compartir, Google Drive.")}</p>
          {nube.caducada && (
            <p className="texto-error">{traducir("La sesión de {nube} ha caducado: vuelve a conectarla.", { nube: nube.proveedor_nombre })}</p>
          )}
          <p>{nube.proveedor && nube.propia ? traducir("Conectar otra solo para los clips") : traducir("Conectar una solo para los clips")}</p>
          <div className="fila-chips">
            {PROVEEDORES.map((p) => (
              <BotonNeon
                key={p.id}
                color={p.color}
                disabled={conectando !== null}
                onClick={() => {
                  setConectando(p.id);
                  setError(null);
                  invocar("nube_clips_conectar", { proveedor: p.id })
                    .catch((e) => setError(textoDeError(e)))
                    .finally(() => {
                      setConectando(null);
                      leer();
                    });
                }}
              >
                {conectando === p.id ? <Girador tamano={14} color={p.color} /> : p.nombre}
              </BotonNeon>
            ))}
            {conectando && <BotonFantasma onClick={() => invocar("nube_cancelar_conectar").catch(() => {})}>{traducir("Cancelar")}</BotonFantasma>}
          </div>
        </>
      )}
      {error && <p className="texto-error">{error}</p>}
    </div>
  );
}
