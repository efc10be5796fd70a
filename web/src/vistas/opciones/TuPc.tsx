// Options → "Tu PC": the machine's components, frame-rate measuring and its permission, the sensor
// service, the GPU connector watch, what is shared, and the internet speed test.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { AMARILLO, AZUL, ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Encabezado, FilaOpcion, Interruptor } from "../../componentes/Controles";
import type { AjustesConector, EstadoFps, Hw, Metricas } from "../../formas.gen";
import { localeFormato, traducir } from "../../idioma";
import { esLinux } from "../../plataforma";
import { escuchar, invocar, textoDeError } from "../../puente";
import { TarjetaSensores } from "../sensores/TarjetaSensores";
import {
  CLAVES_METRICAS,
  NOMBRES_METRICAS,
  esAjustesConector,
  esEstadoFps,
  metricasDe,
  nombreComponente,
  pasoFps,
  resultadoRed,
  sinLecturasConector,
  textoConector,
  textoGrafica,
  textoProgresoRed,
  todasMetricas,
  type ProgresoRed,
} from "./tuPc";
import "./TuPc.css";

const nada = () => {};
/** The panel types a monitor can be given; the system reports none of them. */
const PANELES = ["OLED", "QD-OLED", "IPS", "VA", "TN", "Mini-LED"];
const fecha = (segundos: number) => new Date(segundos * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" });

function Bloque({ titulo, children }: { titulo: ReactNode; children: ReactNode }) {
  return (
    <section className="opciones-bloque">
      <Encabezado titulo={titulo} color={AZUL} />
      {children}
    </section>
  );
}

export function TuPc({ contribuir }: { contribuir: boolean }) {
  return (
    <div className="tu-pc" data-seccion-pc>
      <Componentes />
      <MedirFps />
      <TarjetaSensores />
      <Conector />
      <Velocidad />
      <Compartido contribuir={contribuir} />
    </div>
  );
}

function Componentes() {
  const [hw, setHw] = useState<Hw | null>(null);
  const [leido, setLeido] = useState(false);
  const [buscando, setBuscando] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let vivo = true;
    // A scan answers through events: the profile it made (or the one kept), and before it, when it
    // could not read the machine, why.
    const quitarHw = escuchar("hw", (h) => {
      if (!vivo) return;
      setHw(h ?? null);
      setBuscando(false);
    });
    const quitarFallo = escuchar("hw_sin_leer", (texto) => vivo && setError(texto));
    invocar("hw_estado")
      .then((h) => {
        if (!vivo) return;
        setHw(h ?? null);
        setLeido(true);
        // Never read on this PC yet: read it now rather than show an empty list.
        if (!h) void volver();
      })
      .catch(() => vivo && setLeido(true));
    return () => {
      vivo = false;
      void quitarHw.then((q) => q());
      void quitarFallo.then((q) => q());
    };
  }, []);
  const volver = async () => {
    setBuscando(true);
    setError(null);
    try {
      await invocar("hw_refrescar");
    } catch (e) {
      setError(textoDeError(e));
      setBuscando(false);
    }
  };
  // The answer is the profile with the choice applied; a refused call leaves the list as it was.
  const cambiarPanel = (codigo: string, panel: string) =>
    invocar("hw_panel", { codigo, panel })
      .then((h) => h && setHw(h))
      .catch(nada);
  return (
    <Bloque titulo={traducir("Tus componentes")}>
      {hw ? (
        <dl className="tu-pc-componentes">
          <dt>{traducir("Procesador")}</dt>
          <dd>{nombreComponente(hw.cpu_marca, hw.cpu_modelo) || "—"}</dd>
          <dt>{traducir("Gráfica")}</dt>
          <dd>{textoGrafica(hw.gpu_marca, hw.gpu_modelo, hw.gpu_sin_controlador)}</dd>
          {hw.monitores.length > 0 && (
            <>
              <dt>{traducir("Pantallas")}</dt>
              <dd>
                <ul className="tu-pc-pantallas">
                  {hw.monitores.map((m, i) => (
                    <li key={m.codigo || i} data-pantalla={m.codigo}>
                      <span>{m.modelo || m.codigo || traducir("Pantalla {n}", { n: i + 1 })}</span>
                      <select
                        className="campo-texto"
                        aria-label={traducir("Tipo de panel de {pantalla}", { pantalla: m.modelo || m.codigo || traducir("Pantalla {n}", { n: i + 1 }) })}
                        title={traducir("El sistema no dice de qué tipo es el panel: elígelo tú.")}
                        value={m.panel}
                        onChange={(e) => void cambiarPanel(m.codigo, e.target.value)}
                      >
                        <option value="">{traducir("Tipo de panel sin indicar")}</option>
                        {[...new Set([...PANELES, ...(m.panel ? [m.panel] : [])])].map((p) => (
                          <option key={p} value={p}>
                            {p}
                          </option>
                        ))}
                      </select>
                    </li>
                  ))}
                </ul>
              </dd>
            </>
          )}
        </dl>
      ) : (
        <p className="texto-tenue" data-componentes={buscando || !leido ? "leyendo" : "sin-leer"}>
          {buscando || !leido ? traducir("Leyendo tus componentes…") : traducir("Todavía no se han leído tus componentes.")}
        </p>
      )}
      {error && (
        <p className="tu-pc-error" style={{ color: AMARILLO }} data-error="componentes">
          {error}
        </p>
      )}
      <BotonFantasma disabled={buscando} data-accion="leer-componentes" onClick={() => void volver()}>
        {buscando ? traducir("Buscando…") : traducir("Volver a leerlos")}
      </BotonFantasma>
    </Bloque>
  );
}

function MedirFps() {
  const [estado, setEstado] = useState<EstadoFps | null>(null);
  const [whea, setWhea] = useState(false);
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [recienDado, setRecienDado] = useState(false);

  useEffect(() => {
    let vivo = true;
    const leer = () =>
      invocar("fps_estado")
        .then((e) => vivo && esEstadoFps(e) && setEstado(e))
        .catch(nada);
    void leer();
    invocar("fps_whea")
      .then((w) => vivo && setWhea(w === true))
      .catch(nada);
    const quitar = escuchar("fps", () => void leer());
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, []);

  if (!estado) return null;

  const correr = async (llamada: () => Promise<EstadoFps>, dado = false) => {
    setOcupado(true);
    setError(null);
    try {
      const e = await llamada();
      if (esEstadoFps(e)) setEstado(e);
      if (dado) setRecienDado(true);
    } catch (e) {
      setError(textoDeError(e));
    } finally {
      setOcupado(false);
    }
  };
  const activar = (activado: boolean) =>
    correr(async () => {
      const e = await invocar("fps_activar", { activado });
      // On Linux the permission asks for nothing, so switching on gives it at once.
      if (activado && esLinux && !e.permiso) return invocar("fps_permiso");
      return e;
    }, activado && esLinux);
  const permiso = () => correr(() => invocar("fps_permiso"), true);
  const paso = pasoFps(estado, esLinux);

  return (
    <Bloque titulo={traducir("Medir los FPS")}>
      <FilaOpcion
        titulo={traducir("Medir los FPS mientras juegas")}
        descripcion={
          esLinux
            ? traducir(
                "Desde fuera del juego, sin tocar sus archivos: una capa de Vulkan (también para los juegos de Proton) y una biblioteca de precarga para los de OpenGL que abres desde Kestrun cuentan los fotogramas. Salen en la ficha de cada juego y en Mis estadísticas.",
              )
            : traducir("Con PresentMon de Intel (gratis, 1 MB), desde fuera del juego: no molesta a los anti-trampas. Salen en la ficha de cada juego.")
        }
      >
        <Interruptor activo={estado.activado} color={AZUL} deshabilitado={ocupado} alCambiar={(si) => void activar(si)} />
      </FilaOpcion>
      {estado.midiendo && (
        <p className="tu-pc-estado" style={{ color: VERDE }} data-fps-paso="midiendo">
          {traducir("Midiendo ahora.")}
        </p>
      )}
      {paso === "listo" && !estado.midiendo && (
        <p className="tu-pc-estado" style={{ color: VERDE }} data-fps-paso="listo">
          {recienDado && esLinux
            ? traducir("Listo: se medirán los juegos que abras a partir de ahora. Si alguno ya estaba abierto, ciérralo y vuelve a abrirlo.")
            : traducir("Listo: se miden los juegos que abres.")}
        </p>
      )}
      {paso === "reiniciar" && (
        <p className="tu-pc-estado" style={{ color: AMARILLO }} data-fps-paso="reiniciar">
          {traducir("Listo: los FPS se medirán cuando cierres sesión en Windows (o reinicies).")}
        </p>
      )}
      {(paso === "permiso" || paso === "otra_vez") && (
        <FilaOpcion
          titulo={traducir("Falta un permiso")}
          descripcion={
            esLinux
              ? paso === "otra_vez"
                ? traducir(
                    "La capa de Kestrun ya no está en tu carpeta de Vulkan o es de otra versión. Dale el permiso otra vez: no pide contraseña.",
                  )
                : traducir("Kestrun apunta su capa en tu carpeta de Vulkan (~/.local/share/vulkan), solo para tu usuario. No pide contraseña.")
              : traducir("Windows te pedirá un permiso (solo esta vez); empezará a medir cuando cierres sesión o reinicies.")
          }
        >
          <BotonNeon color={AZUL} disabled={ocupado} data-fps-permiso onClick={() => void permiso()}>
            {traducir("Dar permiso")}
          </BotonNeon>
        </FilaOpcion>
      )}
      {whea && (
        <p className="tu-pc-estado" style={{ color: AMARILLO }} data-fps-whea>
          {traducir(
            "En tus partidas medidas de los últimos 30 días hubo errores de hardware: puede ser un overclock inestable, poca tensión o una pieza que empieza a fallar.",
          )}
        </p>
      )}
      {error && (
        <p className="tu-pc-error" style={{ color: ROJO }}>
          {error}
        </p>
      )}
    </Bloque>
  );
}

export function Conector() {
  const [estado, setEstado] = useState<string | null>(null);
  const [ajustes, setAjustes] = useState<AjustesConector | null>(null);
  useEffect(() => {
    invocar("conector_estado")
      .then((e) => setEstado(typeof e === "string" ? e : null))
      .catch(nada);
    invocar("conector_ajustes")
      .then((a) => esAjustesConector(a) && setAjustes(a))
      .catch(nada);
    const quitar = escuchar("conector_ajustes", (a) => esAjustesConector(a) && setAjustes(a));
    return () => void quitar.then((q) => q());
  }, []);
  const texto = estado ? textoConector(estado) : null;
  if (!texto || !ajustes) return null;
  const cambiar = (cambio: Partial<Pick<AjustesConector, "activo" | "cargada" | "sonido">>) => {
    const nuevo = { activo: ajustes.activo, cargada: ajustes.cargada, sonido: ajustes.sonido, ...cambio };
    setAjustes({ ...ajustes, ...nuevo });
    invocar("conector_cambiar", nuevo)
      .then((a) => esAjustesConector(a) && setAjustes(a))
      .catch(() => invocar("conector_ajustes").then((a) => esAjustesConector(a) && setAjustes(a), nada));
  };
  const ultimo = ajustes.ultimo;
  // A watch without the connector's readings cannot act: its switch shows off and cannot be moved,
  // whatever is stored, and the line above says why.
  const puede = !sinLecturasConector(estado);
  return (
    <Bloque titulo={traducir("Conector de la gráfica")}>
      <p className="tu-pc-estado" data-conector={estado ?? undefined}>
        {texto}
      </p>
      <FilaOpcion
        titulo={traducir("Vigilar el conector de 16 pines")}
        descripcion={traducir("Avisa si el conector de corriente de la gráfica se calienta o le llega mal la tensión, antes de que se dañe.")}
      >
        <Interruptor
          activo={puede && ajustes.activo}
          deshabilitado={!puede}
          titulo={puede ? undefined : texto}
          color={AZUL}
          alCambiar={(activo) => cambiar({ activo })}
        />
      </FilaOpcion>
      {puede && ajustes.activo && (
        <>
          <FilaOpcion
            titulo={traducir("También con la gráfica cargada fuera de los juegos")}
            descripcion={traducir("Por ejemplo, al renderizar o con la IA.")}
          >
            <Interruptor activo={ajustes.cargada} color={AZUL} alCambiar={(cargada) => cambiar({ cargada })} />
          </FilaOpcion>
          <FilaOpcion titulo={traducir("Pitido si hay peligro")}>
            <Interruptor activo={ajustes.sonido} color={AZUL} alCambiar={(sonido) => cambiar({ sonido })} />
          </FilaOpcion>
        </>
      )}
      {ultimo && (
        <p className="texto-tenue">
          {traducir("Último aviso: {aviso} ({fecha})", {
            aviso: typeof ultimo.corto === "string" ? ultimo.corto : "",
            fecha: fecha(ultimo.fecha),
          })}
        </p>
      )}
    </Bloque>
  );
}

function Velocidad() {
  const [progreso, setProgreso] = useState<ProgresoRed | null>(null);
  const [resultado, setResultado] = useState<ReturnType<typeof resultadoRed>>(null);
  const [midiendo, setMidiendo] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const parado = useRef(false);
  const enCurso = useRef(false);

  useEffect(() => {
    invocar("hw_estado")
      .then((h) => setResultado(resultadoRed(h)))
      .catch(nada);
    const quitar = escuchar("red_progreso", (p) => setProgreso(p as ProgresoRed));
    return () => {
      void quitar.then((q) => q());
      // Closing the dialog stops a test that is running.
      if (enCurso.current) void invocar("red_parar").catch(nada);
    };
  }, []);

  const medir = async () => {
    setMidiendo(true);
    enCurso.current = true;
    parado.current = false;
    setError(null);
    setProgreso(null);
    try {
      const hw = await invocar("red_medir");
      setResultado(resultadoRed(hw));
    } catch (e) {
      // A stop by the user is no error.
      if (!parado.current) setError(textoDeError(e));
    } finally {
      enCurso.current = false;
      setMidiendo(false);
      setProgreso(null);
    }
  };
  const parar = () => {
    parado.current = true;
    void invocar("red_parar").catch(nada);
  };

  return (
    <Bloque titulo={traducir("Velocidad de internet")}>
      <p className="texto-tenue">
        {traducir("Mide el ping, la bajada y la subida de tu conexión. No se puede medir con un juego abierto.")}
      </p>
      {resultado && !midiendo && (
        <div className="tu-pc-red" data-red-resultado>
          <span>
            <strong>{Math.round(resultado.ping)}</strong> ms <em>{traducir("ping")}</em>
          </span>
          <span>
            <strong>{resultado.bajada.toFixed(1)}</strong> Mb/s <em>{traducir("bajada")}</em>
          </span>
          <span>
            <strong>{resultado.subida.toFixed(1)}</strong> Mb/s <em>{traducir("subida")}</em>
          </span>
          {resultado.fecha !== null && resultado.fecha > 0 && (
            <span className="texto-tenue">{fecha(resultado.fecha)}</span>
          )}
        </div>
      )}
      {midiendo && (
        <div className="tu-pc-red-progreso">
          <progress max={1} value={progreso ? Math.min(1, Math.max(0, progreso.avance)) : undefined} />
          <span>{progreso ? textoProgresoRed(progreso) : traducir("Midiendo el ping…")}</span>
        </div>
      )}
      <div className="fila-botones">
        {midiendo ? (
          <BotonFantasma onClick={parar}>{traducir("Parar")}</BotonFantasma>
        ) : (
          <BotonNeon color={AZUL} data-red-medir onClick={() => void medir()}>
            {resultado ? traducir("Medir otra vez") : traducir("Medir mi conexión")}
          </BotonNeon>
        )}
      </div>
      {error && <p style={{ color: ROJO }}>{error}</p>}
    </Bloque>
  );
}

function Compartido({ contribuir }: { contribuir: boolean }) {
  const [metricas, setMetricas] = useState<Metricas | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Only a refusal of the latest change puts the switches back.
  const ultimoCambio = useRef(0);
  useEffect(() => {
    invocar("metricas_estado")
      .then((m) => setMetricas(metricasDe(m)))
      .catch(nada);
  }, []);
  if (!metricas) return null;
  const guardar = (m: Metricas) => {
    const antes = metricas;
    setMetricas(m);
    setError(null);
    const n = ++ultimoCambio.current;
    // A choice the disk did not take would still be shared: the switches go back to what is stored.
    invocar("metricas_cambiar", { metricas: m }).catch((e) => {
      if (n !== ultimoCambio.current) return;
      setMetricas(antes);
      setError(textoDeError(e));
    });
  };
  const todas = CLAVES_METRICAS.every((k) => metricas[k]);
  return (
    <Bloque titulo={traducir("Qué se comparte")}>
      <p className="texto-tenue">
        {contribuir
          ? traducir("Lo que se envía, anónimo, con «Ayuda a mejorar Vornelle». Apaga lo que no quieras compartir.")
          : traducir("No se envía nada: «Ayuda a mejorar Vornelle» está apagado (Privacidad y datos). Esto elige qué se enviaría si lo enciendes.")}
      </p>
      <div className="fila-botones">
        <BotonFantasma onClick={() => guardar(todasMetricas(!todas))}>
          {todas ? traducir("Apagar todo") : traducir("Encender todo")}
        </BotonFantasma>
      </div>
      {CLAVES_METRICAS.map((k) => (
        <FilaOpcion key={k} titulo={traducir(NOMBRES_METRICAS[k])}>
          <Interruptor activo={metricas[k]} color={AZUL} alCambiar={(si) => guardar({ ...metricas, [k]: si })} />
        </FilaOpcion>
      ))}
      {error && (
        <p style={{ color: ROJO }} data-error="metricas">
          {error}
        </p>
      )}
    </Bloque>
  );
}
