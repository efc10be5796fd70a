// The streaming page: choose where to stream, start and stop, follow each destination, preview
// and switch scenes, and every streaming setting. Everything shown comes from the native side.
import { useEffect, useState, type ReactNode } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Chip } from "../../../componentes/Chip";
import { Interruptor } from "../../../componentes/Controles";
import { Girador } from "../../../componentes/Girador";
import type { EstadoDirecto } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { leerDecimal, type Tecla } from "../grabador";
import { AjustesDirecto, type SubAjustes } from "./AjustesDirecto";
import { EditorEscenas } from "./EditorEscenas";
import {
  COLOR_SALUD,
  ETIQUETA_FORMATO,
  ROJO_DIRECTO,
  colorPlataforma,
  combinaciones,
  conMayuscula,
  ordenEscenas,
  porcentajePerdidas,
  subidaNecesaria,
  tiempoDirecto,
  unDecimal,
  alternarPlataforma,
} from "./reglas";
import { usarLogin } from "./TarjetaLogin";
import type { Destino, Escenas } from "./tipos";
import { usarDirecto, type Directo } from "./usarDirecto";
import "./directo.css";

/** A hotkey editor the embedding page lends for scene and element keys. */
export type EditorTecla = (p: { valor: Tecla | null; alCambiar: (t: Tecla | null) => void; ocupada: boolean; enUso: Tecla[]; nombre: string }) => ReactNode;

export interface PropsDirectos {
  acento: string;
  volumen?: ReactNode;
  /** The live encoder control, given the current choice and its setter. */
  codificador?: (valor: string, alCambiar: (v: string) => void) => ReactNode;
  teclaEscena?: { editor: ReactNode; texto: string };
  editorTecla?: EditorTecla;
  /** Scene ids (and scene/element positions) whose keys clash with other hotkeys. */
  chocan?: string[];
}

// A closed summary stays closed for as long as the front end runs.
let resumenCerrado = 0;

export default function PaginaDirectos(props: PropsDirectos) {
  const d = usarDirecto();
  if (!d.preparado) {
    return (
      <div className="centrado">
        <Girador color={props.acento} />
      </div>
    );
  }
  return <Contenido {...props} d={d} preparado={d.preparado} />;
}

type PropsContenido = PropsDirectos & { d: Directo; preparado: NonNullable<Directo["preparado"]> };

function Contenido(props: PropsContenido) {
  const { d, preparado, acento } = props;
  const estado = d.estado;
  const [pestana, setPestana] = useState<"directo" | "ajustes">("directo");
  const [sub, setSub] = useState<SubAjustes>("general");
  const [seleccionada, setSeleccionada] = useState<string | null>(null);
  const [editada, setEditada] = useState<string | null>(null);
  const [clave, setClave] = useState("");
  const [servidor, setServidor] = useState("");
  const [mbps, setMbps] = useState("");
  const [empezando, setEmpezando] = useState(false);
  const [, setCerrado] = useState(0);
  const [twitch] = usarLogin("twitch");
  const [kick] = usarLogin("kick");

  const elegidas = preparado.elegidas;
  const general = preparado.general;
  const destinos = preparado.destinos;
  const plataforma = (seleccionada && destinos.some((x) => x.id === seleccionada) ? seleccionada : null) ?? (destinos.some((x) => x.id === preparado.plataforma) ? preparado.plataforma : destinos[0]?.id);
  const destino = destinos.find((x) => x.id === plataforma);
  const plataformaEditada = editada && elegidas.includes(editada) ? editada : (elegidas[0] ?? "");

  // The server and Mbps fields follow the selected platform, and its Mbps any change elsewhere.
  useEffect(() => {
    if (!destino) return;
    setServidor(destino.servidor);
    setMbps(unDecimal(destino.mbps));
  }, [destino?.id, destino?.servidor, destino?.mbps]);

  const activo = !!estado?.activo;
  const probando = !!estado?.probando;
  const enDirecto = (id: string) => !!estado?.destinos.some((x) => x.id === id && x.activo);
  const nombreDe = (id: string) => destinos.find((x) => x.id === id)?.nombre ?? id;

  const seleccionar = (id: string) => {
    d.quitarError();
    setSeleccionada(id);
  };

  const empezar = async () => {
    d.quitarError();
    setEmpezando(true);
    try {
      if (destino && !enDirecto(destino.id)) {
        const m = leerDecimal(mbps);
        const r = await invocar("replay_directo_guardar", {
          plataforma: destino.id,
          servidor,
          clave: clave.trim() ? clave : null,
          mbps: m !== null && m > 0 ? m : destino.mbps,
          formato: destino.formato,
          resolucion: null,
          fps: null,
        });
        // The page never keeps a key once it is saved: only whether one is saved.
        setClave("");
        d.tomar(r);
      }
      await invocar("replay_directo_empezar", { plataformas: elegidas });
      await d.leerEstado();
    } catch (e) {
      d.ponerError(e);
    } finally {
      setEmpezando(false);
    }
  };

  const parar = (ya: boolean, id: string | null) =>
    invocar(ya ? "replay_directo_parar_ya" : "replay_directo_parar", { plataforma: id }).then(
      () => d.leerEstado(),
      (e) => d.ponerError(e),
    );

  const elegir = (id: string, si: boolean) => invocar("replay_directo_elegir", { plataformas: alternarPlataforma(elegidas, id, si) }).then(d.tomar, d.ponerError);

  const probar = (si: boolean) => invocar("replay_directo_probar", { si }).then(d.tomarEstado, d.ponerError);

  const irAConexiones = (id: string) => {
    seleccionar(id);
    setSub("conexiones");
    setPestana("ajustes");
  };

  return (
    <div className="pagina-directo" data-pagina="directo" style={{ ["--acento" as string]: acento }}>
      <nav className="directo-pestanas" role="tablist">
        {(
          [
            ["directo", traducir("Directo")],
            ["ajustes", traducir("Ajustes")],
          ] as const
        ).map(([p, t]) => (
          <Chip key={p} role="tab" aria-selected={pestana === p} activo={pestana === p} color={acento} data-pestana-directo={p} onClick={() => setPestana(p)}>
            {t}
          </Chip>
        ))}
      </nav>

      {pestana === "directo" && (
        <>
          <TarjetaDirecto
            {...props}
            estado={estado}
            empezando={empezando}
            empezar={empezar}
            parar={parar}
            probar={probar}
            enDirecto={enDirecto}
            nombreDe={nombreDe}
            twitch={twitch?.error || null}
            kick={kick?.error || null}
            alCerrarResumen={(fin) => {
              resumenCerrado = fin;
              setCerrado(fin);
            }}
          />
          {props.volumen && (
            <section className="directo-seccion">
              <h3 className="encabezado-seccion">{traducir("Volumen")}</h3>
              {props.volumen}
            </section>
          )}
          <section className="directo-seccion">
            <p className="texto-suave">
              {activo || probando
                ? traducir("Pulsa {tecla} en pleno directo (también dentro del juego) o toca ▶ en una escena.", { tecla: props.teclaEscena?.texto ?? "Alt + F7" })
                : traducir("Durante el directo: con {tecla} (también dentro del juego) o tocando ▶ en una escena. Cada directo empieza con la primera de la lista.", {
                    tecla: props.teclaEscena?.texto ?? "Alt + F7",
                  })}
            </p>
            <EditorEscenas
              d={d}
              acento={acento}
              escenas={preparado.escenas}
              elegidas={elegidas}
              plataforma={plataformaEditada}
              alPlataforma={setEditada}
              nombreDe={nombreDe}
              editorTecla={props.editorTecla}
              chocan={props.chocan ?? []}
            />
            <NotasTwitch escenas={preparado.escenas} elegidas={elegidas} avisar={general.aviso_twitch !== false} />
          </section>
          <DondeEmites
            destinos={destinos}
            elegidas={elegidas}
            escenas={preparado.escenas}
            enDirecto={enDirecto}
            elegir={elegir}
            irAConexiones={irAConexiones}
            enviarEscenas={d.enviarEscenas}
          />
        </>
      )}
      {pestana === "ajustes" && (
        <AjustesDirecto
          {...props}
          sub={sub}
          alSub={setSub}
          plataforma={plataforma ?? ""}
          seleccionar={seleccionar}
          clave={clave}
          setClave={setClave}
          servidor={servidor}
          setServidor={setServidor}
          enDirecto={enDirecto}
          irADirecto={() => setPestana("directo")}
        />
      )}
    </div>
  );
}

function NotasTwitch({ escenas, elegidas, avisar }: { escenas: Escenas; elegidas: string[]; avisar: boolean }) {
  if (!avisar || elegidas.length < 2 || !elegidas.includes("twitch")) return null;
  const chats = !!escenas.chat.twitch && !!escenas.chat.kick;
  const alertas = elegidas.includes("kick") && escenas.propias.some((p) => p.elementos.some((e) => e.tipo === "alertas" && e.on));
  return (
    <>
      {chats && <p className="directo-nota">{traducir("Twitch no deja poner en su directo los chats de otras plataformas si emites a la vez en ellas.")}</p>}
      {alertas && (
        <p className="directo-nota">{traducir("Twitch tampoco deja poner en su directo las alertas de otras plataformas: si emites a la vez, usa en Twitch una escena sin alertas.")}</p>
      )}
    </>
  );
}

// ---- the live card ----------------------------------------------------------------------------

type DestinoEstado = EstadoDirecto["destinos"][number];

function textoFase(x: DestinoEstado, ahora: number): string {
  const p = x.nombre;
  if (x.acaba > 0) return traducir("El directo en {plataforma} acaba en {tiempo}: se está mandando lo que falta", { plataforma: p, tiempo: tiempoDirecto((x.acaba - ahora) / 1000) });
  if (x.fase === "retraso") return traducir("Empieza en {plataforma} dentro de {tiempo} (retraso del directo)", { plataforma: p, tiempo: tiempoDirecto((x.empieza - ahora) / 1000) });
  if (x.fase === "conectando") return traducir("Conectando con {plataforma}…", { plataforma: p });
  if (x.fase === "reconectando") return traducir("Se ha cortado: volviendo a conectar con {plataforma}…", { plataforma: p });
  return traducir("En directo en {plataforma}", { plataforma: p });
}

const PALABRA_SALUD: Record<string, string> = { bien: "Va bien", justa: "Va justo", mal: "Va mal" };

function TarjetaDirecto(
  p: PropsContenido & {
    estado: EstadoDirecto | null;
    empezando: boolean;
    empezar: () => void;
    parar: (ya: boolean, id: string | null) => void;
    probar: (si: boolean) => void;
    enDirecto: (id: string) => boolean;
    nombreDe: (id: string) => string;
    twitch: string | null;
    kick: string | null;
    alCerrarResumen: (fin: number) => void;
  },
) {
  const { estado, preparado, d } = p;
  const ahora = d.ahora;
  const general = preparado.general;
  const elegidas = preparado.elegidas;
  const activo = !!estado?.activo;
  const probando = !!estado?.probando;
  const activos = estado?.destinos.filter((x) => x.activo) ?? [];
  const verPrevia = activo || probando || !!d.previa;
  const resumen = !activo && estado?.resumen && estado.resumen.fin !== resumenCerrado ? estado.resumen : null;

  const necesaria = subidaNecesaria(preparado.destinos, elegidas, general.igualar_calidad);
  const nCombinaciones = combinaciones(preparado.destinos, elegidas, general.igualar_calidad);
  const faltan = elegidas.filter((id) => !p.enDirecto(id));
  const colores = elegidas.map(colorPlataforma);
  const fondoBoton = colores.length > 1 ? `linear-gradient(to right, ${colores.join(", ")})` : (colores[0] ?? "#555");
  const textoBoton = elegidas.length === 1 && (elegidas[0] === "kick" || elegidas[0] === "tiktok") ? "#07080f" : "#ffffff";

  const fallos: string[] = [];
  if (estado?.escenas_rotas.length)
    fallos.push(traducir("No he podido pintar la escena {nombres}: sale un fondo oscuro y lo vuelvo a probar solo", { nombres: estado.escenas_rotas.join(", ") }));
  for (const [, error] of estado?.camara_errores ?? []) fallos.push(traducir("Cámara: {error}", { error }));
  for (const c of estado?.chat ?? []) if (!c.conectado && c.error) fallos.push(traducir("Chat de {plataforma}: {error}", { plataforma: conMayuscula(c.plataforma), error: c.error }));
  for (const a of estado?.alertas ?? []) if (!a.conectado && a.error) fallos.push(traducir("Alertas de {plataforma}: {error}", { plataforma: conMayuscula(a.plataforma), error: a.error }));
  if (p.twitch) fallos.push(traducir("Sesión de {plataforma}: {error}", { plataforma: "Twitch", error: p.twitch }));
  if (p.kick) fallos.push(traducir("Sesión de {plataforma}: {error}", { plataforma: "Kick", error: p.kick }));

  return (
    <section className="directo-tarjeta" data-directo={activo ? "si" : "no"}>
      <div className="directo-titulo">
        <h2>{traducir("Directo")}</h2>
        {/* Counted from the first destination on air: while the delay holds every one back there is none yet. */}
        {activo && estado && estado.desde > 0 && <span className="directo-reloj">{tiempoDirecto((ahora - estado.desde) / 1000)}</span>}
      </div>
      <p className="texto-suave">
        {traducir("Emite el juego que tengas abierto (o, si no hay ninguno, el escritorio) con la imagen y el sonido de «Ajustes generales». Todo el sonido va junto.")}
      </p>

      {verPrevia && (
        <figure className="directo-previa">
          <figcaption>
            {activo ? traducir("Lo que ven en el directo") : traducir("Vista previa (sin emitir: nadie lo ve)")}
            {activo && (
              <span className="insignia" style={{ background: ROJO_DIRECTO }}>
                {traducir("En directo")}
              </span>
            )}
          </figcaption>
          <div className="directo-previa-caja">
            {d.previa ? (
              <img src={d.previa} alt="" data-previa />
            ) : d.errorPrevia ? (
              <span className="directo-previa-error" data-previa-error>
                {d.errorPrevia}
              </span>
            ) : (
              <Girador color={p.acento} />
            )}
          </div>
        </figure>
      )}

      {activo && estado?.tapado && <p className="directo-nota">{traducir("Has salido del juego: se ve la escena de pausa hasta que vuelvas a él, para que no se vea lo demás.")}</p>}

      {activo &&
        activos.map((x) => (
          <div key={x.id} className="directo-destino" data-destino={x.id} data-fase={x.fase}>
            <span className="punto" style={{ background: colorPlataforma(x.id) }} />
            <span className="directo-fase">{textoFase(x, ahora)}</span>
            {x.fase === "directo" && (
              <>
                <span>{traducir("{real} de {mbps} Mbps enviados", { real: unDecimal(x.kbps / 1000), mbps: unDecimal(x.mbps) })}</span>
                <span>{ETIQUETA_FORMATO[x.formato] ?? x.formato}</span>
                {x.salud && (
                  <>
                    <span style={{ color: COLOR_SALUD[x.salud] }}>{traducir(PALABRA_SALUD[x.salud] ?? "Va bien")}</span>
                    <span>{traducir("Imágenes perdidas: {n} ({pct} %)", { n: x.perdidas, pct: unDecimal(porcentajePerdidas(x.perdidas, x.enviadas)) })}</span>
                    <span>{traducir("En cola: {s} s", { s: unDecimal(x.cola) })}</span>
                  </>
                )}
              </>
            )}
            {x.aviso && general.aviso_subida !== false && <span className="texto-aviso">{x.aviso}</span>}
            {x.acaba > 0 ? (
              <BotonFantasma onClick={() => p.parar(true, x.id)}>{traducir("Parar ya")}</BotonFantasma>
            ) : (
              activos.length > 1 && <BotonFantasma onClick={() => p.parar(false, x.id)}>{traducir("Parar aquí")}</BotonFantasma>
            )}
          </div>
        ))}

      {activo && estado?.grabacion && (
        <p className="directo-grabacion">
          <span className="punto" style={{ background: ROJO_DIRECTO }} /> {traducir("Grabando el directo")} · {tiempoDirecto(estado.grabacion.segundos)} ·{" "}
          {estado.grabacion.mb >= 1000 ? `${unDecimal(estado.grabacion.mb / 1000)} GB` : `${Math.round(estado.grabacion.mb)} MB`}
        </p>
      )}

      {resumen && (
        <div className="directo-resumen" data-resumen>
          <h3>{traducir("Resumen del directo")}</h3>
          <p>{traducir("Duración: {tiempo}", { tiempo: tiempoDirecto(resumen.segundos) })}</p>
          {resumen.destinos.map((r) => (
            <div key={r.id} className="directo-resumen-destino">
              <span className="punto" style={{ background: colorPlataforma(r.id) }} /> <b>{r.nombre}</b>
              {resumen.destinos.length > 1 && <span> · {tiempoDirecto(r.segundos)}</span>}
              <div>{traducir("Imágenes perdidas: {n} ({pct} %)", { n: r.perdidas, pct: unDecimal(porcentajePerdidas(r.perdidas, r.enviadas)) })}</div>
              <div>{traducir("Cortes: {n}", { n: r.cortes })}</div>
              {r.pico !== null && r.pico !== undefined ? (
                <div>{traducir("Pico de espectadores: {n}", { n: r.pico })}</div>
              ) : (
                <div title={traducir("Solo se sabe en Twitch y Kick, con la sesión iniciada.")}>{traducir("Pico de espectadores: no disponible")}</div>
              )}
              {r.error && <div className="texto-error">{r.error}</div>}
            </div>
          ))}
          <BotonFantasma onClick={() => p.alCerrarResumen(resumen.fin)}>{traducir("Cerrar")}</BotonFantasma>
        </div>
      )}

      <div className="fila-botones directo-botones">
        {activo ? (
          <>
            {activos.length > 0 && activos.every((x) => x.acaba > 0) ? (
              <BotonNeon color={ROJO_DIRECTO} onClick={() => p.parar(true, null)}>
                {traducir("Parar ya")}
              </BotonNeon>
            ) : (
              <BotonNeon color={ROJO_DIRECTO} data-parar onClick={() => p.parar(false, null)}>
                {activos.length > 1 ? traducir("Parar el directo en todas") : traducir("Parar el directo")}
              </BotonNeon>
            )}
            {faltan.length > 0 && (
              <BotonFantasma disabled={p.empezando} onClick={p.empezar}>
                {traducir("Empezar también en {plataformas}", { plataformas: faltan.map(p.nombreDe).join(", ") })}
              </BotonFantasma>
            )}
          </>
        ) : (
          <>
            <button
              type="button"
              className="directo-empezar"
              data-empezar
              disabled={p.empezando || elegidas.length === 0 || !preparado.disponible}
              style={{ background: fondoBoton, color: textoBoton }}
              onClick={p.empezar}
            >
              {elegidas.length === 0
                ? traducir("Elige dónde emitir.")
                : elegidas.length === 1
                  ? traducir("Empezar el directo en {plataforma}", { plataforma: p.nombreDe(elegidas[0]) })
                  : traducir("Empezar el directo en {plataformas}", { plataformas: elegidas.map(p.nombreDe).join(", ") })}
            </button>
            {preparado.disponible ? (
              <BotonFantasma data-probar onClick={() => p.probar(!probando)}>
                {probando ? traducir("Dejar de mirar") : traducir("Ver cómo queda (sin emitir)")}
              </BotonFantasma>
            ) : (
              <span className="texto-suave">{traducir("Los directos, por ahora, solo en Windows")}</span>
            )}
          </>
        )}
      </div>

      {elegidas.length > 0 && (
        <p className="directo-subida" data-subida>
          {traducir("Necesitas unos {mbps} Mbps de subida en tu internet (y algo de margen).", { mbps: unDecimal(necesaria) })}
        </p>
      )}
      {general.aviso_mbps !== false && nCombinaciones > 1 && (
        <p className="directo-nota">
          {traducir("Con Mbps, formatos, resoluciones o FPS distintos, la gráfica comprime la imagen {n} veces a la vez. Con los mismos en todas, solo una.", { n: nCombinaciones })}
        </p>
      )}
      {general.aviso_twitch !== false && elegidas.length > 1 && elegidas.includes("twitch") && (
        <p className="directo-nota">{traducir("Twitch deja emitir a la vez en otras plataformas si en Twitch se ve igual o mejor, y no deja juntar los chats en su directo.")}</p>
      )}
      {d.error && (
        <div className="texto-error" data-error-directo>
          {d.error}
        </div>
      )}
      {estado?.destinos
        .filter((x) => !x.activo && x.error)
        .map((x) => (
          <div key={x.id} className="texto-error" data-error-destino={x.id}>
            {/* A sentence that names the platform itself is not named twice. */}
            {x.error?.startsWith(x.nombre) ? x.error : `${x.nombre}: ${x.error}`}
          </div>
        ))}

      {fallos.length > 0 && (
        <div className="directo-fallos" data-fallos>
          <h3>{traducir("Qué falla")}</h3>
          {fallos.map((f) => (
            <p key={f}>{f}</p>
          ))}
          <BotonFantasma onClick={() => invocar("replay_directo_reprobar").catch(() => {})}>{traducir("Volver a probar")}</BotonFantasma>
        </div>
      )}
    </section>
  );
}

// ---- where to stream --------------------------------------------------------------------------

function DondeEmites(p: {
  destinos: Destino[];
  elegidas: string[];
  escenas: Escenas;
  enDirecto: (id: string) => boolean;
  elegir: (id: string, si: boolean) => void;
  irAConexiones: (id: string) => void;
  enviarEscenas: (e: Escenas) => void;
}) {
  const propias = ordenEscenas(p.escenas);
  const varias = propias.length > 1;
  return (
    <section className="directo-seccion" data-donde>
      <h3 className="encabezado-seccion">{traducir("Dónde emites")}</h3>
      {p.destinos.map((x) => {
        const elegida = p.elegidas.includes(x.id);
        const color = colorPlataforma(x.id);
        return (
          <div key={x.id} className="directo-donde" data-plataforma={x.id} style={elegida ? { background: `${color}22`, borderColor: color } : undefined}>
            <b>{x.nombre}</b>
            {p.enDirecto(x.id) && <span className="insignia">{traducir("En directo")}</span>}
            {x.tiene_clave ? (
              <span className="texto-suave">
                {x.de_sesion ? traducir("Conectada con tu cuenta") : traducir("Clave guardada")} · {unDecimal(x.mbps)} Mbps
              </span>
            ) : (
              <span className="texto-suave">
                {traducir("Falta conectar tu cuenta o pegar la clave de emisión.")}{" "}
                <BotonFantasma onClick={() => p.irAConexiones(x.id)}>{traducir("Ir a Conexiones")}</BotonFantasma>
              </span>
            )}
            {varias && (
              <select
                value={p.escenas.por_plataforma[x.id] ?? ""}
                onChange={(ev) => {
                  const por = { ...p.escenas.por_plataforma };
                  if (ev.target.value) por[x.id] = ev.target.value;
                  else delete por[x.id];
                  p.enviarEscenas({ ...p.escenas, por_plataforma: por });
                }}
              >
                <option value="">{traducir("La que pongas")}</option>
                {propias.map((s) => (
                  <option key={s.id} value={s.id}>
                    {(s.nombre || traducir("Sin nombre")) + (s.vertical ? ` (${traducir("vertical")})` : "")}
                  </option>
                ))}
              </select>
            )}
            <Interruptor activo={elegida} color={color} titulo={x.nombre} alCambiar={(si) => p.elegir(x.id, si)} />
          </div>
        );
      })}
      {varias && (
        <p className="texto-suave">
          {traducir(
            "La lista de al lado es la escena principal de esa plataforma: sale en vez de la primera de la lista (por ejemplo, una vertical en TikTok). Las demás escenas salen en todas las de su misma forma. Vale desde el próximo directo.",
          )}
        </p>
      )}
    </section>
  );
}
