// The HUD tab: what shows over games and where, its lines, look and styles, the batteries, the
// temperature warning, a live preview, and the layouts saved by name or replaced by later saves.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { AMARILLO, ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import type { AvisoTemp, EstadoFps, EstadoHud, Hud, HudElemento, HudPila } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { esLinux, esWindows } from "../../../plataforma";
import { copiarTexto } from "../../../portapapeles";
import { invocar, textoDeError } from "../../../puente";
import { registrarCambiosHud } from "../../cambiosHud";
import type { Juego } from "../../contexto";
import { DialogoSugerencias } from "../../BarraTitulo";
import { TarjetaSensores } from "../../sensores/TarjetaSensores";
import { Conector as TarjetaConector } from "../../opciones/TuPc";
import {
  letrasPrincipales,
  masLetras,
  plantillasDelEquipo,
  SECCIONES,
  TIPOS_APARATO,
  colocacion,
  escalaVista as escalaDeVista,
  origenVista,
  completarHud,
  editorDeEstado,
  esHw,
  filasVistaPrevia,
  hudCambiado,
  hudPorDefecto,
  nombreAparato,
  origenDato,
  plantillaElegida,
  textoInformeBaterias,
  type EditorHud,
  type LecturaHud,
} from "./hud";
import { ACENTO, Deslizador, DialogoCodigo, DialogoGuardados, ElegirJuegos, Fila, FilaAtajo, Muestras, Panel } from "./Piezas";

type Avisar = (texto: string, color: string) => void;

const INICIAL: EditorHud = { hud: hudPorDefecto(), activo: false, juegos: null, siempre: false, pantalla: "", en_juego: false };

export function PestanaHud({ visible, biblioteca, fondo, alAvisar }: { visible: boolean; biblioteca: Juego[]; fondo: string | null; alAvisar: Avisar }) {
  const [guardado, setGuardado] = useState<EstadoHud | null>(null);
  const [editor, setEditor] = useState<EditorHud>(INICIAL);
  const [probando, setProbando] = useState(false);
  const [lectura, setLectura] = useState<LecturaHud | null>(null);
  const [pantallas, setPantallas] = useState<[string, string][]>([]);
  const [fps, setFps] = useState<EstadoFps | null>(null);
  const [dialogo, setDialogo] = useState<"guardados" | "anteriores" | "importar" | null>(null);
  const [informe, setInforme] = useState<string | null>(null);
  const [fuentes, setFuentes] = useState<string[]>([]);
  const [escalaVista, setEscalaVista] = useState(1);

  const cargar = (e: EstadoHud) => {
    setGuardado(e);
    setEditor(editorDeEstado(e));
  };
  useEffect(() => {
    invocar("hud_estado").then(cargar, () => {});
    invocar("fps_estado").then(setFps, () => {});
    invocar("hud_fuentes").then(setFuentes, () => {});
  }, []);

  const guardadoEditor = guardado ? editorDeEstado(guardado) : null;
  const cambiado = hudCambiado(guardadoEditor, editor);
  const poner = (c: Partial<EditorHud>) => setEditor((e) => ({ ...e, ...c }));
  const ponerHud = (c: Partial<Hud>) => setEditor((e) => ({ ...e, hud: { ...e.hud, ...c } }));

  const guardar = async (): Promise<boolean> => {
    try {
      const { en_juego, ...resto } = editor;
      const e = await invocar("hud_guardar", { ...resto, enJuego: en_juego });
      cargar(e);
      alAvisar(traducir(editor.activo ? "HUD guardado: saldrá al jugar" : "HUD guardado (desactivado)"), VERDE);
      return true;
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
      return false;
    }
  };
  const guardarRef = useRef(guardar);
  guardarRef.current = guardar;
  useEffect(() => {
    registrarCambiosHud("hud", cambiado ? () => guardarRef.current() : null);
  }, [cambiado]);

  // The live reading, only while the tab shows and the window is not hidden; never more than once a second.
  const intervalo = Math.max(1000, editor.hud.intervalo_ms || 1000);
  useEffect(() => {
    if (!visible) return;
    invocar("hud_pantallas").then(setPantallas, () => {});
    let vivo = true;
    const leer = () => {
      if (document.hidden) return;
      invocar("hud_lectura").then((l) => vivo && setLectura(l), () => {});
    };
    leer();
    const t = setInterval(leer, intervalo);
    return () => {
      vivo = false;
      clearInterval(t);
    };
  }, [visible, intervalo]);

  // While the preview is on, the overlay shows what is being edited.
  const probandoRef = useRef(false);
  probandoRef.current = probando;
  useEffect(() => {
    if (probando) invocar("hud_probar", { hud: editor.hud }).catch(() => {});
  }, [probando, editor.hud]);
  useEffect(
    () => () => {
      invocar("hud_probar", { hud: null }).catch(() => {});
    },
    [],
  );
  const probar = () => {
    if (probando) invocar("hud_probar", { hud: null }).catch(() => {});
    setProbando(!probando);
  };

  const exportar = () => {
    const codigo = invocar("hud_exportar", { hud: editor.hud });
    return copiarTexto(codigo).then(
      () => alAvisar(traducir("Código copiado: pégalo donde quieras"), VERDE),
      () => codigo.then(() => alAvisar(traducir("No se pudo copiar al portapapeles"), ROJO), (e) => alAvisar(textoDeError(e), ROJO)),
    );
  };
  const importar = (codigo: string) =>
    invocar("hud_importar", { codigo }).then(
      (h) => {
        ponerHud(completarHud(h));
        setDialogo(null);
        alAvisar(traducir("HUD cargado: pulsa Guardar y aplicar para usarlo"), VERDE);
        return true;
      },
      (e) => {
        alAvisar(textoDeError(e), ROJO);
        return false;
      },
    );
  const copiarRegistro = () =>
    invocar("bateria_registro").then(
      async (t) => {
        if (t.trim() === "") return alAvisar(traducir("Todavía no hay nada apuntado: espera unos segundos y vuelve a pulsar"), AMARILLO);
        await copiarTexto(t).catch(() => alAvisar(traducir("No se pudo copiar al portapapeles"), ROJO));
        setInforme(textoInformeBaterias(traducir("Registro de las baterías del HUD:"), t));
      },
      (e) => alAvisar(textoDeError(e), ROJO),
    );

  const hud = editor.hud;
  const ponerSeccion = (i: number, c: Partial<HudElemento>) =>
    ponerHud({ elementos: hud.elementos.map((s, j) => (j === i ? { ...s, ...c } : s)) });
  const mover = (i: number, d: number) => {
    const l = [...hud.elementos];
    [l[i], l[i + d]] = [l[i + d], l[i]];
    ponerHud({ elementos: l });
  };
  const elegida = pantallas.some(([id]) => id === editor.pantalla) ? editor.pantalla : "";

  return (
    <div className="hud-pestana" hidden={!visible} data-pestana="hud">
      <div className="hud-columnas">
        <div className="hud-izquierda">
          <Panel titulo={null} prueba="hud-en-juegos">
            <Fila
              titulo={traducir("Mostrar el HUD al jugar")}
              descripcion={traducir("Sale encima del juego cuando está en pantalla completa o ventana sin bordes.")}
            >
              <Interruptor activo={editor.activo} color={ACENTO} alCambiar={(activo) => poner({ activo })} />
            </Fila>
            <ElegirJuegos juegos={editor.juegos} biblioteca={biblioteca} titulo={traducir("¿En qué juegos sale el HUD?")} alCambiar={(juegos) => poner({ juegos })} />
            <Fila titulo={traducir("Siempre en pantalla")} descripcion={traducir("También en el escritorio y con el juego en ventana, no solo al jugar.")}>
              <Interruptor activo={editor.siempre} color={ACENTO} alCambiar={(siempre) => poner({ siempre })} />
            </Fila>
            {esLinux && (
            <Fila
              titulo={traducir("Dibujar dentro del juego")}
              descripcion={traducir("El HUD y la mirilla se pintan en la imagen del propio juego, para cuando una ventana encima no se ve (una sesión Wayland o un juego a pantalla completa sin compositor). Solo en los juegos cuyos FPS se miden. Así sí van dentro del juego: algún anti-trampas podría no aceptarlo.")}
            >
              <Interruptor activo={editor.en_juego} color={ACENTO} alCambiar={(en_juego) => poner({ en_juego })} />
            </Fila>
            )}
            {pantallas.length > 1 && (
              <Fila titulo={traducir("Pantalla:")}>
                <select className="campo-texto" data-campo="pantalla" value={elegida} onChange={(e) => poner({ pantalla: e.target.value })}>
                  <option value="">{traducir("La del juego o la ventana activa")}</option>
                  {pantallas.map(([id, nombre]) => (
                    <option key={id} value={id}>
                      {nombre}
                    </option>
                  ))}
                </select>
              </Fila>
            )}
            <FilaAtajo cual="hud" />
            {!esWindows && (
              <p className="texto-tenue" data-aviso="compositor">
                {traducir(
                  "En Linux el HUD y la mirilla necesitan un compositor de ventanas (el del escritorio, o picom o xcompmgr) para verse transparentes; sin él tapan lo que hay debajo. Y salen en las grabaciones y los directos, como cualquier ventana.",
                )}
              </p>
            )}
          </Panel>
          {guardado && <AvisoTemperatura inicial={guardado.aviso_temp} alAvisar={alAvisar} />}
          <Panel titulo={traducir("Líneas")} prueba="lineas">
            {hud.elementos.map((s, i) => (
              <LineaSeccion
                key={s.id}
                seccion={s}
                primera={i === 0}
                ultima={i === hud.elementos.length - 1}
                lectura={lectura}
                alCambiar={(c) => ponerSeccion(i, c)}
                alMover={(d) => mover(i, d)}
              >
                {s.id === "bateria" && s.activo && (
                  <PanelBaterias pilas={hud.baterias} lectura={lectura} alCambiar={(baterias) => ponerHud({ baterias })} alCopiar={() => void copiarRegistro()} />
                )}
              </LineaSeccion>
            ))}
            <NotasLineas hud={hud} lectura={lectura} fps={fps} />
            <TarjetaSensores />
            <TarjetaConector />
          </Panel>
          <PanelAspecto hud={hud} fuentes={fuentes} alCambiar={ponerHud} />
        </div>
        <div className="hud-derecha">
          <h3 className="hud-panel-titulo">{traducir("Vista previa (datos de ahora)")}</h3>
          <div className="hud-fondo-vista" style={fondoVista(fondo)} data-prueba="vista-hud">
            <VistaHud hud={hud} lectura={lectura} alEscalar={setEscalaVista} />
          </div>
          <p className="texto-tenue">
            {escalaVista < 1
              ? traducir("Reducido para que quepa aquí: en la pantalla se verá a su tamaño.")
              : traducir("A tamaño real; la pantalla de verdad es más grande, así que la esquina queda más lejos.")}
          </p>
          <div className="hud-botones">
            <BotonFantasma data-accion="probar-hud" aria-pressed={probando} onClick={probar}>
              {probando ? traducir("Quitar de la pantalla") : traducir("Probar en pantalla")}
            </BotonFantasma>
            <BotonNeon color={ACENTO} data-accion="guardar-hud" disabled={!cambiado} onClick={() => void guardar()}>
              {traducir("Guardar y aplicar")}
            </BotonNeon>
            <BotonFantasma data-accion="mis-hud" onClick={() => setDialogo("guardados")}>
              {traducir("Mis HUD ({n})", { n: guardado?.guardados.length ?? 0 })}
            </BotonFantasma>
            <BotonFantasma data-accion="anteriores-hud" onClick={() => setDialogo("anteriores")}>
              {traducir("Anteriores ({n})", { n: guardado?.anteriores.length ?? 0 })}
            </BotonFantasma>
            <BotonFantasma data-accion="exportar-hud" onClick={() => void exportar()}>
              {traducir("Exportar código")}
            </BotonFantasma>
            <BotonFantasma data-accion="importar-hud" onClick={() => setDialogo("importar")}>
              {traducir("Importar código")}
            </BotonFantasma>
          </div>
          <p className="texto-tenue">
            {/* Drawn inside the game, it does go in, and shows in exclusive full screen too. */}
            {editor.en_juego
              ? traducir(
                  "Las lecturas solo se hacen mientras se ve (salvo la batería de los aparatos, que el icono de la bandeja mira cada 30 s; jugando sin esa línea en el HUD, cada 5 minutos).",
                )
              : traducir(
                  "Como la mirilla, no se mete dentro del juego: no da problemas con los anti-trampas. Las lecturas solo se hacen mientras se ve (salvo la batería de los aparatos, que el icono de la bandeja mira cada 30 s; jugando sin esa línea en el HUD, cada 5 minutos). No se ve en pantalla completa exclusiva.",
                )}
          </p>
        </div>
      </div>
      {(dialogo === "guardados" || dialogo === "anteriores") && guardado && (
        <DialogoGuardados
          titulo={dialogo === "guardados" ? traducir("Mis HUD") : traducir("HUD anteriores")}
          subtitulo={
            dialogo === "guardados"
              ? traducir("Guarda el actual con un nombre para volver a él cuando quieras.")
              : traducir("Cada vez que guardas uno distinto, el de antes se queda aquí (los 20 últimos).")
          }
          entradas={dialogo === "guardados" ? guardado.guardados : guardado.anteriores}
          vacio={dialogo === "guardados" ? traducir("Todavía no has guardado ninguno.") : traducir("Aún no hay anteriores: aparecen al guardar un HUD distinto.")}
          nombreVacio={() => "HUD"}
          placeholder={traducir("Nombre (p. ej. «Competitivo»)")}
          columnas={2}
          dibujo={(e) => (
            <div className="hud-fondo-vista hud-fondo-tarjeta">
              <VistaHud hud={{ ...completarHud(e.hud), posicion: "arriba_izq", margen_x: 8, margen_y: 8 }} lectura={lectura} />
            </div>
          )}
          alGuardar={
            dialogo === "guardados" ? (nombre) => invocar("hud_guardar_nombre", { nombre, hud: editor.hud }).then(setGuardado, () => {}) : undefined
          }
          alUsar={(e) => {
            ponerHud(completarHud(e.hud));
            setDialogo(null);
          }}
          alRenombrar={(indice, nombre) => invocar("hud_renombrar", { lista: dialogo, indice, nombre }).then(setGuardado, () => {})}
          alBorrar={(indice) => invocar("hud_borrar", { lista: dialogo, indice }).then(setGuardado, () => {})}
          alCerrar={() => setDialogo(null)}
        />
      )}
      {dialogo === "importar" && (
        <DialogoCodigo
          titulo={traducir("Importar código de HUD")}
          subtitulo={traducir("Pega el código que te han pasado (empieza por VRNQ-HUD-).")}
          placeholder="VRNQ-HUD-…"
          alCargar={importar}
          alCerrar={() => setDialogo(null)}
        />
      )}
      {informe !== null && <DialogoSugerencias tipo="problema" texto={informe} alCerrar={() => setInforme(null)} />}
    </div>
  );
}

export function fondoVista(fondo: string | null): CSSProperties {
  return fondo
    ? { backgroundImage: `url("${encodeURI(fondo)}")`, backgroundSize: "cover", backgroundPosition: "center" }
    : { background: "linear-gradient(135deg, #1a1f33, #0b0d16 60%, #201018)" };
}

function AvisoTemperatura({ inicial, alAvisar }: { inicial: AvisoTemp | null | undefined; alAvisar: Avisar }) {
  const [aviso, setAviso] = useState<AvisoTemp>(() => inicial ?? { activo: true, gpu: 85, cpu: 95 });
  const enviado = useRef(aviso);
  const primero = useRef(true);
  useEffect(() => {
    if (primero.current) {
      primero.current = false;
      return;
    }
    const t = setTimeout(() => {
      const e = enviado.current;
      if (e.activo === aviso.activo && e.gpu === aviso.gpu && e.cpu === aviso.cpu) return;
      invocar("hud_aviso_temp", { aviso }).then(
        () => (enviado.current = aviso),
        (e) => alAvisar(textoDeError(e), ROJO),
      );
    }, 500);
    return () => clearTimeout(t);
  }, [aviso, alAvisar]);
  const poner = (c: Partial<AvisoTemp>) => setAviso((a) => ({ ...a, ...c }));
  return (
    <Panel titulo={traducir("Avisos de temperatura")} prueba="aviso-temp">
      <Fila
        titulo={traducir("Si la gráfica o el procesador pasan de estos grados mientras juegas, sale un aviso en el juego: en el HUD o, si no lo tienes, arriba en el centro.")}
      >
        <Interruptor activo={aviso.activo} color={ACENTO} alCambiar={(activo) => poner({ activo })} />
      </Fila>
      <div className={aviso.activo ? "" : "hud-tenue"}>
        <Fila titulo={traducir("Gráfica")}>
          <Deslizador nombre="aviso-gpu" valor={aviso.gpu} min={50} max={110} sufijo="°C" alCambiar={(gpu) => poner({ gpu })} />
        </Fila>
        <Fila titulo={traducir("Procesador")}>
          <Deslizador nombre="aviso-cpu" valor={aviso.cpu} min={50} max={110} sufijo="°C" alCambiar={(cpu) => poner({ cpu })} />
        </Fila>
      </div>
    </Panel>
  );
}

function LineaSeccion({
  seccion,
  primera,
  ultima,
  lectura,
  alCambiar,
  alMover,
  children,
}: {
  seccion: HudElemento;
  primera: boolean;
  ultima: boolean;
  lectura: LecturaHud | null;
  alCambiar: (c: Partial<HudElemento>) => void;
  alMover: (d: number) => void;
  children?: React.ReactNode;
}) {
  const tipo = SECCIONES[seccion.id];
  const origen = (clave: string) => {
    const o = origenDato(seccion.id, clave, lectura);
    return o === "sistema"
      ? esWindows
        ? traducir("Lo da Windows")
        : traducir("Lo da el sistema")
      : o === "ninguno"
        ? traducir("Ahora mismo no lo da ningún programa abierto")
        : traducir("Sale de: {programa}", { programa: o.programa });
  };
  return (
    <div className={`hud-linea${seccion.activo ? "" : " hud-tenue"}`} data-seccion={seccion.id}>
      <div className="hud-linea-cabeza">
        <button type="button" className="enlace" disabled={primera} aria-label={traducir("Subir")} onClick={() => alMover(-1)}>
          ▲
        </button>
        <button type="button" className="enlace" disabled={ultima} aria-label={traducir("Bajar")} onClick={() => alMover(1)}>
          ▼
        </button>
        <Interruptor activo={seccion.activo} color={seccion.color} alCambiar={(activo) => alCambiar({ activo })} />
        <strong className="hud-linea-titulo">{tipo ? traducir(tipo.titulo) : seccion.id}</strong>
        {seccion.id !== "bateria" && (
          <input
            className="campo-texto hud-etiqueta"
            data-campo="etiqueta"
            maxLength={8}
            placeholder={traducir("Sin nombre")}
            title={traducir("Lo que se ve delante de los datos")}
            style={{ color: seccion.color }}
            value={seccion.etiqueta}
            onChange={(e) => alCambiar({ etiqueta: e.target.value })}
          />
        )}
        <input type="color" title={traducir("Color de la etiqueta")} value={/^#[0-9a-f]{6}$/i.test(seccion.color) ? seccion.color : "#ffffff"} onChange={(e) => alCambiar({ color: e.target.value })} />
      </div>
      {tipo && tipo.claves.length > 0 && (
        <div className="fila-chips">
          {tipo.claves.map((c) => {
            const on = seccion.datos.includes(c.clave);
            return (
              <button
                key={c.clave}
                type="button"
                className={`chip${on ? " chip-activo" : ""}`}
                style={{ ["--acento" as string]: seccion.color }}
                aria-pressed={on}
                data-dato={c.clave}
                title={seccion.id === "replay" ? undefined : origen(c.clave)}
                onClick={() => alCambiar({ datos: on ? seccion.datos.filter((d) => d !== c.clave) : [...seccion.datos, c.clave] })}
              >
                {traducir(c.nombre)}
                {esHw(seccion.id, c.clave) && (
                  <sup className="hud-hw" title={traducir("Este dato necesita los sensores avanzados o un programa de sensores (HWiNFO, LibreHardwareMonitor o MSI Afterburner)")}>
                    HW
                  </sup>
                )}
              </button>
            );
          })}
        </div>
      )}
      {seccion.id === "portatil" && seccion.activo && lectura && !lectura.bateria_equipo && (
        <p className="texto-tenue">{traducir("Este equipo no tiene batería: la línea no saldrá (en un portátil o una Steam Deck, sí).")}</p>
      )}
      {seccion.id === "replay" && (
        <p className="texto-tenue">{traducir("Solo sale mientras grabas y unos segundos al guardar un clip. Si no usas el HUD, sale arriba en el centro.")}</p>
      )}
      {children}
    </div>
  );
}

function NotasLineas({ hud, lectura, fps }: { hud: Hud; lectura: LecturaHud | null; fps: EstadoFps | null }) {
  const fpsOn = hud.elementos.some((s) => s.id === "fps" && s.activo);
  const pideHw = hud.elementos.some((s) => s.activo && s.datos.some((d) => esHw(s.id, d)));
  return (
    <>
      {fps && (!fps.activado || !fps.permiso) && fpsOn && (
        <p className="texto-tenue">{traducir("Para ver los FPS hay que activar la medición de FPS en Opciones → Tu PC (si no, sale «—»).")}</p>
      )}
      {lectura && lectura.programas.length === 0 && pideHw ? (
        <div className="hud-caja-amarilla" data-aviso="hw">
          <p>{traducir("Los datos marcados con HW necesitan los sensores avanzados (abajo) o un programa de sensores abierto, y ahora no hay ninguno.")}</p>
          {esWindows && (
            <ul>
              <li>{traducir("HWiNFO: con la ventana de sensores y «Compatibilidad con memoria compartida» marcada en Ajustes (en la versión gratis se apaga cada 12 horas).")}</li>
              <li>{traducir("LibreHardwareMonitor: Options → Remote Web Server → Run.")}</li>
              <li>{traducir("MSI Afterburner: basta con tenerlo abierto.")}</li>
            </ul>
          )}
          <p>
            {esWindows
              ? traducir("HWMonitor no sirve: no comparte sus datos con otros programas. Mientras tanto salen como «—» (o se ocultan, si lo eliges abajo).")
              : traducir("Mientras tanto salen como «—» (o se ocultan, si lo eliges abajo).")}
          </p>
        </div>
      ) : (
        <p className="texto-tenue">
          {esWindows
            ? traducir(
                "Los datos marcados con HW se leen de los sensores avanzados (PawnIO), HWiNFO, LibreHardwareMonitor o MSI Afterburner (el primero que lo tenga); el resto los da Windows. Pasa el ratón por un dato para ver de dónde sale.",
              )
            : traducir("Los datos marcados con HW se leen de los sensores avanzados; el resto los da el sistema. Pasa el ratón por un dato para ver de dónde sale.")}
          {lectura && lectura.programas.length > 0 && ` ${traducir("Abiertos ahora:")} ${lectura.programas.join(", ")}.`}
        </p>
      )}
    </>
  );
}

const AYUDAS_BATERIA = [
  {
    si: (id: string) => /^steelseries:steelseries arctis (7|pro|pro gamedac)$/.test(id),
    texto: "Ayúdame con el micro de los SteelSeries Arctis 7: con esta ventana abierta, pulsa el botón del micro 5 veces, esperando 3 segundos entre cada una. Luego pulsa «Copiar registro» y envíamelo.",
  },
  {
    si: (id: string, nivel: number | null) => id.startsWith("razer:") && nivel === null,
    texto: "Cascos Razer sin batería: con los cascos encendidos, pulsa «Copiar registro» y envíamelo: con eso se podrán añadir.",
  },
  {
    si: (id: string) => id.startsWith("mando:"),
    texto: "Mandos que no dicen su batería de verdad: con el mando encendido, conéctalo al cargador unos segundos y desconéctalo, espera 30 segundos y pulsa «Copiar registro». Envíamelo: con eso se podrá añadir.",
  },
  {
    si: (id: string) => id.startsWith("8bitdo:"),
    texto: "Teclado 8BitDo por el receptor USB: 8BitDo no ha publicado cómo pedirle la batería. Con el teclado encendido, pulsa «Copiar registro» y envíamelo: con eso se podrá añadir.",
  },
];
export const TEXTOS_BATERIAS = AYUDAS_BATERIA.map((a) => a.texto);

function PanelBaterias({
  pilas,
  lectura,
  alCambiar,
  alCopiar,
}: {
  pilas: HudPila[];
  lectura: LecturaHud | null;
  alCambiar: (p: HudPila[]) => void;
  alCopiar: () => void;
}) {
  const aparatos = lectura?.baterias ?? [];
  const sueltas = pilas.filter((p) => !aparatos.some((a) => a.id === p.id));
  const cambiar = (id: string, c: Partial<HudPila>) =>
    alCambiar(pilas.some((p) => p.id === id) ? pilas.map((p) => (p.id === id ? { ...p, ...c } : p)) : [...pilas, { id, nombre: "", activo: true, ...c }]);
  const ayudas = AYUDAS_BATERIA.filter((a) => aparatos.some((b) => a.si(b.id, b.nivel)));
  const fila = (id: string, pila: HudPila | undefined, placeholder: string, descripcion: React.ReactNode, extra?: React.ReactNode) => (
    <li key={id} className={pila && !pila.activo ? "hud-tenue" : ""} data-aparato={id}>
      <Interruptor activo={pila?.activo !== false} color={ACENTO} alCambiar={(activo) => cambiar(id, { activo })} />
      <input
        className="campo-texto"
        maxLength={16}
        title={traducir("El nombre que se ve en el HUD")}
        placeholder={placeholder}
        value={pila?.nombre ?? ""}
        onChange={(e) => cambiar(id, { nombre: e.target.value })}
      />
      <span>{descripcion}</span>
      {extra}
    </li>
  );
  return (
    <div className="hud-baterias" data-panel="baterias">
      {aparatos.length === 0 && sueltas.length === 0 ? (
        <p className="texto-tenue">{traducir("Buscando aparatos con batería… (tarda unos segundos)")}</p>
      ) : (
        <ul>
          {aparatos.map((b) => {
            const pila = pilas.find((p) => p.id === b.id);
            const nivel = b.nivel !== null ? `${b.nivel} %` : b.cargando ? "" : "—";
            return fila(
              b.id,
              pila,
              nombreAparato(b, undefined, traducir),
              <>
                {`${b.nombre} · ${nivel}${b.cargando ? " ⚡" : ""}${b.micro === null ? "" : b.micro ? " · MIC ON" : " · MIC OFF"}`}
                {b.aviso && <span style={{ color: AMARILLO, display: "block" }}>{b.aviso}</span>}
              </>,
            );
          })}
          {sueltas.map((p) =>
            fila(
              p.id,
              p,
              traducir("Sin nombre"),
              `${p.id.slice(p.id.indexOf(":") + 1)} · ${traducir("no conectado ahora")}`,
              <button type="button" className="enlace" title={traducir("Olvidar este aparato")} aria-label={traducir("Olvidar este aparato")} onClick={() => alCambiar(pilas.filter((q) => q.id !== p.id))}>
                ✕
              </button>,
            ),
          )}
        </ul>
      )}
      {ayudas.length > 0 && (
        <div className="hud-caja-amarilla">
          {ayudas.map((a) => (
            <p key={a.texto}>{traducir(a.texto)}</p>
          ))}
          <BotonFantasma data-accion="copiar-registro" onClick={alCopiar}>
            {traducir("Copiar registro")}
          </BotonFantasma>
        </div>
      )}
      <p className="texto-tenue">
        {esWindows
          ? traducir(
              "Bluetooth (lo que enseña Windows), mandos de Xbox (adaptador o Bluetooth), PlayStation y Switch (también 8BitDo), cascos Corsair (VOID, HS70, HS80 MAX), SteelSeries Arctis, HyperX Cloud, Razer y Logitech G, ratones y teclados Razer y Logitech, y ratones VXE, ATK, Pulsar y Hitscan. Si a un aparato le queda 15 % o menos, sale en rojo. MIC OFF: micro levantado (silenciado).",
            )
          : traducir(
              "Bluetooth (lo que enseña el sistema), mandos de Xbox (adaptador o Bluetooth), PlayStation y Switch (también 8BitDo), cascos Corsair (VOID, HS70, HS80 MAX), SteelSeries Arctis, HyperX Cloud, Razer y Logitech G, ratones y teclados Razer y Logitech, y ratones VXE, ATK, Pulsar y Hitscan. Si a un aparato le queda 15 % o menos, sale en rojo. MIC OFF: micro levantado (silenciado).",
            )}{" "}
        <button type="button" className="enlace" data-accion="copiar-registro-pie" onClick={alCopiar}>
          {traducir("Copiar registro")}
        </button>
      </p>
    </div>
  );
}

const ESQUINAS = [
  ["arriba_izq", "↖ Arriba izq."],
  ["arriba_centro", "↑ Arriba"],
  ["arriba_der", "↗ Arriba der."],
  ["abajo_izq", "↙ Abajo izq."],
  ["abajo_centro", "↓ Abajo"],
  ["abajo_der", "↘ Abajo der."],
] as const;
const INTERVALOS = [
  [250, "0,25 s"],
  [500, "0,5 s"],
  [1000, "1 s"],
  [2000, "2 s"],
] as const;
const RADIOS = [
  [-1, "Automáticas"],
  [0, "Rectas"],
  [6, "Poco redondas"],
  [12, "Redondas"],
  [20, "Muy redondas"],
] as const;
export const TEXTOS_ASPECTO = [...ESQUINAS.map((e) => e[1]), ...RADIOS.map((r) => r[1])];

function Chips<T extends string | number | boolean>({ opciones, valor, alElegir, campo }: { opciones: readonly (readonly [T, string])[]; valor: T; alElegir: (v: T) => void; campo: string }) {
  return (
    <div className="fila-chips" data-campo={campo}>
      {opciones.map(([v, nombre]) => (
        <button key={String(v)} type="button" className={`chip${v === valor ? " chip-activo" : ""}`} style={{ ["--acento" as string]: ACENTO }} aria-pressed={v === valor} onClick={() => alElegir(v)}>
          {nombre}
        </button>
      ))}
    </div>
  );
}

function PanelAspecto({ hud, fuentes, alCambiar }: { hud: Hud; fuentes: string[]; alCambiar: (c: Partial<Hud>) => void }) {
  const letras = masLetras(fuentes);
  const principales = letrasPrincipales(fuentes);
  const plantillas = plantillasDelEquipo(fuentes);
  return (
    <>
      <Panel titulo={traducir("Aspecto")} prueba="aspecto">
        <Fila titulo={traducir("Esquina")}>
          <Chips campo="posicion" opciones={ESQUINAS.map(([v, n]) => [v as string, traducir(n)] as const)} valor={hud.posicion} alElegir={(posicion) => alCambiar({ posicion })} />
        </Fila>
        <Fila titulo={traducir("Margen lateral")}>
          <Deslizador nombre="margen_x" valor={hud.margen_x} min={0} max={400} sufijo="px" alCambiar={(margen_x) => alCambiar({ margen_x })} />
        </Fila>
        <Fila titulo={traducir("Margen vertical")}>
          <Deslizador nombre="margen_y" valor={hud.margen_y} min={0} max={400} sufijo="px" alCambiar={(margen_y) => alCambiar({ margen_y })} />
        </Fila>
        <Fila titulo={traducir("Forma")}>
          <Chips
            campo="horizontal"
            opciones={[
              [false, traducir("Una línea por dato")],
              [true, traducir("Todo en una línea")],
            ]}
            valor={hud.horizontal}
            alElegir={(horizontal) => alCambiar({ horizontal })}
          />
        </Fila>
        <Fila titulo={traducir("Tamaño letra")}>
          <Deslizador nombre="tam" valor={hud.tam} min={8} max={48} sufijo="px" alCambiar={(tam) => alCambiar({ tam })} />
        </Fila>
        <Fila titulo={traducir("Letra")}>
          <Chips campo="fuente" opciones={principales.map((f) => [f, f] as const)} valor={hud.fuente} alElegir={(fuente) => alCambiar({ fuente })} />
        </Fila>
        <Fila titulo={traducir("Negrita")}>
          <Interruptor activo={hud.negrita} color={ACENTO} alCambiar={(negrita) => alCambiar({ negrita })} />
        </Fila>
        <Fila titulo={traducir("Color datos")}>
          <Muestras nombre="color_valor" valor={hud.color_valor} alCambiar={(color_valor) => alCambiar({ color_valor })} />
        </Fila>
        <Fila titulo={traducir("Fondo")}>
          <Deslizador nombre="fondo" valor={hud.fondo} min={0} max={100} sufijo="%" alCambiar={(fondo) => alCambiar({ fondo })} />
        </Fila>
        {hud.fondo > 0 && (
          <Fila titulo={traducir("Color fondo")}>
            <Muestras nombre="color_fondo" extra={["#07080f", "#000000"]} valor={hud.color_fondo} alCambiar={(color_fondo) => alCambiar({ color_fondo })} />
          </Fila>
        )}
        <Fila titulo={traducir("Borde letras")}>
          <Interruptor activo={hud.sombra} color={ACENTO} alCambiar={(sombra) => alCambiar({ sombra })} />
        </Fila>
        <Fila titulo={traducir("Ocultar líneas sin datos")}>
          <Interruptor activo={hud.ocultar_sin_datos} color={ACENTO} alCambiar={(ocultar_sin_datos) => alCambiar({ ocultar_sin_datos })} />
        </Fila>
        <Fila titulo={traducir("Actualizar cada")}>
          <Chips campo="intervalo_ms" opciones={INTERVALOS} valor={hud.intervalo_ms} alElegir={(intervalo_ms) => alCambiar({ intervalo_ms })} />
        </Fila>
      </Panel>
      <Panel titulo={traducir("Estilos")} prueba="estilos">
        <Fila titulo={traducir("Plantillas")}>
          <div className="fila-chips" data-campo="plantillas">
            {plantillas.map((p) => {
              const on = plantillaElegida(p, hud);
              return (
                <button key={p.nombre} type="button" className={`chip${on ? " chip-activo" : ""}`} style={{ ["--acento" as string]: ACENTO }} aria-pressed={on} onClick={() => alCambiar(p.valores)}>
                  {traducir(p.nombre)}
                </button>
              );
            })}
          </div>
        </Fila>
        <Fila titulo={traducir("Más letras")}>
          <select className="campo-texto" data-campo="mas-letras" value={letras.includes(hud.fuente) ? hud.fuente : ""} onChange={(e) => e.target.value && alCambiar({ fuente: e.target.value })}>
            <option value="">{traducir("Elegir…")}</option>
            {letras.map((f) => (
              <option key={f} value={f} style={{ fontFamily: `"${f}"` }}>
                {f}
              </option>
            ))}
          </select>
        </Fila>
        <Fila titulo={traducir("Esquinas")}>
          <Chips campo="radio" opciones={RADIOS.map(([v, n]) => [v as number, traducir(n)] as const)} valor={hud.radio} alElegir={(radio) => alCambiar({ radio })} />
        </Fila>
        <Fila titulo={traducir("Opacidad letras")}>
          <Deslizador nombre="opacidad_texto" valor={hud.opacidad_texto ?? 100} min={10} max={100} sufijo="%" alCambiar={(opacidad_texto) => alCambiar({ opacidad_texto })} />
        </Fila>
      </Panel>
    </>
  );
}

function hexAlfa(color: string, alfa: number): string {
  const m = /^#?([0-9a-f]{6})/i.exec(color);
  const v = m ? parseInt(m[1], 16) : 0;
  return `rgba(${(v >> 16) & 255}, ${(v >> 8) & 255}, ${v & 255}, ${alfa})`;
}

/** The HUD's box drawn by the page, from the edited layout and the last reading. */
export function VistaHud({ hud, lectura, alEscalar }: { hud: Hud; lectura: LecturaHud | null; alEscalar?: (escala: number) => void }) {
  const filas = filasVistaPrevia(hud, lectura, new Date(), traducir);
  const margen = Math.round(hud.tam * 0.55);
  const conEtiqueta = filas.some((f) => f.etiqueta);
  const ref = useRef<HTMLDivElement>(null);
  const [escala, setEscala] = useState(1);
  // Measured after each change: a big layout is shrunk into the preview instead of cut at its edges.
  useLayoutEffect(() => {
    const c = ref.current;
    const area = c?.parentElement;
    if (!c || !area) return;
    const e = escalaDeVista(hud, { ancho: c.offsetWidth, alto: c.offsetHeight }, { ancho: area.clientWidth, alto: area.clientHeight });
    if (e !== escala) {
      setEscala(e);
      alEscalar?.(e);
    }
  });
  const sitio = colocacion(hud);
  const caja: CSSProperties = {
    position: "absolute",
    ...sitio,
    ...(escala < 1 ? { transform: `${sitio.transform ?? ""} scale(${escala})`.trim(), transformOrigin: origenVista(hud) } : {}),
    padding: margen,
    borderRadius: hud.radio >= 0 ? hud.radio : Math.max(3, hud.tam * 0.45),
    background: hud.fondo > 0 ? hexAlfa(hud.color_fondo, hud.fondo / 100) : "none",
    fontFamily: `"${hud.fuente}", sans-serif`,
    fontSize: hud.tam,
    fontWeight: hud.negrita ? 700 : 400,
    lineHeight: 1.15,
    opacity: (hud.opacidad_texto ?? 100) / 100,
    textShadow: hud.sombra ? "-1px -1px 0 #000, 1px -1px 0 #000, -1px 1px 0 #000, 1px 1px 0 #000" : "none",
    whiteSpace: "nowrap",
    ...(hud.horizontal
      ? { display: "flex", gap: margen * 2 }
      : { display: "grid", gridTemplateColumns: conEtiqueta ? "auto auto" : "auto", columnGap: margen, rowGap: hud.tam * 0.15 }),
  };
  return (
    <div ref={ref} style={caja} className="hud-caja" data-prueba="caja-hud" data-escala={escala}>
      {filas.map((f, i) =>
        hud.horizontal ? (
          <span key={i} data-fila={f.id} style={{ display: "flex", gap: margen }}>
            {f.etiqueta && <span style={{ color: f.color }}>{f.etiqueta}</span>}
            <span style={{ color: hud.color_valor }}>{f.valor}</span>
          </span>
        ) : (
          <FilaVistaVertical key={i} id={f.id} etiqueta={f.etiqueta} color={f.color} valor={f.valor} conEtiqueta={conEtiqueta} colorValor={hud.color_valor} />
        ),
      )}
    </div>
  );
}

function FilaVistaVertical({ id, etiqueta, color, valor, conEtiqueta, colorValor }: { id: string; etiqueta: string; color: string; valor: string; conEtiqueta: boolean; colorValor: string }) {
  return (
    <>
      {conEtiqueta && <span style={{ color }}>{etiqueta}</span>}
      <span style={{ color: colorValor }} data-fila={id}>
        {valor}
      </span>
    </>
  );
}

export { TIPOS_APARATO };
