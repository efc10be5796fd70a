// Controls both tabs of the HUD page share: colour swatches, sliders with a number field, the
// games dialog, the shortcut row and the saved cards' name and date.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { ROJO } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Casilla } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import type { Atajo, EstadoAtajo } from "../../../formas.gen";
import { localeFormato, traducir, traducirPlural } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { tiendaInfo } from "../../../tiendas";
import type { Juego } from "../../contexto";
import { MUESTRAS, alternarJuego, fechaTarjeta, juegosElegidos } from "./hud";

export const ACENTO = "#ff3b3b";

export function Muestras({ valor, extra = [], alCambiar, nombre }: { valor: string; extra?: string[]; alCambiar: (c: string) => void; nombre: string }) {
  const actual = valor.toLowerCase();
  return (
    <div className="hud-muestras" role="group" aria-label={nombre} data-campo={nombre}>
      {[...extra, ...MUESTRAS].map((c) => (
        <button
          key={c}
          type="button"
          className={`hud-muestra${actual === c ? " hud-muestra-marcada" : ""}`}
          style={{ background: c }}
          aria-pressed={actual === c}
          title={c}
          onClick={() => alCambiar(c)}
        />
      ))}
      <input
        type="color"
        title={traducir("Otro color")}
        aria-label={traducir("Otro color")}
        value={/^#[0-9a-f]{6}$/i.test(valor) ? valor : "#ffffff"}
        onChange={(e) => alCambiar(e.target.value)}
      />
    </div>
  );
}

/** A range and its number field: a non-number is 0, and both stay inside the range. */
export function Deslizador({
  valor,
  min,
  max,
  paso = 1,
  sufijo = "",
  nombre,
  alCambiar,
}: {
  valor: number;
  min: number;
  max: number;
  paso?: number;
  sufijo?: string;
  nombre: string;
  alCambiar: (v: number) => void;
}) {
  const poner = (texto: string) => {
    const v = Number(texto);
    alCambiar(Math.min(max, Math.max(min, Number.isFinite(v) ? v : 0)));
  };
  return (
    <div className="hud-deslizador" data-campo={nombre}>
      <input type="range" aria-label={nombre} min={min} max={max} step={paso} value={Math.min(max, Math.max(min, valor))} onChange={(e) => poner(e.target.value)} />
      <input type="number" className="campo-texto" aria-label={nombre} min={min} max={max} step={paso} value={valor} onChange={(e) => poner(e.target.value)} />
      {sufijo && <span className="texto-tenue">{sufijo}</span>}
    </div>
  );
}

export function Panel({ titulo, children, prueba }: { titulo: ReactNode; children: ReactNode; prueba?: string }) {
  return (
    <section className="hud-panel" data-panel={prueba}>
      {titulo && <h3 className="hud-panel-titulo">{titulo}</h3>}
      {children}
    </section>
  );
}

export function Fila({ titulo, children, descripcion }: { titulo: ReactNode; children?: ReactNode; descripcion?: ReactNode }) {
  return (
    <div className="hud-fila">
      <div className="hud-fila-texto">
        <div>{titulo}</div>
        {descripcion && <div className="texto-tenue hud-fila-descripcion">{descripcion}</div>}
      </div>
      <div className="hud-fila-control">{children}</div>
    </div>
  );
}

/** "En:" every game, or the chosen ones; the dialog never leaves an empty choice. */
export function ElegirJuegos({
  juegos,
  biblioteca,
  titulo,
  alCambiar,
}: {
  juegos: string[] | null;
  biblioteca: Juego[];
  titulo: string;
  alCambiar: (j: string[] | null) => void;
}) {
  const [abierto, setAbierto] = useState(false);
  const [busca, setBusca] = useState("");
  const cerrar = () => {
    setAbierto(false);
    alCambiar(juegosElegidos(juegos));
  };
  const texto = busca.trim().toLocaleLowerCase();
  const orden = new Intl.Collator(localeFormato());
  const lista = biblioteca.filter((j) => j.nombre.toLocaleLowerCase().includes(texto)).sort((a, b) => orden.compare(a.nombre, b.nombre));
  return (
    <Fila titulo={traducir("En:")}>
      <div className="fila-chips" role="radiogroup" data-campo="juegos">
        <button type="button" className={`chip${juegos === null ? " chip-activo" : ""}`} aria-pressed={juegos === null} onClick={() => alCambiar(null)}>
          {traducir("Todos los juegos")}
        </button>
        <button type="button" className={`chip${juegos !== null ? " chip-activo" : ""}`} aria-pressed={juegos !== null} onClick={() => setAbierto(true)}>
          {traducir("Elegir juegos…")}
        </button>
        {juegos !== null && (
          <button type="button" className="enlace" onClick={() => setAbierto(true)}>
            {traducirPlural("{n, plural, one {# juego elegido} other {# juegos elegidos}}", juegos.length)}
          </button>
        )}
      </div>
      {abierto && (
        <Dialogo
          color={ACENTO}
          titulo={titulo}
          subtitulo={traducir("En los demás no aparecerá.")}
          alCerrar={cerrar}
          pie={
            <BotonNeon color={ACENTO} onClick={cerrar}>
              {traducir("Listo")}
            </BotonNeon>
          }
        >
          <input
            className="campo-texto"
            placeholder={traducir("Buscar juego…")}
            aria-label={traducir("Buscar juego…")}
            value={busca}
            onChange={(e) => setBusca(e.target.value)}
          />
          <ul className="hud-lista-juegos">
            {lista.map((j) => {
              const t = tiendaInfo(j.tienda);
              return (
                <li key={j.id}>
                  <Casilla marcada={juegos?.includes(j.id) ?? false} alCambiar={() => alCambiar(alternarJuego(juegos, j.id))}>
                    {j.nombre} <span style={{ color: t.color }}>{t.nombre}</span>
                  </Casilla>
                </li>
              );
            })}
          </ul>
        </Dialogo>
      )}
    </Fila>
  );
}

type Cual = "hud" | "mirilla";
const USUAL: Record<Cual, string> = { hud: "Ctrl+Alt+H", mirilla: "Ctrl+Alt+X" };

/** The key code a captured key gives, or null for one the shortcut cannot take. */
export function teclaAtajo(codigo: string): number | null {
  let m = /^Key([A-Z])$/.exec(codigo);
  if (m) return m[1].charCodeAt(0);
  m = /^Digit([0-9])$/.exec(codigo);
  if (m) return 48 + Number(m[1]);
  m = /^F([1-9]|1[0-2])$/.exec(codigo);
  return m ? 111 + Number(m[1]) : null;
}

/** The shortcut that hides and shows an overlay, changed by pressing the new one. */
export function FilaAtajo({ cual }: { cual: Cual }) {
  const [estado, setEstado] = useState<EstadoAtajo | null>(null);
  const [capturando, setCapturando] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let vivo = true;
    const leer = () =>
      invocar("atajos_estado")
        .then((a) => vivo && setEstado(a[cual]))
        .catch(() => {});
    void leer();
    const t = setTimeout(() => void leer(), 3000);
    return () => {
      vivo = false;
      clearTimeout(t);
    };
  }, [cual]);
  const cambiar = (atajo: Atajo | null) => {
    setError(null);
    invocar("atajos_cambiar", { cual, atajo })
      .then((a) => setEstado(a[cual]))
      .catch((e) => setError(textoDeError(e)));
  };
  const cambiarRef = useRef(cambiar);
  cambiarRef.current = cambiar;
  useEffect(() => {
    if (!capturando) return;
    const tecla = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      if (e.key === "Escape") return setCapturando(false);
      const t = teclaAtajo(e.code);
      if (t === null) return;
      setCapturando(false);
      cambiarRef.current({ mods: (e.altKey ? 1 : 0) + (e.ctrlKey ? 2 : 0) + (e.shiftKey ? 4 : 0), tecla: t });
    };
    window.addEventListener("keydown", tecla, true);
    return () => window.removeEventListener("keydown", tecla, true);
  }, [capturando]);
  if (!estado) return null;
  return (
    <div className="hud-fila" data-atajo={cual}>
      <div className="hud-fila-texto">{cual === "hud" ? traducir("Esconder y enseñar el HUD:") : traducir("Esconder y enseñar la mirilla:")}</div>
      <div className="hud-fila-control">
        <BotonFantasma data-accion="atajo" onClick={() => setCapturando(true)}>
          {capturando ? traducir("Pulsa la combinación…") : estado.texto}
        </BotonFantasma>
        {!capturando && estado.texto !== USUAL[cual] && <BotonFantasma onClick={() => cambiar(null)}>{traducir("Volver al de siempre")}</BotonFantasma>}
      </div>
      {capturando && <p className="texto-tenue">{traducir("Ctrl o Alt con una letra, un número o F1-F12 (Esc para dejarlo como está).")}</p>}
      {estado.funciona === false && (
        <p style={{ color: ROJO }}>{traducir("{atajo} no funciona: otro programa ya usa esa combinación. Elige otra.", { atajo: estado.texto })}</p>
      )}
      {error && <p style={{ color: ROJO }}>{error}</p>}
    </div>
  );
}

export function textoFecha(fecha: number): string {
  const f = fechaTarjeta(fecha, Math.floor(Date.now() / 1000));
  return f.n === undefined ? traducir(f.texto) : traducirPlural(f.texto, f.n);
}

/** A card's name, with a pencil that turns it into a field: Enter or leaving commits, Escape cancels. */
export function NombreTarjeta({ nombre, vacio, alRenombrar }: { nombre: string; vacio: string; alRenombrar: (n: string) => void }) {
  const [editando, setEditando] = useState<string | null>(null);
  if (editando !== null) {
    const terminar = () => {
      const t = editando.trim();
      setEditando(null);
      if (t !== nombre) alRenombrar(t);
    };
    return (
      <input
        className="campo-texto"
        autoFocus
        maxLength={40}
        value={editando}
        aria-label={traducir("Poner o cambiar el nombre")}
        onChange={(e) => setEditando(e.target.value)}
        onBlur={terminar}
        onKeyDown={(e) => {
          if (e.key === "Enter") terminar();
          if (e.key === "Escape") {
            e.stopPropagation();
            setEditando(null);
          }
        }}
      />
    );
  }
  return (
    <span className="hud-tarjeta-nombre">
      <strong>{nombre || vacio}</strong>
      <button type="button" className="enlace" title={traducir("Poner o cambiar el nombre")} onClick={() => setEditando(nombre)}>
        ✎
      </button>
    </span>
  );
}

/** The saved or previous entries, as cards in a dialog, with the field to save the current one. */
export function DialogoGuardados<T extends { nombre: string; fecha: number }>({
  titulo,
  subtitulo,
  entradas,
  vacio,
  nombreVacio,
  placeholder,
  columnas,
  dibujo,
  alGuardar,
  alUsar,
  alRenombrar,
  alBorrar,
  alCerrar,
}: {
  titulo: string;
  subtitulo: string;
  entradas: T[];
  vacio: string;
  nombreVacio: (e: T) => string;
  placeholder?: string;
  columnas: number;
  dibujo: (e: T) => ReactNode;
  alGuardar?: (nombre: string) => Promise<unknown>;
  alUsar: (e: T) => void;
  alRenombrar: (indice: number, nombre: string) => void;
  alBorrar: (indice: number) => void;
  alCerrar: () => void;
}) {
  const [nombre, setNombre] = useState("");
  return (
    <Dialogo ancho="ancho" color={ACENTO} titulo={titulo} subtitulo={subtitulo} alCerrar={alCerrar}>
      {alGuardar && (
        <div className="fila-botones hud-guardar-nombre">
          <input
            className="campo-texto"
            data-campo="nombre-guardado"
            maxLength={40}
            value={nombre}
            placeholder={placeholder}
            aria-label={placeholder}
            onChange={(e) => setNombre(e.target.value)}
          />
          <BotonNeon color={ACENTO} data-accion="guardar-nombre" disabled={nombre.trim() === ""} onClick={() => void alGuardar(nombre).then(() => setNombre(""))}>
            {traducir("Guardar el actual")}
          </BotonNeon>
        </div>
      )}
      {entradas.length === 0 ? (
        <p className="texto-tenue">{vacio}</p>
      ) : (
        <div className="hud-tarjetas" style={{ gridTemplateColumns: `repeat(${columnas}, 1fr)` }}>
          {entradas.map((e, i) => (
            <div className="hud-tarjeta" key={`${i}-${e.fecha}`} data-tarjeta={i}>
              {dibujo(e)}
              <NombreTarjeta nombre={e.nombre} vacio={nombreVacio(e)} alRenombrar={(n) => alRenombrar(i, n)} />
              <span className="texto-tenue">{textoFecha(e.fecha)}</span>
              <div className="fila-botones">
                <BotonFantasma data-accion="usar" onClick={() => alUsar(e)}>
                  {traducir("Usar")}
                </BotonFantasma>
                <BotonFantasma title={traducir("Borrar")} aria-label={traducir("Borrar")} onClick={() => alBorrar(i)}>
                  🗑
                </BotonFantasma>
              </div>
            </div>
          ))}
        </div>
      )}
    </Dialogo>
  );
}

/** A dialog with a text field and one button, enabled while the trimmed text is not empty. */
export function DialogoCodigo({
  titulo,
  subtitulo,
  placeholder,
  nota,
  alCargar,
  alCerrar,
}: {
  titulo: string;
  subtitulo: string;
  placeholder: string;
  nota?: string;
  alCargar: (codigo: string) => Promise<boolean>;
  alCerrar: () => void;
}) {
  const [codigo, setCodigo] = useState("");
  return (
    <Dialogo
      color={ACENTO}
      titulo={titulo}
      subtitulo={subtitulo}
      alCerrar={alCerrar}
      pie={
        <BotonNeon
          color={ACENTO}
          data-accion="cargar-codigo"
          disabled={codigo.trim() === ""}
          onClick={() => void alCargar(codigo).then((bien) => bien && setCodigo(""))}
        >
          {traducir("Cargar")}
        </BotonNeon>
      }
    >
      <textarea className="campo-texto hud-codigo" data-campo="codigo" rows={3} placeholder={placeholder} value={codigo} onChange={(e) => setCodigo(e.target.value)} />
      {nota && <p className="texto-tenue">{nota}</p>}
    </Dialogo>
  );
}
