// The Options dialog: every setting of the application, each saved the moment it changes.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { TEMAS, type Ajustes } from "../ajustes";
import { AMARILLO, ROJO, VERDE } from "../avisos";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { EditorLista, Eleccion, Encabezado, FilaOpcion, Interruptor } from "../componentes/Controles";
import { Dialogo } from "../componentes/Dialogo";
import { PAGINA_STORE, POLITICA_PRIVACIDAD } from "../direcciones";
import { nombresIdioma, opcionesIdioma, resolverIdioma, traducir } from "../idioma";
import { ESTILOS_PERSONALES, FILAS_PLAYVYR, NOMBRES_FAMILIA, OPCIONES_MANDO, ORDENES_PLAYVYR, apartadosPlayvyr } from "../mando";
import { OCULTABLES, vyrsDePlataforma } from "../menu";
import { esWindows, tiendaMs } from "../plataforma";
import { invocar, textoDeError, type ArgumentosDe } from "../puente";
import { ordenarTiendas, tiendaInfo } from "../tiendas";
import { versionVisible } from "../util";
import { OpcionesChat } from "./chats/VistasChat";
import { usarPrincipal } from "./contexto";
import { avisoQuedan } from "./paginas/savevyr";
import { DialogoSugerencias } from "./BarraTitulo";
import { TuPc } from "./opciones/TuPc";

export const SECCIONES: { clave: string; nombre: string; color: string; descripcion: string; marca?: boolean }[] = [
  { clave: "general", nombre: "General", color: "#1de9d0", descripcion: "Idioma, aspecto, menú lateral, sonidos, actualizaciones y cómo arranca y se cierra Kestrun." },
  { clave: "biblioteca", nombre: "Biblioteca", color: "#ffd23f", descripcion: "Qué juegos aparecen en tu biblioteca y en qué carpetas se buscan." },
  { clave: "jugar", nombre: "Al jugar", color: "#2ee6a0", descripcion: "Lo que hace Kestrun cuando abres y cierras un juego." },
  { clave: "savevyr", nombre: "Savevyr", marca: true, color: "#ff4d5e", descripcion: "Copias de seguridad de tus partidas guardadas: cuándo se hacen, cuántas y dónde." },
  { clave: "mando", nombre: "Mando y Playvyr", color: "#ff9000", descripcion: "Botones del mando en Playvyr, el modo de pantalla completa para jugar desde el sofá (F11)." },
  { clave: "chat", nombre: "Chat", marca: true, color: "#ff5fb8", descripcion: "Discord, Steam Chat y TeamSpeak dentro de Kestrun." },
  { clave: "rendimiento", nombre: "Rendimiento", color: "#b8e04a", descripcion: "Para PCs con pocos recursos: modo ligero y POTATO MODE." },
  { clave: "pc", nombre: "Tu PC", color: "#3d9bff", descripcion: "Tus componentes, la medición de FPS y la prueba de velocidad de internet." },
  { clave: "datos", nombre: "Privacidad y datos", color: "#ff3d8b", descripcion: "Qué datos anónimos se envían para mejorar Vornelle y dónde guarda Kestrun los tuyos." },
  { clave: "test", nombre: "Test interno", color: "#b06bff", descripcion: "Herramientas de prueba" },
];

export const MOTIVOS_CONTRIBUCION: Record<string, string> = {
  limite: "Ya se han enviado muchos datos en esta hora: se enviará solo a partir de la próxima hora en punto.",
  red: "Sin conexión con el servidor: se enviará solo más tarde.",
  grande: "El envío era demasiado grande y el servidor no lo ha aceptado.",
  rechazado: "El servidor no ha aceptado el envío.",
  servidor: "El servidor no ha contestado bien: se volverá a intentar más tarde.",
};

export const EXTRAS_PLUS: { clave: string; nombre: string }[] = [
  { clave: "horas", nombre: "Contar las horas jugadas" },
  { clave: "copias", nombre: "Copia de tus partidas al cerrar el juego" },
  { clave: "hud", nombre: "HUD (sin FPS)" },
  { clave: "mirilla", nombre: "Mirilla" },
  { clave: "replay", nombre: "Replayvyr" },
  { clave: "discord", nombre: "Estado en Discord" },
];

export function motivoContribucion(error: string): string {
  return traducir(MOTIVOS_CONTRIBUCION[error] ?? MOTIVOS_CONTRIBUCION.servidor);
}

/** Turning "horas" off takes "copias" with it: a copy on exit needs the session it counts. */
export function cambiarExtraPlus(extras: readonly string[], clave: string, si: boolean): string[] {
  let nuevos = si ? [...new Set([...extras, clave])] : extras.filter((e) => e !== clave);
  if (clave === "horas" && !si) nuevos = nuevos.filter((e) => e !== "copias");
  return nuevos;
}

/** The feature keys hidden by the list editor, keeping the other hidden entries of the menu. */
export function ocultosConVyrs(menuOculto: readonly string[], vyrsOcultos: readonly string[], claves: readonly string[]): string[] {
  return [...menuOculto.filter((c) => !claves.includes(c)), ...vyrsOcultos];
}

/** Swaps two neighbours among the stores with games; the rest follow in their order. */
export function moverTienda(conJuegos: readonly string[], todas: readonly string[], i: number, d: number): string[] {
  const orden = [...conJuegos];
  [orden[i], orden[i + d]] = [orden[i + d], orden[i]];
  return [...orden, ...todas.filter((t) => !orden.includes(t))];
}

interface General {
  bandeja?: boolean;
  con_windows?: boolean;
  actualizar_solo?: boolean;
  cerrar_ventana_al_jugar?: boolean;
  cerrar_chat_al_jugar?: boolean;
  reconectar_chat?: boolean;
  discord?: boolean;
  plus_al_jugar?: boolean;
  potato_al_iniciar?: boolean;
  potato_plus?: boolean;
  plus_extras?: string[];
}

interface Contribucion {
  activado?: boolean;
  ultimo_envio?: string | null;
  error?: string | null;
  error_detalle?: string | null;
  error_fecha?: string | null;
}

interface Sueltos {
  carpetas: string[];
  pendientes: string[];
}

interface EstadoSavevyr {
  carpeta?: string;
  al_cerrar?: boolean;
  config?: boolean;
  anti_corrupcion?: boolean;
  copias_por_juego?: number;
  copias_nube?: number;
  periodica_min?: number;
  compresion?: string;
  exclusiones?: string;
}

interface Oculto {
  id: string;
  nombre: string;
  es_juego: boolean;
}

const nada = () => {};

function objeto<T>(v: unknown): T | null {
  return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as T) : null;
}

function Resultado({ texto, color }: { texto: string | null; color?: string }) {
  return texto ? (
    <p className="resultado-opcion" style={color ? { color } : undefined}>
      {texto}
    </p>
  ) : null;
}

export function Opciones({
  instalados,
  totales,
  alCerrar,
}: {
  instalados: Record<string, number>;
  totales: Record<string, number>;
  alCerrar: () => void;
}) {
  const { ajustes, cambiarAjustes, reemplazarAjustes, irA, recargarBiblioteca } = usarPrincipal();
  const [seccion, setSeccion] = useState("general");
  const [version, setVersion] = useState<string | null>(null);
  const [ocultos, setOcultos] = useState<Oculto[] | null>(null);
  const [contribucion, setContribucion] = useState<Contribucion | null>(null);
  const [general, setGeneral] = useState<General | null>(null);
  const [sueltos, setSueltos] = useState<Sueltos | null>(null);
  const [savevyr, setSavevyr] = useState<EstadoSavevyr | null>(null);
  const [canal, setCanal] = useState<boolean | null>(null);
  const recargar = useRef(false);

  const leerGeneral = () =>
    invocar("general_estado")
      .then((g) => setGeneral(objeto<General>(g)))
      .catch(nada);
  const leerSueltos = () =>
    invocar("sueltos_estado")
      .then((s) => {
        const o = objeto<Partial<Sueltos>>(s);
        setSueltos(o ? { carpetas: o.carpetas ?? [], pendientes: o.pendientes ?? [] } : null);
      })
      .catch(nada);

  useEffect(() => {
    invocar("version_app")
      .then((v) => typeof v === "string" && setVersion(v))
      .catch(nada);
    invocar("clasificar_ocultos")
      .then((l) => Array.isArray(l) && setOcultos(l as Oculto[]))
      .catch(nada);
    invocar("contribuir_estado")
      .then((c) => setContribucion(objeto<Contribucion>(c)))
      .catch(nada);
    void leerGeneral();
    void leerSueltos();
    invocar("savevyr_estado")
      .then((s) => setSavevyr(objeto<EstadoSavevyr>(s)))
      .catch(nada);
    invocar("actualizacion_canal")
      .then((c) => setCanal(typeof c === "boolean" ? c : null))
      .catch(nada);
  }, []);

  const cerrar = () => {
    if (recargar.current) recargarBiblioteca();
    alCerrar();
  };

  const actual = SECCIONES.find((s) => s.clave === seccion)!;
  const props: PropsSeccion = {
    ajustes,
    cambiarAjustes,
    reemplazarAjustes,
    irA,
    instalados,
    totales,
    version,
    ocultos,
    setOcultos,
    contribucion,
    general,
    setGeneral,
    leerGeneral,
    sueltos,
    leerSueltos,
    savevyr,
    setSavevyr,
    canal,
    setCanal,
    marcarRecarga: () => {
      recargar.current = true;
    },
    cerrar,
  };

  return (
    <Dialogo ancho="enorme" color="#b06bff" titulo={traducir("Opciones")} subtitulo={traducir("Se guardan al momento.")} alCerrar={cerrar}>
      <div className="opciones">
        <ul className="opciones-secciones">
          {SECCIONES.map((s) => (
            <li key={s.clave}>
              <button
                type="button"
                data-seccion={s.clave}
                className={`opciones-seccion${s.clave === seccion ? " opciones-seccion-activa" : ""}`}
                style={{ ["--acento" as string]: s.color }}
                onClick={() => setSeccion(s.clave)}
              >
                {s.marca ? s.nombre : traducir(s.nombre)}
              </button>
            </li>
          ))}
        </ul>
        <div className="opciones-contenido">
          <div className="opciones-banner" style={{ ["--acento" as string]: actual.color }}>
            <strong>{actual.marca ? actual.nombre : traducir(actual.nombre)}</strong>
            <span>{traducir(actual.descripcion)}</span>
          </div>
          {seccion === "general" && <SeccionGeneral {...props} />}
          {seccion === "biblioteca" && <SeccionBiblioteca {...props} />}
          {seccion === "jugar" && <SeccionJugar {...props} />}
          {seccion === "savevyr" && <SeccionSavevyr {...props} />}
          {seccion === "mando" && <SeccionMando {...props} />}
          {seccion === "chat" && <OpcionesChat />}
          {seccion === "rendimiento" && <SeccionRendimiento {...props} />}
          {seccion === "pc" && <TuPc contribuir={contribucion?.activado === true} />}
          {seccion === "datos" && <SeccionDatos {...props} />}
          {seccion === "test" && <SeccionTest {...props} />}
        </div>
      </div>
    </Dialogo>
  );
}

interface PropsSeccion {
  ajustes: Ajustes;
  cambiarAjustes: (c: Partial<Ajustes>) => void;
  reemplazarAjustes: (a: Record<string, unknown>) => void;
  irA: (pagina: string, tienda?: string | null) => void;
  instalados: Record<string, number>;
  totales: Record<string, number>;
  version: string | null;
  ocultos: Oculto[] | null;
  setOcultos: (o: Oculto[]) => void;
  contribucion: Contribucion | null;
  general: General | null;
  setGeneral: (g: General) => void;
  leerGeneral: () => Promise<unknown>;
  sueltos: Sueltos | null;
  leerSueltos: () => Promise<unknown>;
  savevyr: EstadoSavevyr | null;
  setSavevyr: (s: EstadoSavevyr) => void;
  canal: boolean | null;
  setCanal: (c: boolean) => void;
  marcarRecarga: () => void;
  cerrar: () => void;
}

function Bloque({ titulo, color, children }: { titulo: ReactNode; color: string; children: ReactNode }) {
  return (
    <section className="opciones-bloque">
      <Encabezado titulo={titulo} color={color} />
      {children}
    </section>
  );
}

function SeccionGeneral(p: PropsSeccion) {
  const { ajustes, cambiarAjustes, general } = p;
  const [buscando, setBuscando] = useState(false);
  const [resultado, setResultado] = useState<string | null>(null);
  const automatico = nombresIdioma[resolverIdioma("auto")] ?? resolverIdioma("auto");
  const menuOculto = ajustes.menuOculto ?? [];
  const vyrs = vyrsDePlataforma();
  const clavesVyrs = vyrs.map((v) => v.clave);

  const informar = async (llamada: Promise<unknown>) => {
    setBuscando(true);
    try {
      const r = await llamada;
      const v = objeto<{ version?: string }>(r);
      if (v?.version) {
        setResultado(traducir("Hay una versión nueva: {version}.", { version: versionVisible(v.version) }));
        window.dispatchEvent(new CustomEvent("vornelle-actualizar", { detail: v }));
      } else setResultado(traducir("Tienes la última versión."));
    } catch {
      setResultado(traducir("No se ha podido comprobar (¿sin internet?)."));
    } finally {
      setBuscando(false);
    }
  };

  const cambiarGeneral = (cambio: { bandeja?: boolean; conWindows?: boolean }) => {
    if (!general) return;
    const args = { bandeja: general.bandeja === true, conWindows: general.con_windows === true, ...cambio };
    p.setGeneral({ ...general, bandeja: args.bandeja, con_windows: args.conWindows });
    invocar("general_cambiar", args).catch(() => void p.leerGeneral());
  };

  return (
    <>
      <Bloque titulo={traducir("Idioma")} color="#1de9d0">
        <Eleccion
          color="#1de9d0"
          valor={ajustes.idioma}
          opciones={opcionesIdioma.map((o) => ({
            valor: o.valor,
            nombre: o.valor === "auto" ? traducir("Automático ({idioma})", { idioma: automatico }) : o.nombre,
          }))}
          alElegir={(idioma) => cambiarAjustes({ idioma })}
        />
        <p className="texto-tenue">
          {esWindows
            ? traducir("En automático se usa el idioma de Windows si está disponible; si no, inglés.")
            : traducir("En automático se usa el idioma del sistema si está disponible; si no, inglés.")}
        </p>
      </Bloque>
      <Bloque titulo={traducir("Tema")} color="#1de9d0">
        <div className="rejilla-temas">
          {Object.entries(TEMAS).map(([clave, t]) => (
            <button
              key={clave}
              type="button"
              data-tema-opcion={clave}
              className={`tarjeta-tema${ajustes.tema === clave ? " tarjeta-tema-activa" : ""}`}
              onClick={() => cambiarAjustes({ tema: clave })}
            >
              <span
                className="tema-muestra"
                style={{
                  background: `radial-gradient(circle at 25% 30%, ${t.colores[0]}${t.tenue ? "55" : "aa"}, transparent 60%), radial-gradient(circle at 75% 60%, ${t.colores[1]}${t.tenue ? "55" : "aa"}, transparent 60%), ${t.fondo}`,
                }}
              />
              <strong>
                {traducir(t.nombre)} {ajustes.tema === clave && "✓"}
              </strong>
              <span className="texto-tenue">{traducir(t.descripcion)}</span>
            </button>
          ))}
        </div>
      </Bloque>
      <Bloque titulo={traducir("Menú lateral")} color="#1de9d0">
        <p className="texto-tenue">
          {traducir(
            "Quita del menú de la izquierda lo que no uses. Solo se esconde: lo que hace por detrás sigue igual (copias al cerrar, HUD al jugar, aviso del conector…) y Playvyr se sigue abriendo con F11.",
          )}
        </p>
        <FilaOpcion titulo={traducir("Vyrs arriba, justo debajo de la biblioteca")}>
          <Interruptor activo={ajustes.vyrsArriba === true} alCambiar={(si) => cambiarAjustes({ vyrsArriba: si })} />
        </FilaOpcion>
        {OCULTABLES.map((o) => (
          <FilaOpcion key={o.clave} titulo={o.clave === "chat" || o.clave === "potato" ? o.nombre : traducir(o.nombre)}>
            <Interruptor
              activo={!menuOculto.includes(o.clave)}
              alCambiar={(si) =>
                cambiarAjustes({ menuOculto: si ? menuOculto.filter((c) => c !== o.clave) : [...menuOculto, o.clave] })
              }
            />
          </FilaOpcion>
        ))}
        <div className="fila-titulo">
          <h4>{traducir("Orden de los Vyrs")}</h4>
          {ajustes.ordenVyrs && (
            <button type="button" className="enlace" onClick={() => cambiarAjustes({ ordenVyrs: undefined })}>
              {traducir("Orden de serie")}
            </button>
          )}
        </div>
        <EditorLista
          elementos={vyrs.map((v) => ({ clave: v.clave, nombre: v.nombre, color: v.color, sinTraducir: true }))}
          orden={ajustes.ordenVyrs}
          ocultos={menuOculto.filter((c) => clavesVyrs.includes(c))}
          alCambiar={(orden, vyrsOcultos) =>
            cambiarAjustes({ ordenVyrs: orden, menuOculto: ocultosConVyrs(menuOculto, vyrsOcultos, clavesVyrs) })
          }
        />
      </Bloque>
      <Bloque titulo={traducir("Tour de Kestrun")} color="#1de9d0">
        <FilaOpcion
          titulo={traducir("Hacer el tour")}
          descripcion={traducir("Te enseño cada apartado y eliges cuáles salen en la barra lateral.")}
        >
          <button type="button" className="enlace" onClick={() => window.dispatchEvent(new Event("vornelle-tour"))}>
            {traducir("Empezar")}
          </button>
        </FilaOpcion>
      </Bloque>
      {general && (
        <Bloque titulo={traducir("Inicio y cierre")} color="#1de9d0">
          <FilaOpcion
            titulo={esWindows ? traducir("Iniciar con Windows") : traducir("Iniciar con el sistema")}
            descripcion={traducir("Kestrun arranca escondido en la bandeja, listo para contar horas y guardar tus partidas.")}
          >
            <Interruptor activo={general.con_windows === true} alCambiar={(si) => cambiarGeneral({ conWindows: si })} />
          </FilaOpcion>
          <FilaOpcion
            titulo={traducir("Al cerrar, quedarse en la bandeja")}
            descripcion={traducir(
              "Sigue contando horas y haciendo la copia al cerrar cada juego. Para salir del todo: clic derecho en el icono → Salir.",
            )}
          >
            <Interruptor activo={general.bandeja === true} alCambiar={(si) => cambiarGeneral({ bandeja: si })} />
          </FilaOpcion>
        </Bloque>
      )}
      <Bloque titulo={traducir("Sonidos")} color="#1de9d0">
        <FilaOpcion
          titulo={traducir("Efectos de sonido")}
          descripcion={traducir("Los efectos de sonido de Kestrun (el giro y el premio de la Caja de la suerte).")}
        >
          <Interruptor activo={ajustes.sonidos !== false} alCambiar={(si) => cambiarAjustes({ sonidos: si })} />
        </FilaOpcion>
      </Bloque>
      {p.version !== null && (
        <Bloque titulo={traducir("Actualizaciones")} color="#1de9d0">
          <FilaOpcion
            titulo={`Vornelle Kestrun ${versionVisible(p.version)}`}
            descripcion={tiendaMs ? traducir("Esta versión la actualiza la Microsoft Store.") : undefined}
          >
            {tiendaMs ? (
              <BotonFantasma onClick={() => void invocar("abrir_web", { url: PAGINA_STORE }).catch(nada)}>
                {traducir("Abrir en la Store")}
              </BotonFantasma>
            ) : (
              <BotonFantasma disabled={buscando} onClick={() => void informar(invocar("actualizacion_buscar"))}>
                {buscando ? traducir("Buscando…") : traducir("Buscar ahora")}
              </BotonFantasma>
            )}
          </FilaOpcion>
          <Resultado texto={resultado} />
          {!tiendaMs && p.canal !== null && (
            <FilaOpcion
              titulo={traducir("Solo versiones estables")}
              descripcion={traducir(
                "Sin las betas: Kestrun se actualiza solo cuando sale una estable (menos novedades, pero más probadas).",
              )}
            >
              <Interruptor
                activo={p.canal}
                alCambiar={(si) => {
                  p.setCanal(si);
                  void informar(invocar("actualizacion_canal_cambiar", { estables: si }));
                }}
              />
            </FilaOpcion>
          )}
          {!tiendaMs && esWindows && general && (
            <FilaOpcion
              titulo={traducir("Avisar en pantalla de versiones nuevas")}
              descripcion={traducir(
                "Cuando hay versión nueva, Kestrun sale en pantalla con sus novedades (también si estaba en la bandeja) y se actualiza al pulsar «Actualizar ahora». Nunca con un juego abierto.",
              )}
            >
              <Interruptor
                activo={general.actualizar_solo !== false}
                alCambiar={(si) => {
                  p.setGeneral({ ...general, actualizar_solo: si });
                  invocar("actualizacion_auto", { si }).catch(() => void p.leerGeneral());
                }}
              />
            </FilaOpcion>
          )}
        </Bloque>
      )}
    </>
  );
}

function SeccionBiblioteca(p: PropsSeccion) {
  const { ajustes, cambiarAjustes } = p;
  const [errorPendiente, setErrorPendiente] = useState<string | null>(null);
  const ocultas = ajustes.tiendasOcultas ?? [];
  const todas = ordenarTiendas(ajustes.ordenTiendas, p.instalados, p.totales);
  const conJuegos = todas.filter((t) => (p.totales[t] ?? 0) > 0);
  const cambioSueltos = () => {
    p.marcarRecarga();
    void p.leerSueltos();
  };

  return (
    <>
      <Bloque titulo={traducir("Biblioteca")} color="#ffd23f">
        <FilaOpcion
          titulo={traducir("Mostrar juegos sin instalar")}
          descripcion={traducir("Los que tienes en tus tiendas pero no están instalados, en gris y con el botón Instalar.")}
        >
          <Interruptor activo={ajustes.noInstalados === true} color="#ffd23f" alCambiar={(si) => cambiarAjustes({ noInstalados: si })} />
        </FilaOpcion>
        <FilaOpcion
          titulo={traducir("Ocultar los juegos de consola")}
          descripcion={traducir(
            "Los de PlayStation y Nintendo que traes con GOG Galaxy no salen en la biblioteca entera; siguen en su apartado de la barra lateral.",
          )}
        >
          <Interruptor activo={ajustes.ocultarConsolas !== false} color="#ffd23f" alCambiar={(si) => cambiarAjustes({ ocultarConsolas: si })} />
        </FilaOpcion>
        <FilaOpcion
          titulo={traducir("Velocidad de descarga en Mb/s")}
          descripcion={traducir(
            "Al instalar o actualizar juegos, en megabits por segundo, como la velocidad de tu conexión. Apagado, en MB/s, como Steam (1 MB/s = 8 Mb/s).",
          )}
        >
          <Interruptor activo={ajustes.velocidadMb === true} color="#ffd23f" alCambiar={(si) => cambiarAjustes({ velocidadMb: si })} />
        </FilaOpcion>
      </Bloque>
      <Bloque titulo={traducir("Tiendas")} color="#ffd23f">
        <p className="texto-tenue">
          {traducir("Las que quites no salen en la biblioteca ni en la barra lateral. Sus horas siguen contando en Mi resumen.")}{" "}
          {traducir("Con las flechas cambias el orden en que salen en la barra lateral.")}
        </p>
        {ajustes.ordenTiendas && (
          <button type="button" className="enlace" onClick={() => cambiarAjustes({ ordenTiendas: undefined })}>
            {traducir("Orden automático")}
          </button>
        )}
        {conJuegos.length === 0 ? (
          <p className="texto-tenue">{traducir("Todavía no se ha encontrado ningún juego en tus tiendas.")}</p>
        ) : (
          <ol className="lista-tiendas-opciones rejilla-dos">
            {conJuegos.map((t, i) => {
              const info = tiendaInfo(t);
              return (
                <li key={t} data-tienda={t} className="fila-tienda">
                  <span className="editor-lista-numero">{i + 1}</span>
                  <span className="entrada-nombre">{info.nombre}</span>
                  <span className="texto-tenue">{p.totales[t]}</span>
                  <button
                    type="button"
                    className="boton-flecha"
                    title={traducir("Subir")}
                    disabled={i === 0}
                    onClick={() => cambiarAjustes({ ordenTiendas: moverTienda(conJuegos, todas, i, -1) })}
                  >
                    ↑
                  </button>
                  <button
                    type="button"
                    className="boton-flecha"
                    title={traducir("Bajar")}
                    disabled={i === conJuegos.length - 1}
                    onClick={() => cambiarAjustes({ ordenTiendas: moverTienda(conJuegos, todas, i, 1) })}
                  >
                    ↓
                  </button>
                  <Interruptor
                    activo={!ocultas.includes(t)}
                    color={info.color}
                    alCambiar={(si) =>
                      cambiarAjustes({ tiendasOcultas: si ? ocultas.filter((x) => x !== t) : [...ocultas, t] })
                    }
                  />
                </li>
              );
            })}
          </ol>
        )}
      </Bloque>
      {p.sueltos && (
        <Bloque titulo={traducir("Juegos sin launcher")} color="#ffd23f">
          <p className="texto-tenue">
            {traducir("Carpetas donde tienes juegos sueltos: cada subcarpeta con su ejecutable aparece en tu biblioteca.")}
          </p>
          {p.sueltos.carpetas.length === 0 ? (
            <p className="texto-tenue">{traducir("Ninguna todavía.")}</p>
          ) : (
            <ul className="lista-carpetas">
              {p.sueltos.carpetas.map((c) => (
                <li key={c}>
                  <code>{c}</code>
                  <BotonFantasma onClick={() => void invocar("sueltos_quitar_carpeta", { ruta: c }).then(cambioSueltos, nada)}>
                    {traducir("Quitar")}
                  </BotonFantasma>
                </li>
              ))}
            </ul>
          )}
          <BotonFantasma
            onClick={() =>
              void invocar("sueltos_anadir_carpeta").then((r) => {
                if (r) cambioSueltos();
              }, nada)
            }
          >
            + {traducir("Añadir carpeta de juegos")}
          </BotonFantasma>
          {p.sueltos.pendientes.length > 0 && (
            <>
              <p className="texto-aviso">
                {traducir("De tu otro equipo: por seguridad no se añaden solos. Añade solo los que reconozcas como tuyos.")}
              </p>
              <ul className="lista-carpetas">
                {p.sueltos.pendientes.map((c) => (
                  <li key={c}>
                    <code>{c}</code>
                    <BotonFantasma
                      onClick={() =>
                        void invocar("sueltos_pendiente", { ruta: c, anadir: true }).then(
                          () => {
                            setErrorPendiente(null);
                            cambioSueltos();
                          },
                          (e) => setErrorPendiente(textoDeError(e)),
                        )
                      }
                    >
                      {traducir("Añadir")}
                    </BotonFantasma>
                    <BotonFantasma onClick={() => void invocar("sueltos_pendiente", { ruta: c, anadir: false }).then(cambioSueltos, nada)}>
                      {traducir("Quitar")}
                    </BotonFantasma>
                  </li>
                ))}
              </ul>
              <Resultado texto={errorPendiente} color={ROJO} />
            </>
          )}
        </Bloque>
      )}
      {p.ocultos && (
        <Bloque titulo={traducir("Ocultos ({n})", { n: p.ocultos.length })} color="#ffd23f">
          {p.ocultos.length === 0 ? (
            <p className="texto-tenue">{traducir("Nada oculto. Lo que quites de la biblioteca aparecerá aquí.")}</p>
          ) : (
            <ul className="lista-ocultos">
              {p.ocultos.map((o) => (
                <li key={o.id} data-oculto={o.id}>
                  <span>{o.nombre}</span>
                  <span style={{ color: o.es_juego ? "#2ee6a0" : "#ff9000" }}>
                    {o.es_juego ? traducir("Juego") : traducir("No es un juego")}
                  </span>
                  <BotonFantasma
                    onClick={() =>
                      void invocar("clasificar_devolver", { id: o.id }).then(() => {
                        p.setOcultos(p.ocultos!.filter((x) => x.id !== o.id));
                        p.marcarRecarga();
                      }, nada)
                    }
                  >
                    {traducir("Devolver")}
                  </BotonFantasma>
                </li>
              ))}
            </ul>
          )}
        </Bloque>
      )}
    </>
  );
}

function SeccionJugar(p: PropsSeccion) {
  const g = p.general;
  if (!g) return null;
  const cerrarVentana = g.cerrar_ventana_al_jugar !== false;
  const cerrarChat = g.cerrar_chat_al_jugar !== false;
  const cambiar = (nuevo: General, args: ArgumentosDe<"potato_al_jugar">) => {
    p.setGeneral({ ...g, ...nuevo });
    invocar("potato_al_jugar", args).catch(() => void p.leerGeneral());
  };
  return (
    <Bloque titulo={traducir("Al jugar")} color="#2ee6a0">
      <p className="texto-tenue">
        {traducir(
          "Mientras juegas, Kestrun cierra su ventana para dejarle toda la memoria y el procesador al juego (las horas, las copias, el HUD y la mirilla siguen funcionando) y vuelve tal como estaba al cerrarlo. Si lo necesitas mientras juegas, ábrelo desde el icono de la bandeja.",
        )}
      </p>
      <FilaOpcion
        titulo={traducir("Cerrar la ventana de Kestrun")}
        descripcion={traducir("Recomendado: así el juego tiene más memoria y procesador. Si lo apagas, Kestrun se queda abierto como estaba.")}
      >
        <Interruptor
          activo={cerrarVentana}
          color="#2ee6a0"
          alCambiar={(si) => cambiar({ cerrar_ventana_al_jugar: si }, { cerrarVentana: si, cerrarChat })}
        />
      </FilaOpcion>
      {cerrarVentana && (
        <FilaOpcion
          titulo={traducir("Desconectar el chat (Discord y Steam)")}
          descripcion={traducir(
            "Si lo apagas, el chat sigue conectado mientras juegas (también las llamadas de voz). Con el chat dentro de la ventana de Kestrun, la ventana se queda abierta mientras haya un chat conectado; con el chat en su propia ventana, solo se cierra la de Kestrun.",
          )}
        >
          <Interruptor
            activo={cerrarChat}
            color="#2ee6a0"
            alCambiar={(si) => cambiar({ cerrar_chat_al_jugar: si }, { cerrarVentana: true, cerrarChat: si })}
          />
        </FilaOpcion>
      )}
      {cerrarVentana && cerrarChat && (
        <FilaOpcion
          titulo={traducir("Volver a conectar el chat al cerrar el juego")}
          descripcion={traducir(
            "Al cerrar el juego, Discord y Steam vuelven a conectarse solos, en segundo plano y sin abrir el chat, si estaban conectados. Apagado, se quedan desconectados hasta que los conectes tú.",
          )}
        >
          <Interruptor
            activo={g.reconectar_chat === true}
            color="#2ee6a0"
            alCambiar={(si) => cambiar({ reconectar_chat: si }, { cerrarVentana: true, cerrarChat: true, reconectar: si })}
          />
        </FilaOpcion>
      )}
      <FilaOpcion
        titulo={traducir("Mostrar en Discord a qué juegas")}
        descripcion={traducir(
          "Solo mientras juegas: tu estado de Discord pone el juego (por ejemplo «CS2 en Vornelle Kestrun») y el tiempo que llevas. Sin ningún juego abierto no sale nada.",
        )}
      >
        <Interruptor
          activo={g.discord !== false}
          color="#2ee6a0"
          alCambiar={(si) => {
            p.setGeneral({ ...g, discord: si });
            invocar("discord_cambiar", { activo: si }).catch(() => void p.leerGeneral());
          }}
        />
      </FilaOpcion>
    </Bloque>
  );
}

function SeccionSavevyr(p: PropsSeccion) {
  const s = p.savevyr;
  const [exclusiones, setExclusiones] = useState(s?.exclusiones ?? "");
  const [quedan, setQuedan] = useState<string | null>(null);
  if (!s) return null;
  const color = "#ff4d5e";
  const extra = (cambio: Partial<EstadoSavevyr>) => {
    p.setSavevyr({ ...s, ...cambio });
    void invocar("savevyr_extra", { cambio }).catch(nada);
  };
  const alCerrarConfig = (cambio: { al_cerrar?: boolean; config?: boolean }) => {
    const nuevo = { ...s, ...cambio };
    p.setSavevyr(nuevo);
    void invocar("savevyr_cambiar", { alCerrar: nuevo.al_cerrar === true, config: nuevo.config === true }).catch(nada);
  };
  const porJuego = s.copias_por_juego ?? 10;
  const nube = s.copias_nube ?? 0;
  const guardarExclusiones = () => {
    if (exclusiones !== (s.exclusiones ?? "")) extra({ exclusiones });
  };
  return (
    <Bloque titulo="Savevyr" color={color}>
      <FilaOpcion titulo={traducir("Carpeta de las copias")} descripcion={<code>{s.carpeta}</code>}>
        <BotonFantasma
          onClick={() =>
            void invocar("savevyr_elegir_carpeta").then((c) => {
              if (!c) return;
              p.setSavevyr({ ...s, carpeta: c.carpeta });
              setQuedan(avisoQuedan(c));
            }, nada)
          }
        >
          {traducir("Cambiar")}
        </BotonFantasma>
        <BotonFantasma onClick={() => void invocar("savevyr_abrir_copias").catch(nada)}>{traducir("Abrir")}</BotonFantasma>
      </FilaOpcion>
      {quedan && (
        <p className="texto-aviso" role="note" data-aviso="quedan">
          {quedan}
        </p>
      )}
      <FilaOpcion titulo={traducir("Copia al cerrar el juego")} descripcion={traducir("Kestrun guarda tu partida sola cada vez que cierras un juego.")}>
        <Interruptor activo={s.al_cerrar === true} color={color} alCambiar={(si) => alCerrarConfig({ al_cerrar: si })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Incluir la configuración")} descripcion={traducir("Gráficos, controles y teclas del juego. Nunca registros ni cachés.")}>
        <Interruptor activo={s.config === true} color={color} alCambiar={(si) => alCerrarConfig({ config: si })} />
      </FilaOpcion>
      <FilaOpcion
        titulo={traducir("Protección contra partidas dañadas")}
        descripcion={traducir("Si una copia automática sale mucho más pequeña, se guardan también las viejas.")}
      >
        <Interruptor activo={s.anti_corrupcion !== false} color={color} alCambiar={(si) => extra({ anti_corrupcion: si })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Copias que se guardan por juego")} tituloAyuda={traducir("Al pasar de ahí, se borra la más vieja.")}>
        <Eleccion
          color={color}
          valor={porJuego}
          opciones={[1, 2, 3, 5, 10].map((n) => ({ valor: n, nombre: String(n) }))}
          alElegir={(n) => extra({ copias_por_juego: n })}
        />
      </FilaOpcion>
      <FilaOpcion
        titulo={traducir("Copias que se guardan en la nube")}
        tituloAyuda={traducir("Nunca más que en el PC. En cada juego se puede cambiar en sus partidas.")}
      >
        <Eleccion
          color={color}
          valor={nube}
          opciones={[
            { valor: 0, nombre: traducir("Como en el PC") },
            ...[1, 2, 3, 5].filter((n) => n < porJuego || n === nube).map((n) => ({ valor: n, nombre: String(n) })),
          ]}
          alElegir={(n) => extra({ copias_nube: n })}
        />
      </FilaOpcion>
      <FilaOpcion
        titulo={traducir("Copia durante la partida")}
        tituloAyuda={traducir("Para juegos que dejas abiertos horas (MMO, supervivencia...).")}
      >
        <Eleccion
          color={color}
          valor={s.periodica_min ?? 0}
          opciones={[
            { valor: 0, nombre: traducir("No") },
            { valor: 15, nombre: "15 min" },
            { valor: 30, nombre: "30 min" },
            { valor: 60, nombre: "1 h" },
          ]}
          alElegir={(n) => extra({ periodica_min: n })}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Compresión")} tituloAyuda={traducir("Máxima ocupa menos, pero tarda un poco más.")}>
        <Eleccion
          color={color}
          valor={s.compresion ?? "normal"}
          opciones={[
            { valor: "rapida", nombre: traducir("Rápida") },
            { valor: "normal", nombre: traducir("Normal") },
            { valor: "maxima", nombre: traducir("Máxima") },
          ]}
          alElegir={(c) => extra({ compresion: c })}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("No copiar nunca")} descripcion={traducir("Separado por comas. * vale por cualquier texto.")}>
        <input
          className="campo-texto"
          value={exclusiones}
          placeholder="*.bak, Screenshots, *.mp4"
          onChange={(e) => setExclusiones(e.target.value)}
          onBlur={guardarExclusiones}
          onKeyDown={(e) => {
            if (e.key === "Enter") guardarExclusiones();
          }}
        />
      </FilaOpcion>
      <BotonFantasma
        onClick={() => {
          p.cerrar();
          p.irA("savevyr");
        }}
      >
        {traducir("Ir a Savevyr")}
      </BotonFantasma>
    </Bloque>
  );
}

function SeccionMando(p: PropsSeccion) {
  const { ajustes, cambiarAjustes } = p;
  const color = "#ff9000";
  const personal: { estilo: string; intercambiar: boolean } = {
    estilo: ajustes.mandoPersonal?.estilo ?? "xbox",
    intercambiar: ajustes.mandoPersonal?.intercambiar === true,
  };
  const pv = (ajustes.playVyr ?? {}) as Record<string, unknown>;
  const cambiarPv = (cambio: Record<string, unknown>) => cambiarAjustes({ playVyr: { ...pv, ...cambio } });
  const lista = (v: unknown) => (Array.isArray(v) ? (v as string[]) : []);
  const apartados = apartadosPlayvyr();
  return (
    <>
      <Bloque titulo={traducir("Mando")} color={color}>
        <FilaOpcion
          titulo={traducir("Botones que se muestran")}
          descripcion={traducir("En Playvyr. En automático, Kestrun detecta lo que estás usando (teclado, mando de Xbox, PlayStation o Switch).")}
        >
          <Eleccion
            color={color}
            valor={ajustes.mando}
            opciones={OPCIONES_MANDO.map((o) => ({ valor: o.valor, nombre: traducir(o.nombre) }))}
            alElegir={(mando) => cambiarAjustes({ mando })}
          />
        </FilaOpcion>
        {ajustes.mando === "personalizado" && (
          <>
            <FilaOpcion titulo={traducir("Dibujo de los botones")} descripcion={traducir("Cómo se ven los botones en pantalla (A/B, ✕/○…).")}>
              <Eleccion
                color={color}
                valor={personal.estilo}
                opciones={ESTILOS_PERSONALES.map((f) => ({ valor: f as string, nombre: NOMBRES_FAMILIA[f] }))}
                alElegir={(estilo) => cambiarAjustes({ mandoPersonal: { ...personal, estilo } })}
              />
            </FilaOpcion>
            <FilaOpcion
              titulo={traducir("Intercambiar aceptar y volver")}
              descripcion={traducir("Para jugar con el botón de la derecha como aceptar (como en Switch o en Japón) o al revés.")}
            >
              <Interruptor
                activo={personal.intercambiar === true}
                color={color}
                alCambiar={(si) => cambiarAjustes({ mandoPersonal: { ...personal, intercambiar: si } })}
              />
            </FilaOpcion>
          </>
        )}
      </Bloque>
      <Bloque titulo="Playvyr" color={color}>
        <FilaOpcion titulo={traducir("Mostrar")} descripcion={traducir("Qué juegos salen en Playvyr.")}>
          <Eleccion
            color={color}
            valor={pv.todos === true}
            opciones={[
              { valor: false, nombre: traducir("Solo instalados") },
              { valor: true, nombre: traducir("Todos los juegos") },
            ]}
            alElegir={(todos) => cambiarPv({ todos })}
          />
        </FilaOpcion>
        <FilaOpcion titulo={traducir("Ordenar la biblioteca")}>
          <Eleccion
            color={color}
            valor={typeof pv.orden === "string" ? pv.orden : "nombre"}
            opciones={ORDENES_PLAYVYR.map((o) => ({ valor: o.valor, nombre: traducir(o.nombre) }))}
            alElegir={(orden) => cambiarPv({ orden })}
          />
        </FilaOpcion>
        <FilaOpcion
          titulo={traducir("Una pestaña por tienda")}
          descripcion={traducir("Además de «Todos», una pestaña para cada tienda en la que tengas juegos.")}
        >
          <Interruptor activo={pv.porTiendas !== false} color={color} alCambiar={(si) => cambiarPv({ porTiendas: si })} />
        </FilaOpcion>
      </Bloque>
      <Bloque titulo={traducir("Filas de Playvyr")} color={color}>
        <p className="texto-tenue">{traducir("Quita las filas que no quieras y cambia su orden con las flechas. La biblioteca entera siempre sale.")}</p>
        {(pv.filasOrden !== undefined || pv.filasOcultas !== undefined) && (
          <button type="button" className="enlace" onClick={() => cambiarPv({ filasOrden: undefined, filasOcultas: undefined })}>
            {traducir("Como al principio")}
          </button>
        )}
        <EditorLista
          elementos={FILAS_PLAYVYR}
          orden={lista(pv.filasOrden)}
          ocultos={lista(pv.filasOcultas)}
          alCambiar={(filasOrden, filasOcultas) => cambiarPv({ filasOrden, filasOcultas })}
        />
      </Bloque>
      <Bloque titulo={traducir("Menú «Ir a…» de Playvyr")} color={color}>
        <p className="texto-tenue">
          {traducir("Los apartados a los que puedes saltar desde el menú de Playvyr (botón Menú/Start): quita los que no uses y ordénalos.")}
        </p>
        {(pv.apartadosOrden !== undefined || pv.apartadosOcultos !== undefined) && (
          <button type="button" className="enlace" onClick={() => cambiarPv({ apartadosOrden: undefined, apartadosOcultos: undefined })}>
            {traducir("Como al principio")}
          </button>
        )}
        <EditorLista
          elementos={apartados.map((a) => ({ ...a, sinTraducir: /vyr$/.test(a.nombre) || a.nombre === "Chat" }))}
          orden={lista(pv.apartadosOrden)}
          ocultos={lista(pv.apartadosOcultos)}
          alCambiar={(apartadosOrden, apartadosOcultos) => cambiarPv({ apartadosOrden, apartadosOcultos })}
        />
      </Bloque>
    </>
  );
}

function SeccionRendimiento(p: PropsSeccion) {
  const { ajustes, cambiarAjustes } = p;
  const g = p.general;
  const color = "#b8e04a";
  const extras = g?.plus_extras ?? EXTRAS_PLUS.map((e) => e.clave);
  const potato = (nuevo: General, llamada: () => Promise<unknown>) => {
    if (!g) return;
    p.setGeneral({ ...g, ...nuevo });
    llamada().catch(() => void p.leerGeneral());
  };
  return (
    <Bloque titulo={traducir("Rendimiento")} color={color}>
      <FilaOpcion
        titulo={traducir("Modo ligero")}
        descripcion={traducir(
          "Para equipos con pocos recursos: quita las animaciones, las transparencias y los brillos. Gasta menos procesador y tarjeta gráfica.",
        )}
      >
        <Interruptor activo={ajustes.ligero === true} color={color} alCambiar={(si) => cambiarAjustes({ ligero: si })} />
      </FilaOpcion>
      {g && (
        <>
          <FilaOpcion
            titulo={traducir("Activar POTATO MODE al abrir un juego")}
            descripcion={traducir(
              "Mientras juegas, Kestrun cierra su ventana para dejarle la memoria y el procesador al juego. Al cerrar el juego vuelve la ventana normal (si lo abriste desde POTATO MODE, sigue en POTATO MODE).",
            )}
          >
            <Interruptor
              activo={g.cerrar_ventana_al_jugar !== false}
              color={color}
              alCambiar={(si) =>
                potato({ cerrar_ventana_al_jugar: si }, () =>
                  invocar("potato_al_jugar", {
                    cerrarVentana: si,
                    cerrarChat: g.cerrar_chat_al_jugar !== false,
                  }),
                )
              }
            />
          </FilaOpcion>
          {g.cerrar_ventana_al_jugar !== false && (
            <Eleccion
              color={color}
              valor={g.plus_al_jugar === true}
              opciones={[
                { valor: false, nombre: "POTATO MODE" },
                {
                  valor: true,
                  nombre: "POTATO MODE+",
                  titulo: traducir("Reinicia Kestrun como solo lanzador mientras juegas y vuelve al cerrar el juego. Lo que sigue funcionando, abajo."),
                },
              ]}
              alElegir={(plus) =>
                potato({ plus_al_jugar: plus }, () =>
                  invocar("potato_al_jugar", {
                    cerrarVentana: true,
                    cerrarChat: g.cerrar_chat_al_jugar !== false,
                    plus,
                  }),
                )
              }
            />
          )}
          <FilaOpcion
            titulo={`${traducir("Iniciar siempre en")} POTATO MODE`}
            descripcion={
              g.potato_plus
                ? traducir("Al abrir Kestrun, entra directamente en el lanzador: todo el equipo para el juego. Abajo eliges lo que sigue funcionando.")
                : traducir(
                    "Al abrir Kestrun, entra directamente en la interfaz más sencilla: tus juegos y un botón para abrirlos, sin imágenes, sin efectos y sin chat. Las horas y las copias de tus partidas siguen funcionando. Para entrar ahora, usa el botón POTATO MODE de la barra lateral.",
                  )
            }
          >
            <Interruptor
              activo={g.potato_al_iniciar === true}
              color={color}
              alCambiar={(si) => potato({ potato_al_iniciar: si }, () => invocar("potato_al_iniciar", { activo: si, plus: g.potato_plus === true }))}
            />
          </FilaOpcion>
          {g.potato_al_iniciar && (
            <div className="fila-botones">
              <Eleccion
                color={color}
                valor={g.potato_plus === true}
                opciones={[
                  { valor: false, nombre: "POTATO MODE" },
                  { valor: true, nombre: "POTATO MODE+" },
                ]}
                alElegir={(plus) => potato({ potato_plus: plus }, () => invocar("potato_al_iniciar", { activo: true, plus }))}
              />
              <BotonFantasma
                title={g.potato_plus ? traducir("Reinicia Kestrun ahora en POTATO MODE+") : traducir("Reinicia Kestrun ahora en POTATO MODE")}
                onClick={() => void invocar(g.potato_plus ? "potato_plus_entrar" : "potato_entrar").catch(nada)}
              >
                {traducir("Reiniciar")}
              </BotonFantasma>
            </div>
          )}
          <FilaOpcion
            titulo="POTATO MODE+"
            descripcion={traducir("Solo el lanzador: todo el equipo para el juego. Mientras estés en él, solo funciona lo que elijas abajo.")}
          >
            <BotonFantasma onClick={() => void invocar("potato_plus_entrar").catch(nada)}>{traducir("Entrar")}</BotonFantasma>
          </FilaOpcion>
          <h4>{traducir("Lo que sigue funcionando en")} POTATO MODE+</h4>
          <p className="texto-tenue">
            {traducir(
              "Por defecto, todo sigue funcionando. Apaga lo que no quieras para dejarle más equipo al juego: cada cosa encendida gasta un poco. Se nota la próxima vez que entres.",
            )}
          </p>
          {EXTRAS_PLUS.map((e) => {
            const activo = extras.includes(e.clave) || (e.clave === "horas" && extras.includes("copias"));
            return (
              <FilaOpcion key={e.clave} titulo={e.clave === "replay" ? e.nombre : traducir(e.nombre)}>
                <Interruptor
                  activo={activo}
                  color={color}
                  alCambiar={(si) => {
                    const nuevos = cambiarExtraPlus(extras, e.clave, si);
                    potato({ plus_extras: nuevos }, () => invocar("potato_plus_extras", { extras: nuevos }));
                  }}
                />
              </FilaOpcion>
            );
          })}
        </>
      )}
    </Bloque>
  );
}

function SeccionDatos(p: PropsSeccion) {
  const c = p.contribucion;
  const [activado, setActivado] = useState(c?.activado === true);
  const [sugerencias, setSugerencias] = useState(false);
  const [mensaje, setMensaje] = useState<{ texto: string; color: string } | null>(null);
  useEffect(() => setActivado(c?.activado === true), [c]);
  const color = "#ff3d8b";

  const importar = async () => {
    try {
      const r = await invocar("configuracion_importar");
      if (!r) return;
      const interfaz = objeto<Record<string, unknown>>(r.interfaz);
      if (interfaz) p.reemplazarAjustes(interfaz);
      const omitidos = r.omitidos ?? [];
      if (omitidos.length > 0) {
        setMensaje({
          texto: traducir("Copia recuperada, menos estos archivos, que no se podían leer y se han dejado como estaban: {lista}. Kestrun se reinicia…", {
            lista: omitidos.join(", "),
          }),
          color: AMARILLO,
        });
      } else {
        setMensaje({ texto: traducir("Copia recuperada. Kestrun se reinicia…"), color: VERDE });
      }
      // Long enough to read which files stayed as they were.
      setTimeout(() => void invocar("reiniciar_kestrun").catch(nada), omitidos.length > 0 ? 8000 : 2000);
    } catch (e) {
      setMensaje({ texto: textoDeError(e), color: AMARILLO });
    }
  };

  return (
    <>
      {c && (
        <Bloque titulo={traducir("Ayuda a mejorar Vornelle")} color={color}>
          <FilaOpcion titulo={traducir("Enviar rutas aprendidas, el hardware y los FPS medidos")}>
            <Interruptor
              activo={activado}
              color={color}
              alCambiar={(si) => {
                setActivado(si);
                void invocar("contribuir_cambiar", { activado: si }).catch(nada);
              }}
            />
          </FilaOpcion>
          <p className="texto-tenue">
            {traducir(
              "Anónimo: el nombre del juego, rutas tipo Documentos/My Games/Juego, los componentes del PC y, si mides FPS, el resumen de cada partida (FPS y ajustes gráficos). Nunca tus partidas, tu usuario ni números de serie.",
            )}
          </p>
          <p className="texto-tenue">{traducir("Con cada ruta nueva, también qué hay dentro: solo nombres de archivo anónimos y tamaños, nunca su contenido.")}</p>
          <p className="texto-tenue">{traducir("Si Kestrun falla, también el error (sin tu usuario ni tus carpetas).")}</p>
          {c.ultimo_envio && <p className="texto-tenue">{traducir("Último envío: {fecha}.", { fecha: c.ultimo_envio })}</p>}
          {c.error && (
            <p className="texto-aviso">
              {traducir("No se pudo enviar ({fecha}): {motivo}", { fecha: c.error_fecha ?? "", motivo: motivoContribucion(c.error) })}
            </p>
          )}
        </Bloque>
      )}
      <Bloque titulo={traducir("Sugerencias y problemas")} color={color}>
        <FilaOpcion titulo={traducir("Escribir al creador de Vornelle")} descripcion={traducir("Una idea, algo que echas en falta o algo que va mal.")}>
          <BotonFantasma onClick={() => setSugerencias(true)}>{traducir("Escribir")}</BotonFantasma>
        </FilaOpcion>
      </Bloque>
      <Bloque titulo={traducir("Tus datos")} color={color}>
        <FilaOpcion
          titulo={traducir("Copia de Kestrun")}
          descripcion={traducir(
            "Tus opciones, horas jugadas y resultados de Aimvyr y Benchvyr en un archivo, para pasarlos a otro PC o tras formatear. Con la nube conectada se guardan también solos en ella.",
          )}
        >
          <BotonFantasma
            onClick={() =>
              void invocar("configuracion_exportar").then(
                (r) => {
                  if (typeof r === "string" && r) setMensaje({ texto: traducir("Copia guardada en {ruta}", { ruta: r }), color: VERDE });
                },
                (e) => setMensaje({ texto: textoDeError(e), color: AMARILLO }),
              )
            }
          >
            {traducir("Guardar")}
          </BotonFantasma>
          <BotonFantasma onClick={() => void importar()}>{traducir("Recuperar")}</BotonFantasma>
          <BotonFantasma
            onClick={() =>
              void invocar("configuracion_volver_a_elegir").then(
                () => window.dispatchEvent(new Event("nube-elegir")),
                (e) => setMensaje({ texto: textoDeError(e), color: AMARILLO }),
              )
            }
          >
            {traducir("Elegir de la nube")}
          </BotonFantasma>
        </FilaOpcion>
        {mensaje && <Resultado texto={mensaje.texto} color={mensaje.color} />}
        <FilaOpcion
          titulo={traducir("Carpeta de datos de Kestrun")}
          descripcion={traducir("Ajustes, horas jugadas y registros. Útil si alguien te ayuda con un problema.")}
        >
          <BotonFantasma onClick={() => void invocar("abrir_datos").catch(nada)}>{traducir("Abrir")}</BotonFantasma>
        </FilaOpcion>
        <FilaOpcion titulo={traducir("Política de privacidad")} descripcion={traducir("Qué datos usa Kestrun y para qué.")}>
          <BotonFantasma onClick={() => void invocar("abrir_web", { url: POLITICA_PRIVACIDAD }).catch(nada)}>{traducir("Ver")}</BotonFantasma>
        </FilaOpcion>
      </Bloque>
      {sugerencias && <DialogoSugerencias alCerrar={() => setSugerencias(false)} />}
    </>
  );
}

/** The outcome line of "Enviar datos ahora". */
export function textoEnvio(r: unknown, estado: Contribucion | null): string {
  if (r === "enviado") return traducir("enviado");
  if (r === "nada nuevo") return traducir("nada nuevo que enviar");
  if (r === "desactivado") return traducir("«Ayuda a mejorar Vornelle» está desactivado");
  if (r === "en curso") return traducir("ya se estaba enviando");
  if (estado?.error) {
    const motivo = motivoContribucion(estado.error);
    return estado.error_detalle ? `${motivo} (${estado.error_detalle})` : motivo;
  }
  return typeof r === "string" ? r : JSON.stringify(r);
}

function SeccionTest(p: PropsSeccion) {
  const [salidas, setSalidas] = useState<Record<string, string>>({});
  const poner = (clave: string, texto: string) => setSalidas((s) => ({ ...s, [clave]: texto }));
  const probar = async (clave: string, fn: () => Promise<string>) => {
    poner(clave, "…");
    try {
      poner(clave, await fn());
    } catch (e) {
      poner(clave, textoDeError(e));
    }
  };
  const botones: { clave: string; texto: string; al: () => Promise<string> | void }[] = [
    {
      clave: "bd",
      texto: traducir("Bajar ya la BD pública"),
      al: async () => {
        const r = objeto<{ cambiada?: boolean; nombre?: string }>(await invocar("test_bd_publica"));
        const n = r?.nombre ?? "?";
        return r?.cambiada ? traducir("BD pública {n} (nueva, cargada)", { n }) : traducir("BD pública {n} (ya la tenías)", { n });
      },
    },
    {
      clave: "enviar",
      texto: traducir("Enviar datos ahora"),
      al: async () => {
        const r = await invocar("test_enviar_ahora");
        const estado = objeto<Contribucion>(await invocar("contribuir_estado").catch(() => null));
        return textoEnvio(r, estado);
      },
    },
    {
      clave: "ultimo",
      texto: traducir("Ver el último envío"),
      al: async () => {
        await invocar("test_ultimo_envio");
        return traducir("Abierto");
      },
    },
    {
      clave: "simular",
      texto: traducir("Simular versión nueva"),
      al: async () => {
        const actual = await invocar("version_app");
        window.dispatchEvent(
          new CustomEvent("vornelle-simular-version", {
            detail: {
              version: "26.99.0-beta.1",
              actual: typeof actual === "string" ? actual : "",
              simulada: true,
              notas: traducir("Simulación de Test interno: no se descarga ni se instala nada."),
            },
          }),
        );
        return traducir("Sale la ventana de actualizar en medio; luego queda el botón arriba a la derecha");
      },
    },
    {
      clave: "bienvenida",
      texto: traducir("Volver a ver la bienvenida"),
      al: async () => {
        await invocar("test_bienvenida");
        setTimeout(() => location.reload(), 600);
        return traducir("Recargando…");
      },
    },
    { clave: "tour", texto: traducir("Probar el tour"), al: () => void window.dispatchEvent(new Event("vornelle-tour")) },
    {
      clave: "caches",
      texto: traducir("Borrar cachés"),
      al: async () => {
        const n = await invocar("test_borrar_caches");
        return traducir("{n} archivos borrados (se nota al reiniciar)", { n: typeof n === "number" ? n : 0 });
      },
    },
    {
      clave: "datos",
      texto: traducir("Abrir carpeta de datos"),
      al: async () => {
        await invocar("abrir_datos");
        return traducir("Abierta");
      },
    },
  ];
  void p;
  return (
    <Bloque titulo={traducir("Herramientas de prueba")} color="#b06bff">
      <div className="rejilla-dos">
        {botones.map((b) => (
          <div key={b.clave} className="prueba-interna">
            <BotonNeon
              color="#b06bff"
              data-prueba={b.clave}
              onClick={() => {
                const r = b.al();
                if (r) void probar(b.clave, () => r);
              }}
            >
              {b.texto}
            </BotonNeon>
            <Resultado texto={salidas[b.clave] ?? null} />
          </div>
        ))}
      </div>
    </Bloque>
  );
}
