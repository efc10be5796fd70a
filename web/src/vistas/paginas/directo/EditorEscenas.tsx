// The scene editor: the scene list, each platform's scene set, a canvas where the elements are
// moved and resized with the pointer, the element list and the properties of the scene and of
// the selected element; then the chat on screen. Every change is sent whole and the answer shown.
import { useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { Muestras, Opcion } from "./CamposEscenas";
import { ChatEnPantalla } from "./ChatEnPantalla";
import { Lienzo } from "./LienzoEscena";
import { ListaElementos } from "./ListaElementos";
import type { EditorTecla } from "./PaginaDirectos";
import { PropiedadesElemento } from "./PropiedadesElemento";
import {
  ROJO_DIRECTO,
  anadirEscena,
  borrarEscena,
  cambiarVisual,
  colorPlataforma,
  conjuntoDe,
  elegirConjunto,
  escenaVista,
  moverEscena,
  nuevaEscena,
  nuevoElemento,
  ordenEscenas,
  pierdeCopias,
  puedeAnadirEscena,
} from "./reglas";
import type { Elemento, EscenaPropia, Escenas } from "./tipos";
import type { Directo } from "./usarDirecto";

interface Props {
  d: Directo;
  acento: string;
  escenas: Escenas;
  elegidas: string[];
  plataforma: string;
  alPlataforma: (p: string) => void;
  /** A platform's name as the user reads it ("Otro servidor" for "otro"). */
  nombreDe?: (id: string) => string;
  editorTecla?: EditorTecla;
  chocan: string[];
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
              {p.nombreDe ? p.nombreDe(x) : x}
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
