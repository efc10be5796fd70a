// The library pages' header tools: add a game, scan again, the store, the order, how the games
// fare on this PC and the view.
import { BotonFantasma } from "../componentes/Botones";
import { Girador } from "../componentes/Girador";
import { traducir } from "../idioma";
import { tiendaInfo } from "../tiendas";
import { ORDENES, type OrdenBiblioteca, type VistaBiblioteca } from "./PaginaBiblioteca";
import { FILTROS_REQUISITOS, type FiltroRequisitos } from "./requisitos";

export function CabeceraBiblioteca({
  tiendas,
  tienda,
  alTienda,
  orden,
  alOrden,
  vista,
  alVista,
  filtroRequisitos,
  alFiltroRequisitos,
  escaneo,
  anadiendo,
  buscarJuegos,
  anadirJuego,
  dudosos = 0,
  ocultarDudosos = false,
  alOcultarDudosos,
}: {
  /** Stores to filter by; null on pages without the filter. */
  tiendas: string[] | null;
  tienda: string | null;
  alTienda: (t: string | null) => void;
  orden: OrdenBiblioteca;
  alOrden: (o: OrdenBiblioteca) => void;
  vista: VistaBiblioteca;
  alVista: (v: VistaBiblioteca) => void;
  filtroRequisitos: FiltroRequisitos;
  alFiltroRequisitos: (f: FiltroRequisitos) => void;
  escaneo: number | null;
  anadiendo: boolean;
  buscarJuegos: () => void;
  anadirJuego: () => void;
  /** Steam games that look borrowed from another account (family sharing or other accounts). */
  dudosos?: number;
  ocultarDudosos?: boolean;
  alOcultarDudosos?: (ocultar: boolean) => void;
}) {
  return (
    <div className="herramientas-biblioteca">
      <BotonFantasma disabled={anadiendo} onClick={anadirJuego}>
        + {traducir("Añadir juego")}
      </BotonFantasma>
      <BotonFantasma disabled={escaneo !== null} onClick={buscarJuegos}>
        {escaneo !== null ? <Girador tamano={12} /> : "⟳"} {traducir("Buscar juegos")}
      </BotonFantasma>
      {escaneo !== null && (
        <span className="progreso-escaneo" role="progressbar" aria-valuenow={Math.round(escaneo * 100)} aria-valuemin={0} aria-valuemax={100}>
          <span className="barra-progreso">
            <span style={{ width: `${Math.round(escaneo * 100)}%` }} />
          </span>
          <span className="texto-tenue">{Math.round(escaneo * 100)} %</span>
        </span>
      )}
      {tiendas && (
        <select
          className="campo-texto selector-biblioteca"
          aria-label={traducir("Tienda")}
          value={tienda ?? ""}
          onChange={(e) => alTienda(e.target.value || null)}
        >
          <option value="">{traducir("Todas las tiendas")}</option>
          {tiendas.map((t) => (
            <option key={t} value={t}>
              {tiendaInfo(t).nombre}
            </option>
          ))}
        </select>
      )}
      <select
        className="campo-texto selector-biblioteca"
        aria-label={traducir("Ordenar por")}
        value={orden}
        onChange={(e) => alOrden(e.target.value as OrdenBiblioteca)}
      >
        {ORDENES.map((o) => (
          <option key={o.valor} value={o.valor}>
            {traducir(o.nombre)}
          </option>
        ))}
      </select>
      <select
        className="campo-texto selector-biblioteca"
        aria-label={traducir("Corre en mi PC")}
        title={traducir("Corre en mi PC")}
        value={filtroRequisitos}
        onChange={(e) => alFiltroRequisitos(e.target.value as FiltroRequisitos)}
      >
        {FILTROS_REQUISITOS.map((f) => (
          <option key={f.valor} value={f.valor}>
            {traducir(f.nombre)}
          </option>
        ))}
      </select>
      {dudosos > 0 && alOcultarDudosos && (
        <BotonFantasma className="boton-dudosos" aria-pressed={ocultarDudosos} onClick={() => alOcultarDudosos(!ocultarDudosos)}>
          {ocultarDudosos
            ? traducir("Ver {n} de familia u otras cuentas", { n: dudosos })
            : traducir("Ocultar {n} de familia u otras cuentas", { n: dudosos })}
        </BotonFantasma>
      )}
      <div className="conmutador-vista" role="group" aria-label={traducir("Vista")}>
        {(["cuadricula", "lista"] as const).map((v) => (
          <button
            key={v}
            type="button"
            className={`boton-vista${vista === v ? " activo" : ""}`}
            aria-pressed={vista === v}
            data-vista={v}
            title={v === "cuadricula" ? traducir("Cuadrícula") : traducir("Lista")}
            onClick={() => alVista(v)}
          >
            {v === "cuadricula" ? "▦" : "☰"}
          </button>
        ))}
      </div>
    </div>
  );
}
