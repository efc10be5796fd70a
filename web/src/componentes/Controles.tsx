// Controls of the Options dialog and of the pages that borrow its look.
import type { InputHTMLAttributes, ReactNode } from "react";
import { traducir } from "../idioma";
import { Chip } from "./Chip";

export function Interruptor({
  activo,
  color = "#1de9d0",
  alCambiar,
  deshabilitado = false,
  titulo,
}: {
  activo: boolean;
  color?: string;
  alCambiar: (activo: boolean) => void;
  deshabilitado?: boolean;
  titulo?: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={activo}
      title={titulo}
      disabled={deshabilitado}
      className={`interruptor${activo ? " interruptor-activo" : ""}`}
      style={{ ["--acento" as string]: color }}
      onClick={() => alCambiar(!activo)}
    >
      <span className="interruptor-bola" />
    </button>
  );
}

/** A check box in the application's look, with its label; the whole row toggles it. */
export function Casilla({
  marcada,
  alCambiar,
  color,
  children,
  className = "",
  ...resto
}: {
  marcada: boolean;
  alCambiar: (marcada: boolean) => void;
  color?: string;
  children?: ReactNode;
} & Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "checked" | "onChange" | "color">) {
  return (
    <label className={`casilla ${className}`.trim()} style={color ? { ["--acento" as string]: color } : undefined}>
      <input type="checkbox" className="casilla-caja" checked={marcada} onChange={(e) => alCambiar(e.target.checked)} {...resto} />
      {children !== undefined && <span className="casilla-texto">{children}</span>}
    </label>
  );
}

export function Eleccion<T extends string | number | boolean>({
  opciones,
  valor,
  color,
  alElegir,
}: {
  opciones: { valor: T; nombre: ReactNode; titulo?: string }[];
  valor: T;
  color?: string;
  alElegir: (v: T) => void;
}) {
  return (
    <div className="fila-chips" role="radiogroup">
      {opciones.map((o) => (
        <Chip key={String(o.valor)} activo={o.valor === valor} color={color} title={o.titulo} onClick={() => alElegir(o.valor)}>
          {o.nombre}
        </Chip>
      ))}
    </div>
  );
}

export function FilaOpcion({
  titulo,
  descripcion,
  children,
  tituloAyuda,
}: {
  titulo: ReactNode;
  descripcion?: ReactNode;
  children?: ReactNode;
  tituloAyuda?: string;
}) {
  return (
    <div className="fila-opcion" title={tituloAyuda}>
      <div className="fila-opcion-texto">
        <div className="fila-opcion-titulo">{titulo}</div>
        {descripcion && <div className="fila-opcion-descripcion">{descripcion}</div>}
      </div>
      <div className="fila-opcion-control">{children}</div>
    </div>
  );
}

export function Encabezado({ titulo, color, icono = "◆" }: { titulo: ReactNode; color: string; icono?: ReactNode }) {
  return (
    <h3 className="encabezado-seccion" style={{ color }}>
      <span aria-hidden="true">{icono}</span> {titulo}
    </h3>
  );
}

export interface ElementoLista {
  clave: string;
  nombre: string;
  color?: string;
  fijo?: boolean;
  /** Product names and "Chat" stay as written. */
  sinTraducir?: boolean;
}

/** Items in the saved order (saved keys that exist, then the others), each movable and hideable. */
export function ordenGuardado(elementos: readonly ElementoLista[], orden?: readonly string[] | null): ElementoLista[] {
  const claves = elementos.map((e) => e.clave);
  const primero = [...new Set(orden ?? [])].filter((c) => claves.includes(c));
  return [...primero, ...claves.filter((c) => !primero.includes(c))].map((c) => elementos.find((e) => e.clave === c)!);
}

export function EditorLista({
  elementos,
  orden,
  ocultos,
  alCambiar,
}: {
  elementos: readonly ElementoLista[];
  orden?: readonly string[] | null;
  ocultos: readonly string[];
  alCambiar: (orden: string[], ocultos: string[]) => void;
}) {
  const lista = ordenGuardado(elementos, orden);
  const claves = lista.map((e) => e.clave);
  const mover = (i: number, d: number) => {
    const nuevo = [...claves];
    [nuevo[i], nuevo[i + d]] = [nuevo[i + d], nuevo[i]];
    alCambiar(nuevo, [...ocultos]);
  };
  return (
    <ol className="editor-lista">
      {lista.map((e, i) => {
        const visible = !ocultos.includes(e.clave);
        return (
          <li key={e.clave} className={`editor-lista-fila${visible ? "" : " editor-lista-oculta"}`} data-clave={e.clave}>
            <span className="editor-lista-numero">{i + 1}</span>
            <span className="editor-lista-nombre" style={{ color: e.color }}>
              {e.sinTraducir ? e.nombre : traducir(e.nombre)}
            </span>
            <button type="button" className="boton-flecha" title={traducir("Subir")} disabled={i === 0} onClick={() => mover(i, -1)}>
              ↑
            </button>
            <button
              type="button"
              className="boton-flecha"
              title={traducir("Bajar")}
              disabled={i === lista.length - 1}
              onClick={() => mover(i, 1)}
            >
              ↓
            </button>
            {e.fijo ? (
              <span className="candado" title={traducir("Siempre se muestra")}>
                ⊘
              </span>
            ) : (
              <Interruptor
                activo={visible}
                color={e.color}
                alCambiar={(si) =>
                  alCambiar(claves, si ? ocultos.filter((c) => c !== e.clave) : [...ocultos, e.clave])
                }
              />
            )}
          </li>
        );
      })}
    </ol>
  );
}
