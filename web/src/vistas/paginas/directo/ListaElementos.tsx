// The scene's element list, front first: show or hide each, reorder, remove and add.
import { BotonFantasma } from "../../../componentes/Botones";
import { traducir } from "../../../idioma";
import { nombreElemento } from "./LienzoEscena";
import { ETIQUETA_TIPO, ICONO_TIPO, TIPOS_ELEMENTO, puedeAnadirElemento } from "./reglas";
import type { Elemento, EscenaPropia } from "./tipos";

export function ListaElementos(p: {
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
