// The scene editor: the scene list, each platform's scene set, a canvas where the elements are
// moved and resized with the pointer, the element list and the properties of the scene and of
// the selected element; then the chat on screen. Every change is sent whole and the answer shown.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { LineasChat } from "./ChatDirecto";
import type { EditorTecla } from "./PaginaDirectos";
import {
  CHAT_PAGINA_MS,
  ETIQUETA_TIPO,
  ICONO_TIPO,
  MUESTRAS_COLOR,
  ROJO_DIRECTO,
  TIPOS_ELEMENTO,
  anadirEscena,
  borrarEscena,
  cambiarVisual,
  colocar,
  colorPlataforma,
  conjuntoDe,
  elegirConjunto,
  escenaVista,
  estirarCaja,
  minutosDeCampo,
  moverCaja,
  moverEscena,
  nuevaEscena,
  nuevoElemento,
  ordenEscenas,
  pierdeCopias,
  puedeAnadirElemento,
  puedeAnadirEscena,
  type Esquina,
  type Rect,
  type Rincon,
} from "./reglas";
import type { Chat, Elemento, EscenaPropia, Escenas, MensajeChat } from "./tipos";
import type { Directo } from "./usarDirecto";

interface Props {
  d: Directo;
  acento: string;
  escenas: Escenas;
  elegidas: string[];
  plataforma: string;
  alPlataforma: (p: string) => void;
  editorTecla?: EditorTecla;
  chocan: string[];
}

const MUESTRA_CHAT: MensajeChat[] = [
  { plataforma: "twitch", autor: "Ana", color: "#ff7ab6", texto: "¡Hola a todos!" },
  { plataforma: "twitch", autor: "Leo", color: "#5fd4ff", texto: "¡Qué buena partida!" },
];

function Muestras({ valor, alElegir, sinColor }: { valor: string; alElegir: (c: string) => void; sinColor?: string }) {
  return (
    <div className="directo-muestras">
      {sinColor && (
        <BotonFantasma aria-pressed={!valor} onClick={() => alElegir("")}>
          {sinColor}
        </BotonFantasma>
      )}
      {MUESTRAS_COLOR.map((c) => (
        <button key={c} type="button" className="directo-muestra" aria-pressed={valor === c} title={c} style={{ background: c }} onClick={() => alElegir(c)} />
      ))}
      <input type="color" title={traducir("Otro color")} value={valor || "#ffffff"} onChange={(e) => alElegir(e.target.value)} />
    </div>
  );
}

function Opcion({ titulo, children }: { titulo: ReactNode; children?: ReactNode }) {
  return (
    <label className="directo-fila">
      <span className="directo-fila-titulo">{titulo}</span>
      <span className="directo-fila-control">{children}</span>
    </label>
  );
}

export function EditorEscenas(p: Props) {
  const { d, escenas } = p;
  const ultima = useRef(escenas);
  ultima.current = escenas;
  const orden = ordenEscenas(escenas);
  const [sel, setSel] = useState<string | null>(null);
  const [elSel, setElSel] = useState(0);
  const [borrar, setBorrar] = useState(false);
  const [confirmar, setConfirmar] = useState<string | null>(null);
  const [colecciones, setColecciones] = useState<{ archivo: string; nombre: string; escenas: number }[] | null>(null);
  const [importando, setImportando] = useState(false);
  const [resultado, setResultado] = useState<{ escenas: number; fuentes: number; fallos: Nota[]; avisos: Nota[] } | null>(null);
  const [error, setError] = useState<string | null>(null);

  const escena = orden.find((s) => s.id === sel) ?? orden[0];
  const vista = escena ? escenaVista(escenas, escena, p.plataforma) : null;
  const elemento = vista?.elementos[elSel];
  const activo = !!d.estado?.activo;
  const probando = !!d.estado?.probando;
  const cambiable = activo || probando;
  const enUso = d.estado?.tapado && escenas.pausa ? escenas.pausa : d.estado?.escena;

  useEffect(() => d.fijarEscenaPrevia(vista?.id ?? null), [vista?.id]);

  const fallo = (e: unknown) => setError(textoDeError(e));
  const enviar = (e: Escenas) => {
    setError(null);
    d.enviarEscenas(e);
  };
  const elegirEscena = (id: string) => {
    setSel(id);
    setElSel(0);
    setBorrar(false);
  };

  // ---- edits of the scene's look (its copy when the edited platform has its own set) ----
  const cambiarElementos = (f: (l: Elemento[]) => Elemento[], mandar = true) => {
    if (!escena || !vista) return;
    const nuevas = cambiarVisual(ultima.current, escena.id, p.plataforma, { elementos: f(vista.elementos) });
    if (mandar) enviar(nuevas);
    else d.verEscenas(nuevas);
  };
  const cambiarElemento = (parche: Partial<Elemento>, mandar = true) => cambiarElementos((l) => l.map((x, i) => (i === elSel ? { ...x, ...parche } : x)), mandar);
  const mandarAhora = () => enviar(ultima.current);
  const cambiarEscena = (parche: Partial<EscenaPropia>, mandar = true) => {
    if (!escena) return;
    const nuevas = { ...ultima.current, propias: ultima.current.propias.map((s) => (s.id === escena.id ? { ...s, ...parche } : s)) };
    if (mandar) enviar(nuevas);
    else d.verEscenas(nuevas);
  };
  const cambiarFondo = (parche: { fondo?: string; fondo_imagen?: string }) => escena && enviar(cambiarVisual(ultima.current, escena.id, p.plataforma, parche));

  const nueva = (vertical: boolean) => {
    const s = nuevaEscena(escenas, vertical, Date.now(), traducir("¡Hola a todos!"));
    enviar(anadirEscena(escenas, s));
    elegirEscena(s.id);
  };

  const importar = async (archivo: string) => {
    setImportando(true);
    try {
      const antes = new Set(escenas.propias.map((s) => s.id));
      const r = await invocar("replay_directo_obs_importar", { archivo });
      d.tomar(r.vista);
      const nuevas = (r.vista.escenas as Escenas).propias.find((s) => !antes.has(s.id));
      if (nuevas) elegirEscena(nuevas.id);
      setResultado({ escenas: r.escenas, fuentes: r.fuentes, fallos: r.fallos as Nota[], avisos: r.avisos as Nota[] });
      setColecciones(null);
    } catch (e) {
      fallo(e);
    } finally {
      setImportando(false);
    }
  };
  const pedirObs = async () => {
    setError(null);
    setResultado(null);
    try {
      const lista = await invocar("replay_directo_obs");
      if (lista.length === 0) setError(traducir("No se han encontrado escenas de OBS en este PC."));
      else if (lista.length === 1) await importar(lista[0].archivo);
      else setColecciones(lista);
    } catch (e) {
      fallo(e);
    }
  };

  const elegirImagen = (alElegir: (ruta: string) => void) =>
    invocar("replay_directo_imagen").then((r) => {
      if (r) alElegir(r);
    }, fallo);

  const conjunto = conjuntoDe(escenas, p.plataforma);
  const elegirSet = (eleccion: string) => {
    if (pierdeCopias(escenas, p.plataforma, eleccion)) setConfirmar(eleccion);
    else enviar(elegirConjunto(escenas, p.plataforma, eleccion));
  };
  const mismos = p.elegidas.filter((x) => conjuntoDe(escenas, x) === conjunto || (conjunto && x === conjunto));
  const grupos = new Set(p.elegidas.map((x) => conjuntoDe(escenas, x)));

  return (
    <div className="editor-escenas" data-editor-escenas>
      {p.elegidas.length > 0 && (
        <div className="editor-conjuntos">
          <span>{traducir("Escenas de")}</span>
          {p.elegidas.map((x) => (
            <button
              key={x}
              type="button"
              className="directo-plataforma"
              data-editar-plataforma={x}
              aria-pressed={x === p.plataforma}
              style={x === p.plataforma ? { background: colorPlataforma(x) } : conjuntoDe(escenas, x) === conjunto ? { borderColor: colorPlataforma(x) } : undefined}
              onClick={() => {
                p.alPlataforma(x);
                setElSel(0);
              }}
            >
              {x}
            </button>
          ))}
          {p.elegidas.length > 1 && (
            <>
              <label>
                {traducir("Qué escenas usa {plataforma}", { plataforma: p.plataforma })}{" "}
                <select value={conjunto} onChange={(e) => elegirSet(e.target.value)} data-campo="conjunto">
                  <option value="">{traducir("Las mismas que las demás")}</option>
                  <option value={p.plataforma}>{traducir("Solo las de {plataforma}", { plataforma: p.plataforma })}</option>
                  {p.elegidas
                    .filter((x) => x !== p.plataforma && escenas.conjuntos[x] === x)
                    .map((x) => (
                      <option key={x} value={x}>
                        {traducir("Igual que {plataforma}", { plataforma: x })}
                      </option>
                    ))}
                </select>
              </label>
              <p className="texto-suave">
                {mismos.length > 1
                  ? traducir("Lo que cambies aquí vale para: {plataformas}.", { plataformas: mismos.join(", ") })
                  : traducir("Lo que cambies aquí solo sale en {plataforma}.", { plataforma: p.plataforma })}{" "}
                {traducir("Las escenas, sus nombres y el cambiar de una a otra son los mismos en todas; cambia lo que lleva cada una. Quién va con quién vale desde el próximo directo.")}
                {grupos.size > 1 && <> {traducir("Cada grupo de escenas distinto es una compresión más para la gráfica.")}</>}
              </p>
            </>
          )}
        </div>
      )}

      <div className="editor-cuerpo">
        <div className="editor-lista">
          <h3 className="encabezado-seccion">{traducir("Escenas")}</h3>
          {orden.map((s) => (
            <div key={s.id} className={`editor-escena${s.id === escena?.id ? " elegida" : ""}`} data-escena={s.id} onClick={() => elegirEscena(s.id)}>
              {s.id === enUso && <span className="punto" style={{ background: activo ? ROJO_DIRECTO : p.acento }} />}
              {s.vertical && <span title={traducir("vertical")}>▯</span>}
              {s.id === escenas.pausa && <span>☕</span>}
              <span className="editor-escena-nombre">{s.nombre || traducir("Sin nombre")}</span>
              {escenas.teclas[s.id] && <span className="texto-suave">{escenas.teclas[s.id].texto}</span>}
              {cambiable && s.id !== enUso && (
                <button
                  type="button"
                  title={activo ? traducir("Ponerla en el directo") : traducir("Verla en la vista previa")}
                  onClick={(e) => {
                    e.stopPropagation();
                    invocar("replay_directo_escena", { escena: s.id }).then(d.tomarEstado, fallo);
                  }}
                >
                  ▶
                </button>
              )}
            </div>
          ))}
          {puedeAnadirEscena(escenas) && (
            <div className="fila-botones">
              <BotonFantasma data-nueva-escena onClick={() => nueva(false)}>
                {traducir("Nueva")}
              </BotonFantasma>
              <BotonFantasma title={traducir("Nueva vertical (TikTok)")} onClick={() => nueva(true)}>
                ▯+
              </BotonFantasma>
              <BotonFantasma data-importar-obs disabled={importando} onClick={() => void pedirObs()}>
                {importando ? traducir("Importando…") : traducir("Importar de OBS")}
              </BotonFantasma>
            </div>
          )}
          {escena && (
            <div className="fila-botones">
              <BotonFantasma disabled={orden[0]?.id === escena.id} onClick={() => enviar(moverEscena(escenas, escena.id, -1))}>
                {traducir("Subir")}
              </BotonFantasma>
              <BotonFantasma disabled={orden[orden.length - 1]?.id === escena.id} onClick={() => enviar(moverEscena(escenas, escena.id, 1))}>
                {traducir("Bajar")}
              </BotonFantasma>
              <BotonFantasma aria-pressed={escenas.pausa === escena.id} onClick={() => enviar({ ...escenas, pausa: escenas.pausa === escena.id ? "" : escena.id })}>
                {traducir("Escena de pausa")}
              </BotonFantasma>
              {orden.length > 1 && (
                <BotonFantasma
                  data-borrar-escena
                  onClick={() => {
                    if (!borrar) return setBorrar(true);
                    const sin = borrarEscena(escenas, escena.id);
                    enviar(sin);
                    setBorrar(false);
                    setSel(ordenEscenas(sin)[0]?.id ?? null);
                    setElSel(0);
                  }}
                >
                  {borrar ? traducir("Sí, borrarla") : traducir("Borrar la escena")}
                </BotonFantasma>
              )}
            </div>
          )}
        </div>

        {vista && (
          <div className="editor-centro">
            <Lienzo
              vista={vista}
              elegido={elSel}
              acento={p.acento}
              previa={d.previa && (!activo || escena?.id === enUso) ? d.previa : null}
              camaras={d.camaras}
              alElegir={setElSel}
              alMover={(i, r, soltar) => cambiarElementos((l) => l.map((x, j) => (j === i ? { ...x, ...r } : x)), soltar)}
            />
            <p className="texto-suave">
              {d.previa
                ? traducir("Así sale: arrastra cada cosa para moverla y tira de una esquina para cambiarle el tamaño.")
                : traducir("Arrastra cada cosa para moverla y tira de una esquina para cambiarle el tamaño. Con «Ver cómo queda» la ves de verdad.")}
            </p>
            <ListaElementos
              vista={vista}
              elegido={elSel}
              camaras={d.camaras}
              alElegir={setElSel}
              alCambiar={(i, parche) => cambiarElementos((l) => l.map((x, j) => (j === i ? { ...x, ...parche } : x)))}
              alSubir={() => {
                cambiarElementos((l) => intercambiar(l, elSel, elSel + 1));
                setElSel(elSel + 1);
              }}
              alBajar={() => {
                cambiarElementos((l) => intercambiar(l, elSel, elSel - 1));
                setElSel(elSel - 1);
              }}
              alQuitar={() => {
                cambiarElementos((l) => l.filter((_, j) => j !== elSel));
                setElSel(Math.max(0, elSel - 1));
              }}
              alAnadir={(tipo) => {
                cambiarElementos((l) => [...l, nuevoElemento(tipo, vista.vertical, traducir("¡Hola a todos!"))]);
                setElSel(vista.elementos.length);
              }}
            />
          </div>
        )}

        {escena && vista && (
          <div className="editor-propiedades">
            <h4>{traducir("Escena")}</h4>
            <input
              data-campo="nombre-escena"
              maxLength={30}
              placeholder={traducir("Nombre de la escena")}
              value={escena.nombre}
              onChange={(e) => cambiarEscena({ nombre: e.target.value }, false)}
              onBlur={mandarAhora}
            />
            <Opcion titulo={traducir("Vertical (9:16, para TikTok o Shorts)")}>
              <Interruptor activo={escena.vertical} alCambiar={(si) => cambiarEscena({ vertical: si })} />
            </Opcion>
            <Opcion titulo={traducir("Escena de pausa (si sales del juego y sin sonido, si lo eliges en Ajustes)")}>
              <Interruptor activo={escenas.pausa === escena.id} alCambiar={(si) => enviar({ ...escenas, pausa: si ? escena.id : "" })} />
            </Opcion>
            <div>{traducir("Fondo")}</div>
            <Muestras valor={vista.fondo} alElegir={(c) => cambiarFondo({ fondo: c })} />
            <div className="fila-botones">
              <BotonFantasma onClick={() => void elegirImagen((r) => cambiarFondo({ fondo_imagen: r }))}>
                {vista.fondo_imagen ? traducir("Otra imagen de fondo") : traducir("Imagen de fondo")}
              </BotonFantasma>
              {vista.fondo_imagen && <BotonFantasma onClick={() => cambiarFondo({ fondo_imagen: "" })}>{traducir("Quitar")}</BotonFantasma>}
            </div>
            {elemento && (
              <PropiedadesElemento
                el={elemento}
                posicion={elSel}
                escena={escena}
                escenas={escenas}
                comun={!conjunto}
                d={d}
                editorTecla={p.editorTecla}
                chocan={p.chocan}
                cambiar={cambiarElemento}
                mandar={mandarAhora}
                elegirImagen={elegirImagen}
              />
            )}
          </div>
        )}
      </div>
      {error && (
        <div className="texto-error" data-error-escenas>
          {error}
        </div>
      )}

      {resultado && (
        <div className="directo-resultado-obs" data-resultado-obs>
          <p>{traducir("Importado de OBS. Escenas: {e}. Fuentes: {f}.", { e: resultado.escenas, f: resultado.fuentes })}</p>
          {resultado.fallos.length > 0 && <NotasObs titulo={traducir("No se han podido importar:")} notas={resultado.fallos} />}
          {resultado.avisos.length > 0 && <NotasObs titulo={traducir("Importadas, pero míralas:")} notas={resultado.avisos} />}
          <BotonFantasma onClick={() => setResultado(null)}>{traducir("Cerrar")}</BotonFantasma>
        </div>
      )}
      {colecciones && (
        <Dialogo titulo={traducir("¿Qué colección de OBS quieres importar?")} color={p.acento} alCerrar={() => setColecciones(null)}>
          <div className="fila-botones">
            {colecciones.map((c) => (
              <BotonNeon key={c.archivo} color={p.acento} disabled={importando} onClick={() => void importar(c.archivo)}>
                {c.nombre} ({c.escenas})
              </BotonNeon>
            ))}
            <BotonFantasma onClick={() => setColecciones(null)}>{traducir("Cancelar")}</BotonFantasma>
          </div>
        </Dialogo>
      )}
      {confirmar !== null && (
        <Dialogo
          titulo={traducir("Se perderán los cambios que hiciste solo para {plataforma}.", { plataforma: p.plataforma })}
          color={p.acento}
          alCerrar={() => setConfirmar(null)}
          pie={
            <>
              <BotonFantasma onClick={() => setConfirmar(null)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon
                color={p.acento}
                onClick={() => {
                  enviar(elegirConjunto(escenas, p.plataforma, confirmar));
                  setConfirmar(null);
                }}
              >
                {traducir("Sí, quitarlos")}
              </BotonNeon>
            </>
          }
        />
      )}

      <ChatEnPantalla d={d} escenas={escenas} enviar={enviar} />
    </div>
  );
}

interface Nota {
  fuente: string;
  motivo: string;
}

function NotasObs({ titulo, notas }: { titulo: string; notas: Nota[] }) {
  return (
    <div data-notas-obs>
      <p>{titulo}</p>
      {notas.map((n, i) => (
        <div key={i}>
          <b>{n.fuente}</b> · {n.motivo}
        </div>
      ))}
    </div>
  );
}

function intercambiar<T>(l: T[], i: number, j: number): T[] {
  if (j < 0 || j >= l.length) return l;
  const r = [...l];
  [r[i], r[j]] = [r[j], r[i]];
  return r;
}

function nombreElemento(e: Elemento, camaras: { id: string; nombre: string }[]): string {
  if (e.tipo === "camara") return camaras.find((c) => c.id === e.camara)?.nombre ?? traducir("Cámara");
  if (e.tipo === "texto" && e.texto) return `${traducir("Texto")}: ${e.texto}`;
  return traducir(ETIQUETA_TIPO[e.tipo]);
}

// ---- the canvas -------------------------------------------------------------------------------

function Lienzo(p: {
  vista: EscenaPropia;
  elegido: number;
  acento: string;
  previa: string | null;
  camaras: { id: string; nombre: string }[];
  alElegir: (i: number) => void;
  alMover: (i: number, r: Rect, soltar: boolean) => void;
}) {
  const caja = useRef<HTMLDivElement>(null);
  const vertical = p.vista.vertical;
  const empezar = (ev: React.PointerEvent, i: number, esquina: Esquina | null) => {
    ev.preventDefault();
    ev.stopPropagation();
    const lienzo = caja.current?.getBoundingClientRect();
    const e = p.vista.elementos[i];
    if (!lienzo || !e) return;
    p.alElegir(i);
    const inicio: Rect = { x: e.x, y: e.y, ancho: e.ancho, alto: e.alto };
    const x0 = ev.clientX;
    const y0 = ev.clientY;
    let ultimo = inicio;
    const mover = (m: PointerEvent) => {
      const dx = (m.clientX - x0) / lienzo.width;
      const dy = (m.clientY - y0) / lienzo.height;
      ultimo = esquina ? estirarCaja(inicio, esquina, dx, dy) : moverCaja(inicio, dx, dy);
      p.alMover(i, ultimo, false);
    };
    const soltar = () => {
      window.removeEventListener("pointermove", mover);
      window.removeEventListener("pointerup", soltar);
      p.alMover(i, ultimo, true);
    };
    window.addEventListener("pointermove", mover);
    window.addEventListener("pointerup", soltar);
  };
  const orden = p.vista.elementos.map((e, i) => ({ e, i })).filter(({ e }) => e.on);
  // The selected box is drawn above all.
  orden.sort((a, b) => (a.i === p.elegido ? 1 : 0) - (b.i === p.elegido ? 1 : 0));
  return (
    <div
      ref={caja}
      className={`editor-lienzo${vertical ? " vertical" : ""}`}
      data-lienzo
      style={{ background: p.previa ? `center / cover no-repeat url("${p.previa}")` : p.vista.fondo }}
    >
      {orden.map(({ e, i }) => (
        <div
          key={i}
          className={`editor-caja${i === p.elegido ? " elegida" : ""}${p.previa ? " translucida" : ""}`}
          data-caja={i}
          data-tipo={e.tipo}
          style={{
            left: `${e.x * 100}%`,
            top: `${e.y * 100}%`,
            width: `${e.ancho * 100}%`,
            height: `${e.alto * 100}%`,
            borderRadius: e.redonda ? "12%" : undefined,
            outlineColor: i === p.elegido ? p.acento : undefined,
          }}
          onPointerDown={(ev) => empezar(ev, i, null)}
        >
          <span className="editor-caja-nombre">{nombreElemento(e, p.camaras)}</span>
          {!p.previa && <Boceto e={e} altoLienzo={caja.current?.clientHeight ?? 360} />}
          {i === p.elegido &&
            (["no", "ne", "so", "se"] as Esquina[]).map((q) => <span key={q} className={`editor-asa ${q}`} data-asa={q} onPointerDown={(ev) => empezar(ev, i, q)} />)}
        </div>
      ))}
    </div>
  );
}

function Boceto({ e, altoLienzo }: { e: Elemento; altoLienzo: number }) {
  if (e.tipo === "texto")
    return (
      <div className="boceto-texto" style={{ color: e.color, fontWeight: e.negrita ? 800 : 600, textAlign: (["left", "center", "right"] as const)[e.alinear] ?? "center", fontSize: `${e.tam * altoLienzo}px` }}>
        {e.texto}
      </div>
    );
  if (e.tipo === "chat")
    return (
      <LineasChat
        mensajes={MUESTRA_CHAT}
        alto={e.tam * altoLienzo}
        aspecto={{ logo: e.logo !== false, color_nombres: e.color_nombres !== false, fondo: e.fondo, burbujas: !!e.burbujas, opacidad: e.opacidad ?? 0.45, color: e.color, etiquetas: {} }}
      />
    );
  if (e.tipo === "vuelvo")
    return (
      <div className="boceto-vuelvo">
        <div className="boceto-vuelvo-panel">
          <div style={{ fontSize: "9cqh" }}>{e.texto || traducir("Ahora vuelvo")}</div>
          {(e.minutos ?? 0) > 0 && <div style={{ color: "#facc15", fontSize: "6cqh" }}>{String(e.minutos).padStart(2, "0")}:00</div>}
          {e.mensaje && <div style={{ color: "#c9c6e0", fontSize: "3.8cqh" }}>{e.mensaje}</div>}
        </div>
        {e.marca !== false && <div className="boceto-marca">Directo hecho con Vornelle Kestrun</div>}
      </div>
    );
  return <div className="boceto-icono">{ICONO_TIPO[e.tipo]}</div>;
}

// ---- the element list -------------------------------------------------------------------------

function ListaElementos(p: {
  vista: EscenaPropia;
  elegido: number;
  camaras: { id: string; nombre: string }[];
  alElegir: (i: number) => void;
  alCambiar: (i: number, parche: Partial<Elemento>) => void;
  alSubir: () => void;
  alBajar: () => void;
  alQuitar: () => void;
  alAnadir: (t: Elemento["tipo"]) => void;
}) {
  const l = p.vista.elementos;
  return (
    <div className="editor-elementos" data-elementos>
      <h4>{traducir("Fuentes (arriba, lo que va delante)")}</h4>
      {l.length === 0 && <p className="texto-suave">{traducir("Esta escena está vacía: añade algo aquí abajo.")}</p>}
      {l
        .map((e, i) => ({ e, i }))
        .reverse()
        .map(({ e, i }) => (
          <div key={i} className={`editor-elemento${i === p.elegido ? " elegida" : ""}${e.on ? "" : " oculto"}`} data-elemento={i} onClick={() => p.alElegir(i)}>
            <span>{ICONO_TIPO[e.tipo]}</span>
            <span className="editor-escena-nombre">{nombreElemento(e, p.camaras)}</span>
            {e.tecla && e.tecla.vk !== 0 && <span className="texto-suave">{e.tecla.texto}</span>}
            <button
              type="button"
              onClick={(ev) => {
                ev.stopPropagation();
                p.alCambiar(i, { on: !e.on });
              }}
            >
              {e.on ? traducir("Ocultar") : traducir("Enseñar")}
            </button>
          </div>
        ))}
      {l[p.elegido] && (
        <div className="fila-botones">
          <BotonFantasma disabled={p.elegido >= l.length - 1} onClick={p.alSubir}>
            {traducir("Más arriba (delante)")}
          </BotonFantasma>
          <BotonFantasma disabled={p.elegido <= 0} onClick={p.alBajar}>
            {traducir("Más abajo (detrás)")}
          </BotonFantasma>
          <BotonFantasma onClick={p.alQuitar}>{traducir("Quitar")}</BotonFantasma>
        </div>
      )}
      {puedeAnadirElemento(p.vista) && (
        <div className="fila-botones" data-anadir>
          <span>{traducir("Añadir:")}</span>
          {TIPOS_ELEMENTO.map((t) => (
            <BotonFantasma key={t} data-anadir-tipo={t} onClick={() => p.alAnadir(t)}>
              {ICONO_TIPO[t]} {traducir(ETIQUETA_TIPO[t])}
            </BotonFantasma>
          ))}
        </div>
      )}
    </div>
  );
}

// ---- the selected element's properties ---------------------------------------------------------

function Deslizador({ valor, min, max, paso, alCambiar, alSoltar }: { valor: number; min: number; max: number; paso: number; alCambiar: (n: number) => void; alSoltar: () => void }) {
  return (
    <input type="range" min={min} max={max} step={paso} value={valor} onChange={(e) => alCambiar(Number(e.target.value))} onPointerUp={alSoltar} onKeyUp={alSoltar} />
  );
}

const RINCONES: [Rincon, string][] = [
  ["arriba-izquierda", "Arriba a la izquierda"],
  ["arriba-derecha", "Arriba a la derecha"],
  ["abajo-izquierda", "Abajo a la izquierda"],
  ["abajo-derecha", "Abajo a la derecha"],
  ["todo", "Toda la imagen"],
];
const TAMANOS: Partial<Record<Elemento["tipo"], [number, number]>> = { texto: [0.02, 0.25], chat: [0.012, 0.06], alertas: [0.02, 0.1] };

function PropiedadesElemento(p: {
  el: Elemento;
  posicion: number;
  escena: EscenaPropia;
  escenas: Escenas;
  comun: boolean;
  d: Directo;
  editorTecla?: EditorTecla;
  chocan: string[];
  cambiar: (parche: Partial<Elemento>, mandar?: boolean) => void;
  mandar: () => void;
  elegirImagen: (alElegir: (ruta: string) => void) => void;
}) {
  const { el, cambiar, mandar, d } = p;
  const [minutos, setMinutos] = useState(String(el.minutos ?? 0));
  useEffect(() => setMinutos(String(el.minutos ?? 0)), [el.minutos]);
  const alertas = p.escenas.alertas ?? { seguidores: true, suscripciones: true, segundos: 6 };
  const enviarAlertas = (parche: Partial<typeof alertas>, mandarYa = true) => {
    const nuevas = { ...p.escenas, alertas: { ...alertas, ...parche } };
    if (mandarYa) d.enviarEscenas(nuevas);
    else d.verEscenas(nuevas);
  };
  const cambiable = !!d.estado?.activo || !!d.estado?.probando;
  const tam = TAMANOS[el.tipo];
  const errorCamara = el.on ? d.estado?.camara_errores.find(([id]) => id === el.camara)?.[1] : undefined;
  const teclasEnUso = [
    ...Object.values(p.escenas.teclas),
    ...p.escenas.propias.flatMap((s) => s.elementos.filter((x, i) => !(s.id === p.escena.id && i === p.posicion) && x.tecla && x.tecla.vk !== 0).map((x) => x.tecla!)),
  ];
  return (
    <div className="editor-elemento-props" data-propiedades={el.tipo}>
      <h4>{traducir(ETIQUETA_TIPO[el.tipo])}</h4>
      <div className="fila-botones">
        {RINCONES.map(([r, t]) => (
          <BotonFantasma key={r} data-colocar={r} onClick={() => cambiar(colocar(el, r))}>
            {traducir(t)}
          </BotonFantasma>
        ))}
      </div>
      {p.editorTecla && p.comun && (
        <Opcion titulo={traducir("Tecla para enseñarla u ocultarla (en directo o con «Ver cómo queda»)")}>
          {p.editorTecla({
            valor: el.tecla ?? null,
            alCambiar: (t) => cambiar({ tecla: t && t.vk !== 0 ? t : null }),
            ocupada: p.chocan.includes(`${p.escena.id}/${p.posicion}`),
            enUso: teclasEnUso,
            nombre: ETIQUETA_TIPO[el.tipo],
          })}
          {el.tecla && <BotonFantasma onClick={() => cambiar({ tecla: null })}>{traducir("Quitar")}</BotonFantasma>}
        </Opcion>
      )}
      {el.recorte.some((n) => n > 0) && (
        <p className="directo-nota" data-recorte>
          {traducir("Lleva el recorte que tenía en OBS")} <BotonFantasma onClick={() => cambiar({ recorte: [0, 0, 0, 0] })}>{traducir("Quitar")}</BotonFantasma>
        </p>
      )}
      {el.tipo === "repeticion" && <p className="texto-suave">{traducir("Colócala donde quieras ver la repetición. Solo se ve mientras se repite un clip; el resto del tiempo no ocupa nada.")}</p>}
      {(el.tipo === "pantalla" || el.tipo === "repeticion") && (
        <Opcion titulo={traducir("Recortarla para llenar el hueco (si no, entera con bandas)")}>
          <Interruptor activo={el.recortar} alCambiar={(si) => cambiar({ recortar: si })} />
        </Opcion>
      )}
      {el.tipo === "camara" && (
        <>
          <div className="fila-botones">
            <select value={el.camara} onChange={(e) => cambiar({ camara: e.target.value })} aria-label={traducir("Cámara")}>
              <option value="">{traducir("Sin cámara")}</option>
              {d.camaras.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.nombre}
                </option>
              ))}
            </select>
            <BotonFantasma onClick={() => void d.leerCamaras()}>{traducir("Buscar otra vez")}</BotonFantasma>
          </div>
          {d.camaras.length === 0 && <p className="texto-suave">{traducir("Windows no ve ninguna cámara. Conéctala y pulsa «Buscar otra vez».")}</p>}
          {el.camara && d.camaras.length > 0 && !d.camaras.some((c) => c.id === el.camara) && <p className="texto-aviso">{traducir("Esta cámara no está conectada.")}</p>}
          {errorCamara && <p className="texto-error">{errorCamara}</p>}
          <p className="texto-suave">{traducir("Los clips y las grabaciones siguen sin ella. Si no juegas («Just Chatting», arte, música…), ponla en toda la imagen.")}</p>
        </>
      )}
      {el.tipo === "imagen" && (
        <BotonFantasma onClick={() => p.elegirImagen((r) => cambiar({ imagen: r }))}>{el.imagen ? traducir("Elegir otra imagen") : traducir("Elegir una imagen (PNG o JPG)")}</BotonFantasma>
      )}
      {(el.tipo === "camara" || el.tipo === "imagen") && (
        <>
          <Opcion titulo={traducir("Esquinas redondeadas")}>
            <Interruptor activo={el.redonda} alCambiar={(si) => cambiar({ redonda: si })} />
          </Opcion>
          <div>{traducir("Marco")}</div>
          <Muestras valor={el.marco} sinColor={traducir("Sin marco")} alElegir={(c) => cambiar({ marco: c })} />
        </>
      )}
      {el.tipo === "texto" && (
        <>
          <textarea data-campo="texto" rows={2} maxLength={200} value={el.texto} onChange={(e) => cambiar({ texto: e.target.value }, false)} onBlur={mandar} />
          <Opcion titulo={traducir("Negrita")}>
            <Interruptor activo={el.negrita} alCambiar={(si) => cambiar({ negrita: si })} />
          </Opcion>
          <div className="fila-botones">
            {traducir("Alineado")}
            {["Izquierda", "Centro", "Derecha"].map((t, i) => (
              <BotonFantasma key={t} aria-pressed={el.alinear === i} onClick={() => cambiar({ alinear: i })}>
                {traducir(t)}
              </BotonFantasma>
            ))}
          </div>
        </>
      )}
      {tam && (
        <>
          <Opcion titulo={traducir("Tamaño de la letra")}>
            <Deslizador valor={el.tam} min={tam[0]} max={tam[1]} paso={0.002} alCambiar={(n) => cambiar({ tam: n }, false)} alSoltar={mandar} />
          </Opcion>
          <div>{traducir("Color")}</div>
          <Muestras valor={el.color} alElegir={(c) => cambiar({ color: c })} />
        </>
      )}
      {el.tipo === "chat" && (
        <>
          <Opcion titulo={traducir("Caja oscura detrás")}>
            <Interruptor activo={el.fondo} alCambiar={(si) => cambiar({ fondo: si })} />
          </Opcion>
          {el.fondo && (
            <>
              <Opcion titulo={traducir("Lo oscura que es")}>
                <Deslizador valor={el.opacidad ?? 0.45} min={0.1} max={1} paso={0.05} alCambiar={(n) => cambiar({ opacidad: n }, false)} alSoltar={mandar} />
              </Opcion>
              <Opcion titulo={traducir("Una burbuja por mensaje, en vez de una caja")}>
                <Interruptor activo={!!el.burbujas} alCambiar={(si) => cambiar({ burbujas: si })} />
              </Opcion>
            </>
          )}
          <Opcion titulo={traducir("Logo o texto de la plataforma delante")}>
            <Interruptor activo={el.logo !== false} alCambiar={(si) => cambiar({ logo: si })} />
          </Opcion>
          <Opcion titulo={traducir("Cada nombre con su color")}>
            <Interruptor activo={el.color_nombres !== false} alCambiar={(si) => cambiar({ color_nombres: si })} />
          </Opcion>
          <div className="fila-botones">
            {traducir("Los mensajes se van solos")}
            {(
              [
                [0, "Nunca"],
                [15, "15 s"],
                [30, "30 s"],
                [60, "1 min"],
                [120, "2 min"],
              ] as const
            ).map(([s, t]) => (
              <BotonFantasma key={s} aria-pressed={(el.segundos ?? 0) === s} onClick={() => cambiar({ segundos: s })}>
                {s === 0 ? traducir(t) : t}
              </BotonFantasma>
            ))}
          </div>
          {!p.escenas.chat.twitch && <p className="texto-suave">{traducir("Escribe tu canal de Twitch en «Chat en pantalla» (más abajo) para que salgan los mensajes.")}</p>}
          <FiltroChat escenas={p.escenas} d={d} />
        </>
      )}
      {el.tipo === "alertas" && (
        <div data-alertas>
          <Opcion titulo={traducir("Caja oscura detrás")}>
            <Interruptor activo={el.fondo} alCambiar={(si) => cambiar({ fondo: si })} />
          </Opcion>
          <Opcion titulo={traducir("Seguidores nuevos")}>
            <Interruptor activo={alertas.seguidores} alCambiar={(si) => enviarAlertas({ seguidores: si })} />
          </Opcion>
          <Opcion titulo={traducir("Suscripciones y regalos")}>
            <Interruptor activo={alertas.suscripciones} alCambiar={(si) => enviarAlertas({ suscripciones: si })} />
          </Opcion>
          <Opcion titulo={traducir("Segundos en pantalla")}>
            <Deslizador valor={alertas.segundos} min={3} max={20} paso={1} alCambiar={(n) => enviarAlertas({ segundos: n }, false)} alSoltar={mandar} />{" "}
            {traducir("{n} s", { n: alertas.segundos })}
          </Opcion>
          <BotonFantasma disabled={!cambiable} onClick={() => invocar("replay_directo_alerta_probar").catch((e) => d.ponerError(e))}>
            {traducir("Probar alerta")}
          </BotonFantasma>
          {!cambiable && <span className="texto-suave"> {traducir("Pulsa «Ver cómo queda» para probarla.")}</span>}
          <p className="texto-suave">
            {traducir(
              "Salen mientras emites en Twitch o Kick, con la sesión iniciada en esa plataforma (en Ajustes → Conexiones). Si la iniciaste antes de esta versión, vuelve a iniciarla para dar el permiso.",
            )}
          </p>
          {(d.estado?.alertas ?? []).map((a) => {
            const plataforma = a.plataforma === "kick" ? "Kick" : "Twitch";
            return (
              <p key={a.plataforma} className={a.error ? "texto-error" : "texto-suave"}>
                {a.error
                  ? traducir("Las alertas de {plataforma} no conectan: {error}", { plataforma, error: a.error })
                  : a.conectado
                    ? traducir("Alertas de {plataforma} conectadas.", { plataforma })
                    : traducir("Conectando las alertas de {plataforma}…", { plataforma })}
              </p>
            );
          })}
        </div>
      )}
      {el.tipo === "vuelvo" && (
        <>
          <input maxLength={40} placeholder={traducir("Ahora vuelvo")} value={el.texto} onChange={(e) => cambiar({ texto: e.target.value }, false)} onBlur={mandar} />
          <input
            maxLength={90}
            placeholder={traducir("Algo más, si quieres (por ejemplo: «Vuelvo en 5 minutos»)")}
            value={el.mensaje ?? ""}
            onChange={(e) => cambiar({ mensaje: e.target.value }, false)}
            onBlur={mandar}
          />
          <Opcion titulo={traducir("Cuenta atrás al ponerla (minutos; 0 = sin cuenta atrás)")}>
            <input
              className="directo-numero"
              data-campo="minutos"
              inputMode="numeric"
              value={minutos}
              onChange={(e) => setMinutos(e.target.value)}
              onBlur={() => {
                const n = minutosDeCampo(minutos);
                setMinutos(String(n));
                cambiar({ minutos: n });
              }}
            />
          </Opcion>
          <Opcion titulo={traducir("«Directo hecho con Vornelle Kestrun», pequeño abajo a la derecha")}>
            <Interruptor activo={el.marca !== false} alCambiar={(si) => cambiar({ marca: si })} />
          </Opcion>
        </>
      )}
    </div>
  );
}

// ---- chat ---------------------------------------------------------------------------------------

function FiltroChat({ escenas, d }: { escenas: Escenas; d: Directo }) {
  const f = escenas.chat.filtro;
  const poner = (parche: Partial<typeof f>, mandarYa = true) => {
    const nuevas = { ...escenas, chat: { ...escenas.chat, filtro: { ...f, ...parche } } };
    if (mandarYa) d.enviarEscenas(nuevas);
    else d.verEscenas(nuevas);
  };
  return (
    <div className="directo-filtro" data-filtro>
      <h4>{traducir("Qué mensajes no salen")}</h4>
      <Opcion titulo={traducir("Comandos (los que empiezan por «!»)")}>
        <Interruptor activo={f.comandos} alCambiar={(si) => poner({ comandos: si })} />
      </Opcion>
      <Opcion titulo={traducir("Enlaces")}>
        <Interruptor activo={f.enlaces} alCambiar={(si) => poner({ enlaces: si })} />
      </Opcion>
      <Opcion titulo={traducir("Bots conocidos (Nightbot, StreamElements…)")}>
        <Interruptor activo={f.bots} alCambiar={(si) => poner({ bots: si })} />
      </Opcion>
      <input
        data-campo="personas"
        maxLength={1000}
        placeholder={traducir("Personas que no salen, separadas por comas")}
        value={f.personas}
        onChange={(e) => poner({ personas: e.target.value }, false)}
        onBlur={() => d.enviarEscenas(escenas)}
      />
      <input
        data-campo="palabras"
        maxLength={1000}
        placeholder={traducir("Palabras que no salen, separadas por comas")}
        value={f.palabras}
        onChange={(e) => poner({ palabras: e.target.value }, false)}
        onBlur={() => d.enviarEscenas(escenas)}
      />
      <p className="texto-suave">{traducir("Vale para el chat de todas las escenas. En tu pantalla se siguen viendo todos.")}</p>
    </div>
  );
}

function ChatEnPantalla({ d, escenas, enviar }: { d: Directo; escenas: Escenas; enviar: (e: Escenas) => void }) {
  const c = escenas.chat;
  const [canal, setCanal] = useState(c.twitch);
  useEffect(() => setCanal(c.twitch), [c.twitch]);
  const [mensajes, setMensajes] = useState<MensajeChat[]>([]);
  const ultima = useRef(escenas);
  ultima.current = escenas;
  const poner = (parche: Partial<Chat>, mandarYa = true) => {
    const nuevas = { ...ultima.current, chat: { ...ultima.current.chat, ...parche } };
    if (mandarYa) enviar(nuevas);
    else d.verEscenas(nuevas);
  };
  const querido = !!c.twitch && (c.en_pantalla || escenas.propias.some((s) => s.elementos.some((e) => e.tipo === "chat" && e.on)));
  useEffect(() => {
    if (!querido) return;
    let vivo = true;
    const leer = () =>
      invocar("replay_directo_chat").then(
        (r) => vivo && setMensajes(r.mensajes),
        () => {},
      );
    void leer();
    const id = window.setInterval(leer, CHAT_PAGINA_MS);
    return () => {
      vivo = false;
      window.clearInterval(id);
    };
  }, [querido]);
  const estadoTwitch = d.estado?.chat.find((x) => x.plataforma === "twitch");
  const lienzo = useRef<HTMLDivElement>(null);
  const arrastrar = (ev: React.PointerEvent, esquina: Esquina | null) => {
    ev.preventDefault();
    ev.stopPropagation();
    const r = lienzo.current?.getBoundingClientRect();
    if (!r) return;
    const inicio: Rect = { x: c.x, y: c.y, ancho: c.ancho, alto: c.alto };
    const x0 = ev.clientX;
    const y0 = ev.clientY;
    let ultimo = inicio;
    const mover = (m: PointerEvent) => {
      const dx = (m.clientX - x0) / r.width;
      const dy = (m.clientY - y0) / r.height;
      ultimo = esquina ? estirarCaja(inicio, esquina, dx, dy) : moverCaja(inicio, dx, dy);
      poner(ultimo, false);
    };
    const soltar = () => {
      window.removeEventListener("pointermove", mover);
      window.removeEventListener("pointerup", soltar);
      poner(ultimo);
    };
    window.addEventListener("pointermove", mover);
    window.addEventListener("pointerup", soltar);
  };
  return (
    <section className="directo-seccion" data-chat-pantalla>
      <h3 className="encabezado-seccion">{traducir("Chat en pantalla")}</h3>
      <p className="texto-suave">
        {traducir(
          "Los mensajes de tu chat de Twitch, con el logo de Twitch o el texto que quieras delante. Se lee sin iniciar sesión: solo se envía a Twitch el nombre de tu canal. YouTube, cuando se pueda iniciar sesión con Google; Kick ha cambiado su chat y TikTok no deja leerlo.",
        )}
      </p>
      <input
        data-campo="canal-twitch"
        placeholder={traducir("Tu canal de Twitch (twitch.tv/…)")}
        value={canal}
        onChange={(e) => setCanal(e.target.value)}
        onBlur={() => canal !== c.twitch && poner({ twitch: canal })}
      />
      <input
        data-campo="etiqueta-twitch"
        maxLength={20}
        placeholder={traducir("En vez del logo, un texto (por ejemplo «la lila»)")}
        value={c.etiquetas.twitch ?? ""}
        onChange={(e) => poner({ etiquetas: { ...c.etiquetas, twitch: e.target.value } }, false)}
        onBlur={() => enviar(ultima.current)}
      />
      {estadoTwitch && (
        <p className={estadoTwitch.error ? "texto-error" : "texto-suave"}>
          {estadoTwitch.error
            ? traducir("El chat de Twitch no conecta: {error}", { error: estadoTwitch.error })
            : estadoTwitch.conectado
              ? traducir("Leyendo el chat de twitch.tv/{canal}", { canal: estadoTwitch.canal })
              : traducir("Conectando con el chat de Twitch…")}
        </p>
      )}
      <p className="texto-suave">{traducir("Para que salga en el directo, añade «Chat» a una escena.")}</p>
      <Opcion titulo={traducir("En tu pantalla, encima del juego (no sale en el directo)")}>
        <Interruptor activo={c.en_pantalla} alCambiar={(si) => poner({ en_pantalla: si })} />
      </Opcion>
      {c.en_pantalla && (
        <>
          <div ref={lienzo} className="editor-lienzo" data-lienzo-chat>
            <div
              className="editor-caja elegida"
              style={{ left: `${c.x * 100}%`, top: `${c.y * 100}%`, width: `${c.ancho * 100}%`, height: `${c.alto * 100}%` }}
              onPointerDown={(ev) => arrastrar(ev, null)}
            >
              <LineasChat
                mensajes={mensajes.slice(-8)}
                alto={c.tam * (lienzo.current?.clientHeight ?? 360)}
                aspecto={{ logo: true, color_nombres: true, fondo: c.fondo, burbujas: false, opacidad: 0.45, color: c.color, etiquetas: c.etiquetas }}
              />
              {(["no", "ne", "so", "se"] as Esquina[]).map((q) => (
                <span key={q} className={`editor-asa ${q}`} onPointerDown={(ev) => arrastrar(ev, q)} />
              ))}
            </div>
          </div>
          <p className="texto-suave">{traducir("Arrastra la caja del chat y tira de una esquina para cambiarle el tamaño.")}</p>
          <Opcion titulo={traducir("Tamaño de la letra")}>
            <Deslizador valor={c.tam} min={0.012} max={0.06} paso={0.002} alCambiar={(n) => poner({ tam: n }, false)} alSoltar={() => enviar(ultima.current)} />
          </Opcion>
          <div>{traducir("Color del texto")}</div>
          <Muestras valor={c.color} alElegir={(col) => poner({ color: col })} />
          <Opcion titulo={traducir("Caja oscura detrás")}>
            <Interruptor activo={c.fondo} alCambiar={(si) => poner({ fondo: si })} />
          </Opcion>
        </>
      )}
      {querido && mensajes.length > 0 && (
        <div className="directo-ultimos" data-ultimos-chat>
          {mensajes.slice(-6).map((m, i) => (
            <div key={i}>
              <b style={{ color: m.color || colorPlataforma(m.plataforma) }}>{m.autor}:</b> {m.texto}
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
