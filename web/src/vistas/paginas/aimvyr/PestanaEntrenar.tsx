// The "Entrenar" tab: the room, the modes, the sensitivity and screen settings, the result of the
// last run and the user's evolution. While a run or its result is shown the room covers the
// window in full screen.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { AMARILLO, ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import type { HallAimvyr, Mirilla } from "../../../formas.gen";
import { localeFormato, traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import type { Juego } from "../../contexto";
import { entregarMirilla } from "../../entregaMirilla";
import { MIRILLA_POR_DEFECTO, leerCodigoDeJuego, mirillaDeCs2, pixelesMirilla } from "../hud/mirilla_juegos";
import {
  ajustesMotor,
  cambiarJuego,
  categorias,
  cmPorVuelta,
  comprobarDpi,
  evolucion,
  fov169,
  fovEnUso,
  JUEGOS,
  juegoAim,
  juegoDeBiblioteca,
  leerNumero,
  limitesFov,
  menosEsMejor,
  puedeGuardarSens,
  respectoMedia,
  seGuarda,
  sensDeAjustes,
  usarSens,
  type AjustesAim,
  type Parte,
  type Run,
  type TipoFov,
} from "./aimvyr";
import { bloquearRaton, Entrenador, type Aviso, type Partida } from "./motor/entrenador";
import { datosModo, MODOS, type IdModo } from "./motor/modos";
import type { SensPc } from "./PaginaAimvyr";

const COLOR = "#b06bff";
type Cambiar = (f: (a: AjustesAim) => AjustesAim, tarde?: boolean) => void;

export const TEXTOS_ENTRENAR = [
  ...MODOS.flatMap((m) => [m.nombre, m.linea]),
  "Horizontal a 4:3",
  "Horizontal a 16:9",
  "Vertical",
  "La de tu pantalla",
  "4:3 estirada",
  "4:3 con bandas",
  "¡Ya!",
  "Demasiado pronto",
  "Espera al verde",
];

const nombreModo = (id: string) => traducir(datosModo(id).nombre);
const fmt = (v: number, d = 0) => v.toLocaleString(localeFormato(), { maximumFractionDigits: d, minimumFractionDigits: d });

/** A number field that takes a comma or a point and restores its value on a non-number. */
function CampoNumero({ valor, decimales = 0, alPoner, prueba, ancho = "5.5rem" }: { valor: number; decimales?: number; alPoner: (texto: string) => void; prueba?: string; ancho?: string }) {
  const [texto, setTexto] = useState(fmt(valor, decimales));
  useEffect(() => setTexto(fmt(valor, decimales)), [valor, decimales]);
  return (
    <input
      className="aim-campo"
      style={{ width: ancho }}
      inputMode="decimal"
      data-campo={prueba}
      value={texto}
      onChange={(e) => setTexto(e.target.value)}
      onBlur={() => {
        alPoner(texto.replace(/\s/g, ""));
        setTexto(fmt(valor, decimales));
      }}
      onKeyDown={(e) => e.key === "Enter" && (e.target as HTMLInputElement).blur()}
    />
  );
}

function Fila({ titulo, children, nota }: { titulo: ReactNode; children: ReactNode; nota?: ReactNode }) {
  return (
    <div className="aim-fila">
      <span className="aim-fila-titulo">{titulo}</span>
      <div className="aim-fila-control">{children}</div>
      {nota && <p className="aim-nota">{nota}</p>}
    </div>
  );
}

interface Resultado {
  partida: Partida;
  aviso: string | null;
}

export function PestanaEntrenar({
  visible,
  sala3d = true,
  ajustes,
  cambiar,
  historia,
  setHistoria,
  hall,
  setHall,
  mirillaUso,
  sensPc,
  biblioteca,
  alEditarMirilla,
}: {
  visible: boolean;
  /** Whether the window composites the room on the GPU; without it nothing can be played. */
  sala3d?: boolean;
  ajustes: AjustesAim;
  cambiar: Cambiar;
  historia: Run[];
  setHistoria: (h: Run[]) => void;
  hall: HallAimvyr | null;
  setHall: (h: HallAimvyr) => void;
  mirillaUso: Mirilla | null;
  sensPc: SensPc[];
  biblioteca: Juego[];
  alEditarMirilla?: () => void;
}) {
  const lienzo = useRef<HTMLCanvasElement>(null);
  const capa = useRef<HTMLCanvasElement>(null);
  const motor = useRef<Entrenador | null>(null);
  const [sinWebgl, setSinWebgl] = useState(!sala3d);
  const [aviso, setAviso] = useState<Aviso | null>(null);
  const [resultado, setResultado] = useState<Resultado | null>(null);
  const [pendientes, setPendientes] = useState<IdModo[]>([]);
  const [ultimoModo, setUltimoModo] = useState<IdModo | null>(null);
  const [preguntaApodo, setPreguntaApodo] = useState(false);
  const [apodo, setApodo] = useState("");
  const [noEmpieza, setNoEmpieza] = useState(false);
  const [categoria, setCategoria] = useState<string | null>(null);
  const [verOcultas, setVerOcultas] = useState(false);
  const [dpiAbierto, setDpiAbierto] = useState(false);
  const [codigo, setCodigo] = useState("");
  const [errorCodigo, setErrorCodigo] = useState<string | null>(null);
  const activo = useRef(false);
  const config = useRef<Record<string, unknown>>({});
  const ticket = useRef<Promise<string | null> | null>(null);
  const historiaRef = useRef(historia);
  historiaRef.current = historia;
  const ajustesRef = useRef(ajustes);
  ajustesRef.current = ajustes;

  const mirilla: Mirilla = ajustes.mirillaImportada?.mirilla ?? mirillaUso ?? MIRILLA_POR_DEFECTO;

  // --- The engine ---------------------------------------------------------------------------

  const salir = () => {
    activo.current = false;
    setResultado(null);
    setPendientes([]);
    void invocar("ventana_pantalla_completa", { activa: false }).catch(() => {});
    if (ajustesRef.current.hud) void invocar("hud_probar", { hud: null }).catch(() => {});
  };

  const alTerminar = (p: Partida) => {
    const pidio = ticket.current;
    ticket.current = null;
    if (!p.partes.length) {
      salir();
      return;
    }
    setResultado({ partida: p, aviso: null });
    if (!seGuarda(p)) return;
    void (async () => {
      const t = pidio ? await pidio.catch(() => null) : null;
      if (pidio && !t)
        setResultado((r) => (r && r.partida === p ? { ...r, aviso: traducir("No se pudo pedir el ticket (¿sin conexión?): esta partida no irá al Hall of Fame.") } : r));
      const registro = { ...p, config: { ...config.current, hz: p.hz, fps: p.fps }, ...(t ? { ticket: t } : {}) };
      try {
        const h = await invocar("aimvyr_guardar", { resultado: registro });
        setHistoria(h.filter((x): x is Run => typeof x === "object" && x !== null) as Run[]);
      } catch (e) {
        setResultado((r) => (r && r.partida === p ? { ...r, aviso: textoDeError(e) } : r));
      }
    })();
  };
  const terminarRef = useRef(alTerminar);
  terminarRef.current = alTerminar;

  useEffect(() => {
    if (!lienzo.current) return;
    if (!sala3d) return;
    try {
      motor.current = new Entrenador(lienzo.current, {
        alCambio: (a) => setAviso(a),
        alTerminar: (p) => terminarRef.current(p),
      });
    } catch {
      setSinWebgl(true);
    }
    const redibujar = () => motor.current?.redibujar();
    window.addEventListener("resize", redibujar);
    return () => {
      window.removeEventListener("resize", redibujar);
      motor.current?.destruir();
      motor.current = null;
      if (activo.current) {
        void invocar("ventana_pantalla_completa", { activa: false }).catch(() => {});
        void invocar("hud_probar", { hud: null }).catch(() => {});
      }
    };
  }, []);

  const estado = aviso?.estado ?? "quieto";
  const jugando = estado === "jugando";
  const enCurso = estado !== "quieto";

  // The page's own frame rate to the HUD while a part is played with the HUD on.
  useEffect(() => {
    if (!jugando || !ajustes.hud) return;
    const t = setInterval(() => {
      const f = motor.current?.fpsAhora();
      if (f) void invocar("hud_fps_propios", { fps: f.fps, ms: f.ms }).catch(() => {});
    }, 500);
    return () => clearInterval(t);
  }, [jugando, ajustes.hud]);

  // The crosshair over the room, at real size.
  useEffect(() => {
    const c = capa.current;
    if (!c) return;
    const { lado, rgba } = pixelesMirilla(mirilla);
    c.width = lado;
    c.height = lado;
    const r = window.devicePixelRatio || 1;
    c.style.width = `${lado / r}px`;
    c.style.height = `${lado / r}px`;
    c.style.transform = `translate(calc(-50% + ${mirilla.dx / r}px), calc(-50% + ${mirilla.dy / r}px))`;
    c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(rgba), lado, lado), 0, 0);
  }, [mirilla, enCurso, resultado]);

  const empezarUno = async (modo: IdModo): Promise<boolean> => {
    const m = motor.current;
    if (!m) return false;
    const a = ajustesRef.current;
    const datos = ajustesMotor(a);
    const ok = await m.empezar(datos, modo);
    if (!ok) {
      setNoEmpieza(true);
      return false;
    }
    setNoEmpieza(false);
    setResultado(null);
    setUltimoModo(modo);
    config.current = {
      juego: a.juego,
      sens: a.sens,
      cm: Math.round(datos.cm * 1000) / 1000,
      dpi: a.dpi,
      vertical: a.vertical,
      fov: fov169(a),
      pantalla: a.pantalla,
      mirilla,
    };
    ticket.current =
      hall?.activo && modo !== "calentamiento"
        ? invocar("aimvyr_ticket", { modo, duracion: modo === "reaccion" ? null : modo === "orden" ? a.bolas : a.duracion }).catch(() => null)
        : null;
    if (!activo.current) {
      activo.current = true;
      void invocar("ventana_pantalla_completa", { activa: true }).catch(() => {});
      if (a.hud)
        void invocar("hud_estado")
          .then((e) => invocar("hud_probar", { hud: e.hud }))
          .catch(() => {});
    }
    return true;
  };

  const empezarModos = async () => {
    const a = ajustesRef.current;
    const modos = a.varios && a.cola.length ? a.cola : [a.modo];
    if (await empezarUno(modos[0])) setPendientes(modos.slice(1));
  };

  const empezar = () => {
    if (hall?.activo && !hall.elegido) {
      setApodo(hall.apodo);
      setPreguntaApodo(true);
      return;
    }
    void empezarModos();
  };

  const elegirApodo = async (texto: string) => {
    setPreguntaApodo(false);
    // The run starts in the click, while the page may still lock the pointer.
    const empezado = empezarModos();
    try {
      const puesto = await invocar("bench_apodo_cambiar", { apodo: texto.trim().slice(0, 20) });
      if (hall) setHall({ ...hall, apodo: puesto.apodo, elegido: true });
    } catch {
      if (hall) setHall({ ...hall, apodo: texto.trim(), elegido: true });
    }
    await empezado;
  };

  const siguiente = () => {
    const [m, ...resto] = pendientes;
    if (m) void empezarUno(m).then((ok) => ok && setPendientes(resto));
  };

  // R repeats or restarts; Escape closes a result.
  useEffect(() => {
    if (!visible) return;
    const tecla = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable)) return;
      if (e.key === "Escape" && resultado && !enCurso) {
        e.preventDefault();
        salir();
      } else if ((e.key === "r" || e.key === "R") && !e.ctrlKey && !e.altKey && !e.metaKey && ultimoModo) {
        if (enCurso) {
          motor.current?.descartar();
          void empezarUno(ultimoModo);
        } else if (resultado) void empezarUno(ultimoModo);
      }
    };
    window.addEventListener("keydown", tecla);
    return () => window.removeEventListener("keydown", tecla);
  });

  // --- Settings -------------------------------------------------------------------------------

  const g = juegoAim(ajustes.juego);
  const fov = fovEnUso(ajustes);
  const cm = cmPorVuelta(ajustes);
  const enBiblioteca = useMemo(() => new Set(biblioteca.map((j) => juegoDeBiblioteca(j)?.id).filter(Boolean)), [biblioteca]);
  const leidas = sensPc.filter((s) => enBiblioteca.has(s.juego) && juegoAim(s.juego));
  const visibles = leidas.filter((s) => verOcultas || !ajustes.ocultas.includes(s.juego));
  const ocultas = leidas.filter((s) => ajustes.ocultas.includes(s.juego)).length;

  const elegirModo = (id: IdModo) =>
    cambiar((a) => {
      if (!a.varios) return { ...a, modo: id };
      const cola = a.cola.includes(id) ? a.cola.filter((m) => m !== id) : [...a.cola, id];
      return { ...a, modo: id, cola };
    });

  const importar = async () => {
    setErrorCodigo(null);
    const t = codigo.trim();
    if (!t) return;
    const deJuego = leerCodigoDeJuego(t);
    if (deJuego) {
      cambiar((a) => ({ ...a, mirillaImportada: { mirilla: { ...deJuego.mirilla, dx: 0, dy: 0 }, juego: deJuego.juego } }));
      setCodigo("");
      return;
    }
    try {
      const m = await invocar("mirilla_importar", { codigo: t });
      cambiar((a) => ({ ...a, mirillaImportada: { mirilla: { ...m, dx: 0, dy: 0 }, juego: "Vornelle" } }));
      setCodigo("");
    } catch (e) {
      setErrorCodigo(textoDeError(e));
    }
  };
  const traerCs2 = async () => {
    setErrorCodigo(null);
    const v = await invocar("mirilla_de_cs2").catch(() => null);
    if (!v || !Object.keys(v).length) {
      setErrorCodigo(traducir("No hay ninguna mirilla de CS2 en este PC"));
      return;
    }
    cambiar((a) => ({ ...a, mirillaImportada: { mirilla: { ...mirillaDeCs2(v), dx: 0, dy: 0 }, juego: "CS2" } }));
  };

  const evo = useMemo(() => evolucion(historia, categoria, new Date()), [historia, categoria]);
  const cats = useMemo(() => categorias(historia), [historia]);

  const pantalla = enCurso || resultado !== null;
  return (
    <div className="aim-entrenar" hidden={!visible} data-pestana="entrenar">
      <div className={`aim-sala${pantalla ? " aim-sala-llena" : ""}${jugando ? " aim-sala-jugando" : ""}`} data-estado={estado}>
        <canvas ref={lienzo} className="aim-lienzo" data-prueba="sala" />
        {!sinWebgl && (jugando || estado === "cuenta") && <canvas ref={capa} className="aim-mirilla" />}
        {sinWebgl && <p className="aim-sin-webgl texto-aviso">{traducir("Tu gráfica o el sistema no dejan abrir la sala 3D (WebGL2).")}</p>}
        {aviso && enCurso && <Marcador aviso={aviso} />}
        {estado === "pausa" && (
          <div className="aim-panel-central" data-prueba="pausa">
            <h3>{traducir("En pausa")}</h3>
            <div className="aim-botones">
              <BotonNeon color={COLOR} data-accion="seguir" onClick={() => void motor.current?.seguir().then((ok) => setNoEmpieza(!ok))}>
                {traducir("Seguir")}
              </BotonNeon>
              <BotonFantasma data-accion="terminar" onClick={() => motor.current?.terminar(false)}>
                {traducir("Terminar")}
              </BotonFantasma>
            </div>
            {noEmpieza && <p className="texto-aviso">{traducir("Espera un segundo y vuelve a pulsar")}</p>}
          </div>
        )}
        {resultado && !enCurso && (
          <TarjetaResultado
            resultado={resultado}
            historia={historia}
            pendientes={pendientes}
            alSiguiente={siguiente}
            alRepetir={() => ultimoModo && void empezarUno(ultimoModo)}
            alSalir={salir}
          />
        )}
        {!pantalla && !sinWebgl && (
          <div className="aim-sala-empezar">
            <BotonNeon color={COLOR} data-accion="empezar" onClick={empezar}>
              {traducir("Empezar")}
            </BotonNeon>
            {noEmpieza && <p className="texto-aviso">{traducir("Espera un segundo y vuelve a pulsar")}</p>}
          </div>
        )}
      </div>

      <div className="aim-columnas">
        <section className="aim-bloque">
          <h3>{traducir("Modo")}</h3>
          <div className="aim-modos">
            {MODOS.map((m) => {
              const enCola = ajustes.cola.indexOf(m.id);
              const elegido = ajustes.varios ? enCola >= 0 : ajustes.modo === m.id;
              return (
                <button
                  key={m.id}
                  type="button"
                  data-modo={m.id}
                  aria-pressed={elegido}
                  className={`aim-modo${elegido ? " aim-modo-elegido" : ""}`}
                  style={{ ["--color-modo" as string]: m.color }}
                  onClick={() => elegirModo(m.id)}
                >
                  <strong>
                    {traducir(m.nombre)}
                    {ajustes.varios && enCola >= 0 && <span className="aim-modo-orden">{enCola + 1}</span>}
                  </strong>
                  <span>{traducir(m.linea)}</span>
                </button>
              );
            })}
          </div>
          <Fila titulo={traducir("Varios seguidos")}>
            <Interruptor activo={ajustes.varios} color={COLOR} alCambiar={(v) => cambiar((a) => ({ ...a, varios: v, cola: v ? (a.cola.length ? a.cola : [a.modo]) : a.cola }))} />
          </Fila>
          {ajustes.modo === "orden" ? (
            <Fila titulo={traducir("Bolas")}>
              {[9, 16, 25].map((n) => (
                <BotonFantasma key={n} aria-pressed={ajustes.bolas === n} className={ajustes.bolas === n ? "aim-elegido" : ""} onClick={() => cambiar((a) => ({ ...a, bolas: n }))}>
                  {n}
                </BotonFantasma>
              ))}
            </Fila>
          ) : (
            <Fila titulo={traducir("Duración")}>
              {[30, 60, 90].map((n) => (
                <BotonFantasma key={n} data-duracion={n} aria-pressed={ajustes.duracion === n} className={ajustes.duracion === n ? "aim-elegido" : ""} onClick={() => cambiar((a) => ({ ...a, duracion: n }))}>
                  {traducir("{n} s", { n })}
                </BotonFantasma>
              ))}
            </Fila>
          )}
        </section>

        <section className="aim-bloque" data-prueba="sensibilidad">
          <h3>{traducir("Sensibilidad")}</h3>
          <Fila titulo={traducir("Como en tu juego")}>
            <select className="aim-campo" data-campo="juego" value={ajustes.juego} onChange={(e) => cambiar((a) => cambiarJuego(a, e.target.value))}>
              <option value="">{traducir("Ninguno (en centímetros)")}</option>
              {JUEGOS.map((x) => (
                <option key={x.id} value={x.id}>
                  {x.nombre}
                </option>
              ))}
            </select>
          </Fila>
          {g ? (
            <Fila titulo={traducir("Sensibilidad en {juego}", { juego: g.nombre })}>
              <CampoNumero prueba="sens" valor={ajustes.sens} decimales={3} alPoner={(t) => cambiar((a) => ({ ...a, sens: leerNumero(t, a.sens, 0.001, 1000) }))} />
              {g.sufijo}
            </Fila>
          ) : (
            <Fila titulo={traducir("Centímetros por vuelta")}>
              <CampoNumero prueba="cm" valor={ajustes.cm} decimales={1} alPoner={(t) => cambiar((a) => ({ ...a, cm: leerNumero(t, a.cm, 2, 200) }))} />
            </Fila>
          )}
          <Fila titulo="DPI">
            <CampoNumero prueba="dpi" valor={ajustes.dpi} alPoner={(t) => cambiar((a) => ({ ...a, dpi: leerNumero(t, a.dpi, 100, 32000, true) }))} />
            <BotonFantasma data-accion="comprobar-dpi" onClick={() => setDpiAbierto(true)}>
              {traducir("Comprobar los DPI")}
            </BotonFantasma>
          </Fila>
          <p className="aim-vuelta" data-prueba="vuelta">
            {traducir("Una vuelta entera: {cm} cm", { cm: fmt(cm, 1) })}
          </p>
          <Fila titulo={traducir("Sensibilidad vertical")}>
            <CampoNumero prueba="vertical" valor={Math.round(ajustes.vertical * 100)} alPoner={(t) => cambiar((a) => ({ ...a, vertical: Math.round(leerNumero(t, a.vertical * 100, 10, 400) * 10) / 1000 }))} />
            %
          </Fila>
          <Fila titulo={traducir("Campo de visión")} nota={fov.fijo ? traducir("Este juego no deja cambiarlo.") : undefined}>
            <CampoNumero
              prueba="fov"
              valor={fov.valor}
              decimales={1}
              alPoner={(t) =>
                !fov.fijo &&
                cambiar((a) => {
                  const f = fovEnUso(a);
                  const [min, max] = limitesFov(f.tipo);
                  return { ...a, fovs: { ...a.fovs, [a.juego]: leerNumero(t, f.valor, min, max) } };
                })
              }
            />
            {g ? (
              <span className="texto-tenue">{traducir(({ h43: "Horizontal a 4:3", h169: "Horizontal a 16:9", v: "Vertical" } as const)[g.tipo])}</span>
            ) : (
              <select className="aim-campo" value={ajustes.fovTipoLibre} onChange={(e) => cambiar((a) => ({ ...a, fovTipoLibre: e.target.value as TipoFov }))}>
                <option value="h43">{traducir("Horizontal a 4:3")}</option>
                <option value="h169">{traducir("Horizontal a 16:9")}</option>
                <option value="v">{traducir("Vertical")}</option>
              </select>
            )}
            {!fov.fijo && (
              <BotonFantasma
                onClick={() =>
                  cambiar((a) => {
                    const fovs = { ...a.fovs };
                    delete fovs[a.juego];
                    return { ...a, fovs };
                  })
                }
              >
                {traducir("Poner el de fábrica")}
              </BotonFantasma>
            )}
          </Fila>
          <Fila titulo={traducir("Pantalla en el juego")}>
            {(
              [
                ["169", "La de tu pantalla"],
                ["43e", "4:3 estirada"],
                ["43b", "4:3 con bandas"],
              ] as const
            ).map(([v, n]) => (
              <BotonFantasma key={v} aria-pressed={ajustes.pantalla === v} className={ajustes.pantalla === v ? "aim-elegido" : ""} onClick={() => cambiar((a) => ({ ...a, pantalla: v }))}>
                {traducir(n)}
              </BotonFantasma>
            ))}
          </Fila>
          <p className="aim-nota" data-prueba="aceleracion">
            {traducir("Aquí el ratón llega con la aceleración del sistema: si la tienes puesta, quítala en los ajustes del ratón del escritorio para que la sensibilidad sea la de tus juegos.")}
          </p>
          {leidas.length > 0 && (
            <div className="aim-lista" data-prueba="leidas">
              <h4>{traducir("La que tienes en tus juegos")}</h4>
              {visibles.map((s) => {
                const jg = juegoAim(s.juego)!;
                const oculta = ajustes.ocultas.includes(s.juego);
                return (
                  <div key={s.juego} className="aim-lista-fila">
                    <button
                      type="button"
                      className="aim-enlace"
                      onClick={() =>
                        cambiar((a) => ({ ...a, juego: jg.id, sens: s.sens, vertical: s.sens_v !== undefined && s.sens ? Math.round((s.sens_v / s.sens) * 1000) / 1000 : 1 }))
                      }
                    >
                      {jg.nombre}: {fmt(s.sens, 3)}
                      {jg.sufijo}
                    </button>
                    <BotonFantasma onClick={() => cambiar((a) => ({ ...a, ocultas: oculta ? a.ocultas.filter((x) => x !== s.juego) : [...a.ocultas, s.juego] }))}>
                      {oculta ? traducir("Enseñar") : traducir("Ocultar")}
                    </BotonFantasma>
                  </div>
                );
              })}
              {ocultas > 0 && !verOcultas && (
                <button type="button" className="aim-enlace" onClick={() => setVerOcultas(true)}>
                  {traducir("Ver las ocultas ({n})", { n: ocultas })}
                </button>
              )}
            </div>
          )}
          <div className="aim-lista" data-prueba="guardadas">
            <h4>{traducir("Tus sensibilidades")}</h4>
            {ajustes.guardadas.map((s, i) => (
              <div key={i} className="aim-lista-fila">
                <button type="button" className="aim-enlace" onClick={() => cambiar((a) => usarSens(a, s))}>
                  {s.nombre}
                </button>
                <BotonFantasma aria-label={traducir("Borrar")} onClick={() => cambiar((a) => ({ ...a, guardadas: a.guardadas.filter((_, k) => k !== i) }))}>
                  ✕
                </BotonFantasma>
              </div>
            ))}
            {puedeGuardarSens(ajustes) && (
              <BotonFantasma data-accion="guardar-sens" onClick={() => cambiar((a) => ({ ...a, guardadas: [...a.guardadas, sensDeAjustes(a)] }))}>
                {traducir("Guardar la de ahora")}
              </BotonFantasma>
            )}
          </div>
        </section>

        <section className="aim-bloque">
          <h3>{traducir("Sala")}</h3>
          <Fila titulo={traducir("Volumen")}>
            <input type="range" min={0} max={100} step={5} value={ajustes.volumen} onChange={(e) => cambiar((a) => ({ ...a, volumen: Number(e.target.value) }), true)} />
            <span>{ajustes.volumen} %</span>
          </Fila>
          <Fila titulo={traducir("Límite de FPS")} nota={traducir("0 es sin límite.")}>
            <CampoNumero prueba="fps" valor={ajustes.fps} alPoner={(t) => cambiar((a) => ({ ...a, fps: leerNumero(t, a.fps, 0, 1000, true) > 0 ? leerNumero(t, a.fps, 10, 1000, true) : 0 }))} />
            <BotonFantasma onClick={() => cambiar((a) => ({ ...a, fps: 60 }))}>{traducir("Poner los míos")}</BotonFantasma>
          </Fila>
          <Fila titulo={traducir("Enseñar el HUD al entrenar")}>
            <Interruptor activo={ajustes.hud} color={COLOR} alCambiar={(v) => cambiar((a) => ({ ...a, hud: v }))} />
          </Fila>
          <h4>{traducir("Mirilla")}</h4>
          <p className="texto-tenue">
            {ajustes.mirillaImportada ? traducir("Usas una mirilla de {juego} solo para entrenar.", { juego: ajustes.mirillaImportada.juego }) : traducir("Usas tu mirilla de siempre.")}
          </p>
          <div className="aim-fila-control">
            <input className="aim-campo" style={{ width: "14rem" }} placeholder={traducir("Código de CS2, VALORANT o Vornelle")} value={codigo} onChange={(e) => setCodigo(e.target.value)} data-campo="codigo" />
            <BotonFantasma onClick={() => void importar()}>{traducir("Importar")}</BotonFantasma>
            <BotonFantasma onClick={() => void traerCs2()}>{traducir("Traer la de CS2 de este PC")}</BotonFantasma>
          </div>
          {errorCodigo && <p className="texto-aviso">{errorCodigo}</p>}
          {ajustes.mirillaImportada && (
            <div className="aim-fila-control">
              <BotonFantasma onClick={() => cambiar((a) => ({ ...a, mirillaImportada: undefined }))}>{traducir("Volver a la mía")}</BotonFantasma>
              {alEditarMirilla && (
                <BotonFantasma
                  onClick={() => {
                    entregarMirilla("hud", ajustes.mirillaImportada!.mirilla);
                    alEditarMirilla();
                  }}
                >
                  {traducir("Llevarla al editor")}
                </BotonFantasma>
              )}
            </div>
          )}
        </section>
      </div>

      <section className="aim-bloque" data-prueba="evolucion">
        <h3>{traducir("Tu evolución")}</h3>
        {!evo ? (
          <p className="texto-tenue">{traducir("Juega una partida entera para empezar a ver tu evolución.")}</p>
        ) : (
          <Evolucion evo={evo} cats={cats} alCategoria={setCategoria} alBorrar={(fecha) => void invocar("aimvyr_borrar", { fecha }).then((h) => setHistoria(h as Run[]), () => {})} />
        )}
      </section>

      {preguntaApodo && (
        <Dialogo ancho="estrecho" color={COLOR} titulo={traducir("¿Con qué apodo sales en el Hall of Fame?")} alCerrar={() => setPreguntaApodo(false)}>
          <input className="aim-campo" style={{ width: "100%" }} maxLength={20} value={apodo} onChange={(e) => setApodo(e.target.value)} data-campo="apodo" autoFocus />
          <div className="aim-botones">
            <BotonNeon color={COLOR} data-accion="apodo-si" onClick={() => void elegirApodo(apodo)}>
              {traducir("Empezar")}
            </BotonNeon>
            <BotonFantasma data-accion="apodo-anonimo" onClick={() => void elegirApodo("")}>
              {traducir("Anónimo")}
            </BotonFantasma>
          </div>
        </Dialogo>
      )}
      {dpiAbierto && <ComprobarDpi dpi={ajustes.dpi} alUsar={(n) => cambiar((a) => ({ ...a, dpi: n }))} alCerrar={() => setDpiAbierto(false)} />}
    </div>
  );
}

function Marcador({ aviso }: { aviso: Aviso }) {
  const d = (aviso.datos ?? {}) as Record<string, number | string | null>;
  const modo = aviso.modo ?? "";
  const segundos = aviso.restante !== null ? Math.ceil(aviso.restante / 1000) : null;
  const cifras: [string, ReactNode, boolean?][] =
    modo === "reaccion"
      ? [
          [traducir("Ronda"), `${d.ronda ?? 1}/${d.rondas ?? 5}`],
          [traducir("Último"), d.ultimo != null ? `${d.ultimo} ms` : "—"],
        ]
      : modo === "seguimiento"
        ? [
            [traducir("Puntos"), fmt(Number(d.puntos ?? 0))],
            [traducir("Tiempo"), `${segundos ?? 0} s`],
            [traducir("En la diana"), `${fmt(Number(d.en_diana ?? 0))} %`, aviso.estado === "jugando"],
          ]
        : modo === "orden"
          ? [
              [traducir("Tiempo"), `${fmt(aviso.jugado / 1000 + Number(d.fallos ?? 0), 1)} s`],
              [traducir("Siguiente"), `${d.siguiente ?? 1}/${d.bolas ?? 16}`],
              [traducir("Fallos"), String(d.fallos ?? 0)],
            ]
          : [
              [traducir("Puntos"), fmt(Number(d.puntos ?? 0))],
              [traducir("Tiempo"), `${segundos ?? 0} s`],
              [traducir("Precisión"), `${fmt(Number(d.precision ?? 100))} %`],
            ];
  const m = datosModo(modo);
  return (
    <>
      <div className="aim-marcador" data-prueba="marcador">
        {cifras.map(([t, v, luz]) => (
          <div key={t} className={luz ? "aim-luz" : ""}>
            <span>{t}</span>
            <strong>{v}</strong>
          </div>
        ))}
      </div>
      {aviso.estado === "cuenta" && (
        <div className="aim-cuenta" data-prueba="cuenta">
          <strong>{Math.ceil(aviso.cuenta / 1000)}</strong>
          <h3 style={{ color: m.color }}>{traducir(m.nombre)}</h3>
          <p>{traducir(m.linea)}</p>
          {aviso.partes > 1 && <p>{traducir("Parte {n} de {m}", { n: aviso.parte + 1, m: aviso.partes })}</p>}
        </div>
      )}
      {modo === "reaccion" && aviso.estado === "jugando" && (
        <p className="aim-aviso-reaccion">{traducir(d.fase === "ya" ? "¡Ya!" : d.fase === "pronto" ? "Demasiado pronto" : "Espera al verde")}</p>
      )}
    </>
  );
}

/** The figures of a part as the result card shows them. */
function cifrasParte(p: Parte): [string, string][] {
  const n = (k: string) => (typeof p[k] === "number" ? (p[k] as number) : null);
  const ms = (v: number | null) => (v === null ? "—" : `${fmt(v)} ms`);
  if (p.modo === "seguimiento")
    return [
      [traducir("Puntos"), fmt(n("puntos") ?? 0)],
      [traducir("En la diana"), `${fmt(n("en_diana") ?? 0, 1)} %`],
      [traducir("Tiempo en la diana"), `${fmt(n("segundos_en") ?? 0, 1)} s`],
    ];
  if (p.modo === "reaccion")
    return [
      [traducir("Promedio"), ms(n("media_ms"))],
      [traducir("Mejor"), ms(n("mejor_ms"))],
      [traducir("Antes de tiempo"), String(n("pronto") ?? 0)],
    ];
  if (p.modo === "orden")
    return [
      [traducir("Tiempo"), `${fmt(n("tiempo") ?? 0, 2)} s`],
      [traducir("Fallos"), String(n("fallos") ?? 0)],
      [traducir("Precisión"), `${fmt(n("precision") ?? 0, 1)} %`],
      [traducir("Por diana"), ms(n("ms_diana"))],
    ];
  return [
    [traducir("Puntos"), fmt(n("puntos") ?? 0)],
    [traducir("Aciertos"), `${n("aciertos") ?? 0}/${n("disparos") ?? 0}`],
    [traducir("Precisión"), `${fmt(n("precision") ?? 0, 1)} %`],
    [traducir("Por diana"), ms(n("ms_diana"))],
  ];
}

function TarjetaResultado({
  resultado,
  historia,
  pendientes,
  alSiguiente,
  alRepetir,
  alSalir,
}: {
  resultado: Resultado;
  historia: Run[];
  pendientes: IdModo[];
  alSiguiente: () => void;
  alRepetir: () => void;
  alSalir: () => void;
}) {
  const p = resultado.partida;
  const run = p as unknown as Run;
  return (
    <div className="aim-panel-central aim-resultado" data-prueba="resultado" data-completa={p.completa ? "si" : "no"}>
      <h3>
        {nombreModo(p.modo)}
        {!p.completa && <span className="aim-sin-terminar">{traducir("Sin terminar")}</span>}
      </h3>
      {p.partes.map((parte, i) => {
        const r = respectoMedia(run, parte as Parte, historia);
        return (
          <div key={i} className="aim-resultado-parte">
            {p.partes.length > 1 && <h4>{nombreModo(String(parte.modo))}</h4>}
            <dl>
              {cifrasParte(parte as Parte).map(([t, v]) => (
                <div key={t}>
                  <dt>{t}</dt>
                  <dd>{v}</dd>
                </div>
              ))}
            </dl>
            {r !== null && (
              <p style={{ color: r >= 0 ? VERDE : ROJO }}>
                {r >= 0 ? "+" : "−"}
                {fmt(Math.abs(r), 1)} % {p.partes.length === 1 ? traducir("Respecto a tu media en este modo") : ""}
              </p>
            )}
          </div>
        );
      })}
      {!p.crudo && <p className="aim-nota">{traducir("El ratón llegó con la aceleración del sistema: si la tienes puesta, la sensibilidad puede no ser la de tus juegos.")}</p>}
      {resultado.aviso && (
        <p className="texto-aviso" data-prueba="aviso-ticket" style={{ color: AMARILLO }}>
          {resultado.aviso}
        </p>
      )}
      <div className="aim-botones">
        {pendientes.length > 0 && (
          <BotonNeon color={COLOR} data-accion="siguiente" onClick={alSiguiente}>
            {traducir("Siguiente: {modo}", { modo: nombreModo(pendientes[0]) })}
          </BotonNeon>
        )}
        <BotonFantasma data-accion="repetir" onClick={alRepetir}>
          {traducir("Repetir (R)")}
        </BotonFantasma>
        <BotonFantasma data-accion="salir" onClick={alSalir}>
          {traducir("Salir")}
        </BotonFantasma>
      </div>
      {pendientes.length > 1 && <p className="texto-tenue">{traducir("Quedan: {modos}", { modos: pendientes.map(nombreModo).join(", ") })}</p>}
    </div>
  );
}

function nombreCategoria(c: string) {
  const [modo, d] = c.split(":");
  if (modo === "reaccion") return nombreModo(modo);
  return modo === "orden" ? `${nombreModo(modo)} · ${traducir("Bolas")}: ${d}` : `${nombreModo(modo)} · ${traducir("{n} s", { n: d })}`;
}

function Evolucion({
  evo,
  cats,
  alCategoria,
  alBorrar,
}: {
  evo: NonNullable<ReturnType<typeof evolucion>>;
  cats: string[];
  alCategoria: (c: string) => void;
  alBorrar: (fecha: number) => void;
}) {
  const modo = evo.categoria.split(":")[0];
  const unidad = modo === "reaccion" ? " ms" : modo === "orden" ? " s" : "";
  const v = (x: number) => `${fmt(x, modo === "orden" ? 2 : 0)}${unidad}`;
  return (
    <>
      <select className="aim-campo" value={evo.categoria} onChange={(e) => alCategoria(e.target.value)} data-campo="categoria">
        {cats.map((c) => (
          <option key={c} value={c}>
            {nombreCategoria(c)}
          </option>
        ))}
      </select>
      <dl className="aim-cifras">
        <div>
          <dt>{traducir("Partidas")}</dt>
          <dd>{evo.partidas}</dd>
        </div>
        <div>
          <dt>{traducir("Mejor")}</dt>
          <dd>{v(evo.mejor)}</dd>
        </div>
        <div>
          <dt>{traducir("Media")}</dt>
          <dd>{v(evo.media)}</dd>
        </div>
        <div>
          <dt>{traducir("Última")}</dt>
          <dd>{v(evo.ultimo)}</dd>
        </div>
      </dl>
      <div className="aim-grafica" aria-label={menosEsMejor(modo) ? traducir("Menos es mejor") : traducir("Más es mejor")}>
        {evo.dias.map((d) => (
          <div key={d.dia} className="aim-barra" title={d.valor !== null ? `${new Date(d.dia).toLocaleDateString(localeFormato())}: ${v(d.valor)}` : undefined}>
            {d.valor !== null && <span style={{ height: `${d.alto * 100}%` }} />}
          </div>
        ))}
      </div>
      <ul className="aim-ultimas">
        {evo.ultimas.map((e) => (
          <li key={e.fecha}>
            <span>{new Date(e.fecha).toLocaleString(localeFormato(), { dateStyle: "short", timeStyle: "short" })}</span>
            <strong>{v(e.valor)}</strong>
            <BotonFantasma aria-label={traducir("Borrar")} data-accion="borrar-partida" onClick={() => alBorrar(e.fecha)}>
              ✕
            </BotonFantasma>
          </li>
        ))}
      </ul>
    </>
  );
}

function ComprobarDpi({ dpi, alUsar, alCerrar }: { dpi: number; alUsar: (n: number) => void; alCerrar: () => void }) {
  const [cm, setCm] = useState(10);
  const [midiendo, setMidiendo] = useState(false);
  const [res, setRes] = useState<ReturnType<typeof comprobarDpi> | null>(null);
  const zona = useRef<HTMLDivElement>(null);
  const medir = async () => {
    const el = zona.current;
    if (!el) return;
    const crudo = await bloquearRaton(el);
    if (crudo === null) return;
    setMidiendo(true);
    setRes(null);
    let dx = 0;
    let dy = 0;
    const mover = (e: MouseEvent) => {
      dx += e.movementX;
      dy += e.movementY;
    };
    const fin = () => {
      document.removeEventListener("mousemove", mover);
      document.removeEventListener("mousedown", fin);
      document.removeEventListener("pointerlockchange", perdido);
      if (document.pointerLockElement === el) document.exitPointerLock();
      setMidiendo(false);
      setRes(comprobarDpi(dx, dy, cm, dpi, crudo, window.devicePixelRatio || 1));
    };
    const perdido = () => document.pointerLockElement !== el && (document.removeEventListener("mousemove", mover), document.removeEventListener("mousedown", fin), setMidiendo(false));
    document.addEventListener("mousemove", mover);
    document.addEventListener("mousedown", fin);
    document.addEventListener("pointerlockchange", perdido);
  };
  return (
    <Dialogo ancho="normal" color={COLOR} titulo={traducir("Comprobar los DPI")} alCerrar={alCerrar}>
      <p>{traducir("Pulsa Medir, mueve el ratón en línea recta la distancia que elijas (con una regla) y haz clic.")}</p>
      <Fila titulo={traducir("Distancia")}>
        <CampoNumero valor={cm} alPoner={(t) => setCm(leerNumero(t, cm, 2, 100))} /> cm
      </Fila>
      <div ref={zona} className="aim-zona-dpi">
        {midiendo ? traducir("Mueve el ratón {n} cm y haz clic", { n: fmt(cm, 1) }) : <BotonNeon color={COLOR} onClick={() => void medir()}>{traducir("Medir")}</BotonNeon>}
      </div>
      {res &&
        (res.cuadra ? (
          <p style={{ color: VERDE }}>{traducir("Cuadra: tus DPI son los que pones.")}</p>
        ) : (
          <>
            <p>{traducir("Salen {n} DPI: {d} % de diferencia con los que pones.", { n: res.reales, d: fmt(res.diferencia, 1) })}</p>
            <BotonNeon color={COLOR} onClick={() => (alUsar(res.reales), alCerrar())}>
              {traducir("Usar {n} DPI", { n: res.reales })}
            </BotonNeon>
            {!res.crudo && <p className="aim-nota">{traducir("El ratón llegó con la aceleración del sistema: la medida puede no ser exacta.")}</p>}
            {res.escalaSospechosa && <p className="aim-nota">{traducir("La escala de la pantalla puede ser la que cambia la cuenta.")}</p>}
          </>
        ))}
    </Dialogo>
  );
}
