// The first-start welcome: language, a cloud to recover from, the games found, save copies,
// start options and consent, then what the user chose gets installed.
import { useEffect, useRef, useState } from "react";
import { AMARILLO, NARANJA, ROJO } from "../avisos";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Chip } from "../componentes/Chip";
import { Casilla, FilaOpcion, Interruptor } from "../componentes/Controles";
import { Girador } from "../componentes/Girador";
import { Marca } from "../componentes/Marca";
import { registrarCapa } from "../dialogos";
import { POLITICA_PRIVACIDAD } from "../direcciones";
import { traducir } from "../idioma";
import { esLinux, esWindows } from "../plataforma";
import { invocar, textoDeError } from "../puente";
import type { EstadoSensores } from "../formas.gen";
import { tiendaInfo } from "../tiendas";
import { usarPrincipal, type Juego } from "./contexto";
import { avisoQuedan } from "./paginas/savevyr";
import { textoEsperaPermiso } from "./sensores/sensores";
import { TarjetaNube } from "./paginas/TarjetaNube";
import { usarNubesDisponibles } from "./paginas/nube";
import { COLOR_PREVIO, objeto, usarPasosPrevios } from "./BienvenidaPrevia";
import "./Bienvenida.css";

const COLORES_PASO = ["#ff9000", "#ffd23f", "#2ee6a0", "#3d9bff", "#ff5fb8", "#b06bff"];

interface EstadoFps {
  activado?: boolean;
  permiso?: boolean;
  falta_reiniciar_sesion?: boolean;
}

interface Tarea {
  nombre: string;
  espera: string;
  estado: "espera" | "trabajando" | "hecha" | "error";
  texto?: string;
  correr: () => Promise<string>;
}

/** Stores with their game counts, largest first. */
export function cuentasPorTienda(juegos: readonly Juego[]): [string, number][] {
  const c = new Map<string, number>();
  for (const j of juegos) c.set(j.tienda, (c.get(j.tienda) ?? 0) + 1);
  return [...c.entries()].sort((a, b) => b[1] - a[1]);
}

export default function Bienvenida({
  juegos,
  alTerminar,
}: {
  juegos: Juego[] | null;
  alTerminar: (resultado?: "recuperada") => void;
}) {
  const { avisar, quitarJuego, cambiarAjustes } = usarPrincipal();
  const previa = usarPasosPrevios(alTerminar);
  // The cloud's step is left out of a build that can link no cloud.
  const nubes = usarNubesDisponibles();
  const conPasoNube = nubes === null || nubes.length > 0;
  const [paso, setPaso] = useState(0);
  useEffect(() => {
    if (paso === 3 && !conPasoNube) setPaso(4);
  }, [paso, conPasoNube]);
  const [marcados, setMarcados] = useState<string[]>([]);
  const [chip, setChip] = useState("todos");
  const [savevyr, setSavevyr] = useState<{ carpeta?: string; al_cerrar?: boolean; config?: boolean; limite?: number; copias_por_juego?: number } | null>(null);
  const [fps, setFps] = useState<EstadoFps | null>(null);
  const [sensores, setSensores] = useState<string | null>(null);
  // The last step's switches, all on until the user turns one off.
  const [elegidas, setElegidas] = useState({ conWindows: true, medirFps: true, avanzados: true, ligero: true });
  const { conWindows, medirFps, avanzados, ligero } = elegidas;
  const elegir = (clave: keyof typeof elegidas) => (activo: boolean) => setElegidas((e) => ({ ...e, [clave]: activo }));
  // The sharing question is asked only where something the answer lets go can be sent: a build
  // with no server for it finishes on the step before.
  const [conDestino, setConDestino] = useState(true);
  const [tareas, setTareas] = useState<Tarea[] | null>(null);
  const [fallo, setFallo] = useState(false);
  const terminando = useRef(false);

  useEffect(() => registrarCapa(), []);

  useEffect(() => {
    invocar("savevyr_estado")
      .then((s) => setSavevyr(objeto(s)))
      .catch(() => {});
    invocar("contribuir_estado")
      .then((c) => setConDestino(c.destino !== false))
      .catch(() => {});
    if (esWindows || esLinux) {
      invocar("fps_estado")
        .then((f) => setFps(objeto<EstadoFps>(f)))
        .catch(() => {});
      // Offered unless the store build has no service to install, it already runs, or this PC
      // cannot run it.
      invocar("sensores_avanzados")
        .then((s) => {
          const e = objeto<EstadoSensores>(s);
          setSensores(!e ? null : e.tienda ? "tienda" : e.activo ? "activo" : e.compatible ? "ofrecer" : null);
        })
        .catch(() => {});
    }
  }, []);

  const sensoresOfrecidos = sensores !== null && sensores !== "tienda" && sensores !== "activo";
  const color = previa.cuerpo ? COLOR_PREVIO : COLORES_PASO[paso];

  async function quitarMarcados() {
    const lista = marcados;
    setMarcados([]);
    if (lista.length === 0) return;
    await Promise.all(
      lista.map((id) =>
        invocar("clasificar_quitar", { id, esJuego: false }).then(
          () => quitarJuego(id),
          () => {},
        ),
      ),
    );
    avisar({ texto: traducir("{n} quitados: gracias, así Kestrun aprende", { n: lista.length }), color: NARANJA });
  }

  function cambiarSavevyr(cambio: { al_cerrar?: boolean; config?: boolean }) {
    if (!savevyr) return;
    const nuevo = { ...savevyr, ...cambio };
    setSavevyr(nuevo);
    void invocar("savevyr_cambiar", { alCerrar: nuevo.al_cerrar === true, config: nuevo.config === true }).catch(() => {});
  }

  async function terminar(contribuir: boolean) {
    if (terminando.current) return;
    terminando.current = true;
    cambiarAjustes({ ligero });
    if (fps && fps.activado && !medirFps) await invocar("fps_activar", { activado: false }).catch(() => {});
    const lista: Tarea[] = [];
    if (fps && medirFps) {
      lista.push({
        nombre: esLinux ? traducir("Medir los FPS") : traducir("PresentMon (medir los FPS)"),
        espera: esLinux ? traducir("Un momento…") : textoEsperaPermiso(false),
        estado: "espera",
        correr: async () => {
          if (!fps.activado) await invocar("fps_activar", { activado: true });
          // On Linux a permission asked once but gone (the layer removed or stale) is asked again:
          // there is no sign-in to wait for.
          if (fps.permiso === false && (esLinux || fps.falta_reiniciar_sesion !== true)) {
            try {
              await invocar("fps_permiso");
            } catch (e) {
              if (esLinux) throw traducir("Sin el permiso no se pueden medir los FPS. {motivo} Puedes darlo cuando quieras en Opciones → Tu PC.", { motivo: textoDeError(e) });
              throw traducir("Sin el permiso de Windows no se pueden medir los FPS. Puedes darlo cuando quieras en Opciones → Tu PC.");
            }
            return esLinux
              ? traducir("Listo: se medirán los juegos que abras a partir de ahora.")
              : traducir("Listo: los FPS se medirán cuando cierres sesión en Windows (o reinicies).");
          }
          return traducir("Listo");
        },
      });
    }
    if (sensoresOfrecidos && avanzados) {
      lista.push({
        nombre: esLinux ? traducir("Sensores avanzados") : traducir("Sensores avanzados (PawnIO)"),
        espera: textoEsperaPermiso(),
        estado: "espera",
        correr: async () => {
          await invocar("sensores_avanzados_activar");
          return traducir("Listo");
        },
      });
    }
    let algunFallo = false;
    if (lista.length > 0) {
      setTareas(lista);
      for (let i = 0; i < lista.length; i++) {
        setTareas((t) => t!.map((x, j) => (j === i ? { ...x, estado: "trabajando" } : x)));
        try {
          const texto = await lista[i].correr();
          setTareas((t) => t!.map((x, j) => (j === i ? { ...x, estado: "hecha", texto } : x)));
        } catch (e) {
          algunFallo = true;
          setTareas((t) => t!.map((x, j) => (j === i ? { ...x, estado: "error", texto: textoDeError(e) } : x)));
        }
      }
    }
    await invocar("bienvenida_terminar", { conWindows, contribuir }).catch((e) => avisar({ texto: textoDeError(e), color: ROJO }));
    if (algunFallo) setFallo(true);
    else if (lista.length > 0) setTimeout(() => alTerminar(), 1500);
    else alTerminar();
  }

  const lista = juegos ?? [];
  const porTienda = cuentasPorTienda(lista);
  let cuerpo: React.ReactNode;
  let pie: React.ReactNode = null;

  if (tareas) {
    cuerpo = (
      <>
        <h2>{traducir("Instalando lo que has elegido")}</h2>
        <p className="texto-tenue">
          {esLinux
            ? traducir("Si alguno necesita tu contraseña de administrador, el sistema te la pedirá: escríbela para que funcione.")
            : traducir("Windows te pedirá permiso para cada uno: acéptalo para que funcionen.")}
        </p>
        <ul className="tareas-bienvenida">
          {tareas.map((t, i) => (
            <li key={i} data-estado={t.estado}>
              {t.estado === "espera" && <span className="circulo-vacio" />}
              {t.estado === "trabajando" && <Girador tamano={16} color={color} />}
              {t.estado === "hecha" && <span className="texto-exito">✓</span>}
              {t.estado === "error" && <span style={{ color: AMARILLO }}>⚠</span>}
              <strong>{t.nombre}</strong>
              {t.estado === "trabajando" && <span className="texto-tenue">{t.espera}</span>}
              {(t.estado === "hecha" || t.estado === "error") && (
                <span style={{ color: t.estado === "error" ? AMARILLO : undefined }}>{t.texto}</span>
              )}
            </li>
          ))}
        </ul>
      </>
    );
    if (fallo) pie = <BotonNeon color={color} onClick={() => alTerminar()}>{traducir("Continuar")}</BotonNeon>;
  } else if (previa.cuerpo) {
    cuerpo = previa.cuerpo;
    pie = previa.pie;
  } else {
    const anterior = paso === 4 && !conPasoNube ? 2 : paso - 1;
    const posterior = paso === 2 && !conPasoNube ? 4 : paso + 1;
    const atras = paso >= 1 ? <BotonFantasma onClick={() => setPaso(anterior)}>{traducir("Atrás")}</BotonFantasma> : null;
    const siguiente = (al: () => void = () => setPaso(posterior)) => (
      <BotonNeon color={color} onClick={al}>
        {paso === 0 ? traducir("Empezar") : traducir("Siguiente")}
      </BotonNeon>
    );
    if (paso === 0) {
      cuerpo = (
        <>
          <Marca />
          <h2>{traducir("¡Bienvenido a Vornelle Kestrun!")}</h2>
          <p>
            {traducir("Todos tus juegos en un solo sitio, con tus partidas siempre a salvo. Esto solo se hace una vez: en un minuto está listo.")}
          </p>
          <div className="caja-info">
            {juegos === null ? (
              <p>
                <Girador tamano={14} color={color} /> {traducir("Buscando tus juegos…")}
              </p>
            ) : (
              <>
                <p className="juegos-encontrados">
                  {(() => {
                    const n = juegos.length;
                    const texto = n === 1 ? traducir("1 juego") : traducir("{n} juegos", { n });
                    const [antes, despues] = traducir("He encontrado {juegos} en este equipo").split("{juegos}");
                    return (
                      <>
                        {antes}
                        <strong style={{ color }}>{texto}</strong>
                        {despues}
                      </>
                    );
                  })()}
                </p>
                <div className="fila-chips">
                  {porTienda.map(([t, n]) => {
                    const info = tiendaInfo(t);
                    return (
                      <span key={t} className="chip-tienda" style={{ color: info.color }}>
                        {info.nombre} · {n}
                      </span>
                    );
                  })}
                </div>
              </>
            )}
          </div>
          <p className="texto-tenue">{traducir("¿Falta alguno sin launcher? Añádelo luego con el botón + de la biblioteca.")}</p>
        </>
      );
      pie = siguiente();
    } else if (paso === 1) {
      const visibles = lista
        .filter((j) => chip === "todos" || j.tienda === chip)
        .sort((a, b) => a.nombre.localeCompare(b.nombre));
      cuerpo = (
        <>
          <h2>{traducir("Revisa tu lista")}</h2>
          <p>
            {traducir(
              "Marca lo que no sea un juego (programas, herramientas, servidores…): se quita de tu biblioteca y Kestrun aprende. Lo puedes recuperar en Opciones.",
            )}
          </p>
          <div className="fila-chips">
            <Chip activo={chip === "todos"} color={color} onClick={() => setChip("todos")}>
              {traducir("Todos")} · {lista.length}
            </Chip>
            {porTienda.map(([t, n]) => (
              <Chip key={t} activo={chip === t} color={tiendaInfo(t).color} onClick={() => setChip(t)}>
                {tiendaInfo(t).nombre} · {n}
              </Chip>
            ))}
          </div>
          <ul className="lista-revisar">
            {visibles.map((j) => {
              const marcado = marcados.includes(j.id);
              return (
                <li key={j.id}>
                  <Casilla
                    marcada={marcado}
                    color={NARANJA}
                    data-juego={j.id}
                    className={`fila-revisar${marcado ? " fila-marcada" : ""}`}
                    aria-label={traducir("{nombre} no es un juego", { nombre: j.nombre })}
                    alCambiar={(si) => setMarcados((m) => (si ? [...m.filter((x) => x !== j.id), j.id] : m.filter((x) => x !== j.id)))}
                  >
                    <span className="fila-revisar-nombre">{j.nombre}</span>
                    {chip === "todos" && <span className="texto-tenue">{tiendaInfo(j.tienda).nombre}</span>}
                    <span className="fila-revisar-estado">{marcado ? traducir("No es un juego") : traducir("Juego")}</span>
                  </Casilla>
                </li>
              );
            })}
          </ul>
          <p style={marcados.length > 0 ? { color: NARANJA } : undefined} className={marcados.length > 0 ? "" : "texto-tenue"}>
            {marcados.length > 0
              ? traducir("Se quitarán {n} al pulsar Siguiente.", { n: marcados.length })
              : traducir("Si todo son juegos, pulsa Siguiente.")}
          </p>
        </>
      );
      pie = (
        <>
          {atras}
          {siguiente(() => {
            void quitarMarcados();
            setPaso(2);
          })}
        </>
      );
    } else if (paso === 2) {
      const n = savevyr?.copias_por_juego ?? savevyr?.limite ?? 3;
      cuerpo = (
        <>
          <h2>{traducir("Tus partidas, a salvo")}</h2>
          <p>
            {traducir(
              "Savevyr viene dentro de Kestrun: encuentra dónde guarda cada juego y hace una copia cuando lo cierras. Guarda {n} copias por juego.",
              { n },
            )}
          </p>
          {savevyr && (
            <>
              <FilaOpcion titulo={traducir("Carpeta de las copias")} descripcion={<code>{savevyr.carpeta}</code>}>
                <BotonFantasma
                  onClick={() =>
                    void invocar("savevyr_elegir_carpeta").then(
                      (c) => {
                        if (!c) return;
                        setSavevyr({ ...savevyr, carpeta: c.carpeta });
                        const quedan = avisoQuedan(c);
                        if (quedan) avisar({ texto: quedan, color: AMARILLO });
                      },
                      (e) => avisar({ texto: textoDeError(e), color: ROJO }),
                    )
                  }
                >
                  {traducir("Cambiar")}
                </BotonFantasma>
              </FilaOpcion>
              <p className="texto-tenue">{traducir("Mejor en otro disco o en una carpeta que ya guardes en la nube.")}</p>
              <FilaOpcion titulo={traducir("Copia automática al cerrar cada juego")} descripcion={traducir("Recomendado: nunca tendrás que acordarte.")}>
                <Interruptor activo={savevyr.al_cerrar === true} color={color} alCambiar={(si) => cambiarSavevyr({ al_cerrar: si })} />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Copiar también la configuración")} descripcion={traducir("Gráficos, controles… (nunca los logs).")}>
                <Interruptor activo={savevyr.config === true} color={color} alCambiar={(si) => cambiarSavevyr({ config: si })} />
              </FilaOpcion>
            </>
          )}
        </>
      );
      pie = (
        <>
          {atras}
          {siguiente()}
        </>
      );
    } else if (paso === 3) {
      cuerpo = (
        <>
          <h2>{traducir("Llévate tus partidas a otro equipo")}</h2>
          <p>
            {traducir(
              "Con una nube conectada, Kestrun guarda también una copia de tus partidas fuera de este PC. Es opcional y lo puedes hacer más tarde en Savevyr.",
            )}
          </p>
          <TarjetaNube />
        </>
      );
      pie = (
        <>
          {atras}
          <BotonFantasma onClick={() => setPaso(4)}>{traducir("Más tarde")}</BotonFantasma>
          {siguiente()}
        </>
      );
    } else if (paso === 4) {
      const conPermiso = fps && (fps.permiso !== false || fps.falta_reiniciar_sesion === true);
      cuerpo = (
        <>
          <h2>{traducir("Últimos detalles")}</h2>
          <FilaOpcion
            titulo={esWindows ? traducir("Iniciar con Windows") : traducir("Iniciar con el sistema")}
            descripcion={traducir("Arranca escondido en la bandeja para contar tus horas y guardar tus partidas aunque juegues desde otro launcher.")}
          >
            <Interruptor activo={conWindows} color={color} alCambiar={elegir("conWindows")} />
          </FilaOpcion>
          {fps && (
            <FilaOpcion
              titulo={traducir("Medir los FPS mientras juegas")}
              descripcion={
                esLinux
                  ? conPermiso && fps.permiso !== false
                    ? traducir("Desde fuera del juego, con una capa de Vulkan (también para Proton) y una biblioteca de precarga para OpenGL. Salen en la ficha de cada juego.")
                    : traducir(
                        "Desde fuera del juego, con una capa de Vulkan (también para Proton) y una biblioteca de precarga para OpenGL. Si lo dejas marcado, al terminar la bienvenida Kestrun apunta su capa en tu carpeta de Vulkan (no pide contraseña) y mide los juegos que abras desde entonces.",
                      )
                  : conPermiso
                  ? traducir("Con PresentMon de Intel (gratis, 1 MB), desde fuera del juego: no molesta a los anti-trampas. Salen en la ficha de cada juego.")
                  : traducir(
                      "Con PresentMon de Intel (gratis, 1 MB), desde fuera del juego: no molesta a los anti-trampas. Si lo dejas marcado, al terminar la bienvenida se instalará y Windows te pedirá un permiso (solo esta vez); empezará a medir cuando cierres sesión o reinicies.",
                    )
              }
            >
              <Interruptor activo={medirFps} color={color} alCambiar={elegir("medirFps")} />
            </FilaOpcion>
          )}
          {sensoresOfrecidos && (
            <FilaOpcion
              titulo={esLinux ? traducir("Sensores avanzados") : traducir("Sensores avanzados (PawnIO)")}
              descripcion={
                esLinux
                  ? traducir(
                      "Temperatura y vatios del procesador, MHz de cada núcleo, temperatura de la RAM y los sensores y ventiladores de la placa. Los lee un pequeño servicio de Kestrun, sin drivers. Si lo dejas marcado, al terminar la bienvenida se instalará y el sistema te pedirá una vez tu contraseña de administrador. Se puede quitar cuando quieras en Opciones → Tu PC.",
                    )
                  : traducir(
                      "Temperatura y vatios del procesador, MHz de cada núcleo y tiempos reales de la RAM, sin tener HWiNFO abierto. Usa PawnIO, un driver gratuito y firmado que no es de Vornelle. Si lo dejas marcado, al terminar la bienvenida se instalará y Windows te pedirá permiso una vez. Se puede quitar cuando quieras desde el HUD o Benchvyr.",
                    )
              }
            >
              <Interruptor activo={avanzados} color={color} alCambiar={elegir("avanzados")} />
            </FilaOpcion>
          )}
          <FilaOpcion
            titulo={traducir("Modo ligero")}
            descripcion={traducir(
              "Quita las animaciones, las transparencias y los brillos: gasta menos procesador y tarjeta gráfica. Lo puedes cambiar en Opciones → Rendimiento.",
            )}
          >
            <Interruptor activo={ligero} color={color} alCambiar={elegir("ligero")} />
          </FilaOpcion>
        </>
      );
      pie = (
        <>
          {atras}
          {conDestino ? (
            siguiente()
          ) : (
            <BotonNeon color={color} onClick={() => void terminar(false)}>
              {traducir("Terminar")}
            </BotonNeon>
          )}
        </>
      );
    } else {
      cuerpo = (
        <>
          <BotonFantasma onClick={() => setPaso(4)}>{traducir("Atrás")}</BotonFantasma>
          <h2>{traducir("¿Me ayudas a mejorar Vornelle?")}</h2>
          <p>{traducir("Es opcional y anónimo. Si dices que sí, Kestrun envía:")}</p>
          <ul className="lista-consentimiento">
            <li>
              <span className="texto-exito">✓</span>{" "}
              {traducir(
                "Dónde guardan partida los juegos que aún no conozco (y los nombres anónimos de lo que hay dentro), para que Kestrun los encuentre solo en otros equipos.",
              )}
            </li>
            <li>
              <span className="texto-exito">✓</span> {traducir("El modelo de tus componentes, para las estadísticas de hardware.")}
            </li>
            <li>
              <span className="texto-error">✗</span>{" "}
              {traducir("Nunca se envían tus partidas, tu nombre de usuario, tus carpetas personales ni números de serie.")}
            </li>
          </ul>
          <p className="texto-tenue">
            {traducir("Elijas lo que elijas, puedes cambiarlo cuando quieras en Opciones → Privacidad y datos.")}{" "}
            <button type="button" className="enlace" onClick={() => void invocar("abrir_web", { url: POLITICA_PRIVACIDAD }).catch(() => {})}>
              {traducir("Política de privacidad")}
            </button>
          </p>
        </>
      );
      pie = (
        <>
          <BotonFantasma onClick={() => void terminar(false)}>{traducir("No")}</BotonFantasma>
          <BotonNeon color={color} onClick={() => void terminar(true)}>
            {traducir("Sí")}
          </BotonNeon>
        </>
      );
    }
  }

  return (
    <div className="bienvenida-fondo">
      <div className="bienvenida" role="dialog" aria-modal="true" style={{ ["--acento" as string]: color }}>
        <div className="bienvenida-linea" />
        {!previa.cuerpo && !tareas && (
          <div className="puntos-paso">
            {COLORES_PASO.map((c, i) =>
              (i === 3 && !conPasoNube) || (i === 5 && !conDestino) ? null : (
                <span
                  key={i}
                  className="punto-paso"
                  style={{ width: i === paso ? 26 : 8, background: i <= paso ? c : undefined }}
                />
              ),
            )}
          </div>
        )}
        <div className="bienvenida-cuerpo">{cuerpo}</div>
        {pie && <footer className="fila-botones bienvenida-pie">{pie}</footer>}
      </div>
      {previa.dialogo}
    </div>
  );
}
