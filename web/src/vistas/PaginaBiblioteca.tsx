// The library pages' place in the main view: the installed games, or one store's games, as a
// grid of covers or a list, in the order the user picks. Only the rows in view are drawn, so a
// library of thousands paints as fast as one of fifty.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Girador } from "../componentes/Girador";
import { RegionJuego } from "../componentes/RegionJuego";
import { localeFormato, traducir } from "../idioma";
import { urlImagen } from "../imagenes";
import { tiendaInfo } from "../tiendas";
import { iniciales } from "../util";
import type { Juego } from "./contexto";
import { NIVELES, type NivelRequisitos } from "./requisitos";
import "./PaginaBiblioteca.css";

export type OrdenBiblioteca = "nombre" | "reciente" | "tiempo" | "salida";
export type VistaBiblioteca = "cuadricula" | "lista";

export const ORDENES: { valor: OrdenBiblioteca; nombre: string }[] = [
  { valor: "nombre", nombre: "Nombre" },
  { valor: "reciente", nombre: "Jugado por última vez" },
  { valor: "tiempo", nombre: "Tiempo de juego" },
  { valor: "salida", nombre: "Fecha de salida" },
];

/** What the application itself counted for a game (`horas_jugadas`). */
export interface HorasJuego {
  segundos: number;
  ultima_vez: number;
}

export function juegosVisibles(juegos: readonly Juego[], tienda: string | null, busqueda: string, ocultas: readonly string[] = []): Juego[] {
  const b = busqueda.trim().toLocaleLowerCase();
  return juegos
    .filter((j) => !ocultas.includes(j.tienda))
    .filter((j) => (tienda ? j.tienda === tienda : j.instalado || tiendaInfo(j.tienda).consola))
    .filter((j) => !b || j.nombre.toLocaleLowerCase().includes(b))
    .sort((a, b2) => a.nombre.localeCompare(b2.nombre));
}

/** Seconds played: the application's own count or the store's, whichever is larger. */
export function segundosJugados(j: Juego, horas: Readonly<Record<string, HorasJuego>>): number {
  return Math.max(horas[j.id]?.segundos ?? 0, (j.minutos_tienda ?? 0) * 60);
}

/** When it was last played (UTC seconds), by the store or by the application; 0 when never. */
export function ultimaPartida(j: Juego, horas: Readonly<Record<string, HorasJuego>>): number {
  return Math.max(horas[j.id]?.ultima_vez ?? 0, j.ultima_vez ?? 0);
}

/**
 * The visible games in the chosen order. Ties, and games never played, keep their order by
 * name, so the list never jumps between two equal keys.
 */
export function ordenarJuegos(
  juegos: readonly Juego[],
  orden: OrdenBiblioteca,
  horas: Readonly<Record<string, HorasJuego>> = {},
  fechas: Readonly<Record<string, number>> = {},
): Juego[] {
  const porNombre = [...juegos].sort((a, b) => a.nombre.localeCompare(b.nombre));
  if (orden === "nombre") return porNombre;
  // Newest release first; a game whose date is unknown goes after every dated one.
  const clave =
    orden === "salida"
      ? (j: Juego) => (Object.hasOwn(fechas, j.id) ? fechas[j.id] : -Infinity)
      : orden === "reciente"
        ? (j: Juego) => ultimaPartida(j, horas)
        : (j: Juego) => segundosJugados(j, horas);
  const claves = new Map(porNombre.map((j) => [j.id, clave(j)]));
  return porNombre.sort((a, b) => {
    const ka = claves.get(a.id)!;
    const kb = claves.get(b.id)!;
    return ka === kb ? 0 : kb > ka ? 1 : -1;
  });
}

/**
 * A game's cover: the user's own first, then the store's (Steam's library cache on disk comes
 * through the application's scheme), else none. Tiles are small: a store image comes as the
 * scheme's reduced copy where the screen's density allows it.
 */
export function portadaDe(
  j: Juego,
  propias: Readonly<Record<string, string>>,
  halladas: Readonly<Record<string, string>> = {},
): string | null {
  if (Object.hasOwn(propias, j.id)) return propias[j.id];
  if (j.portada) return urlImagen(j.portada, true);
  if (Object.hasOwn(halladas, j.id)) return urlImagen(halladas[j.id], true);
  return null;
}

/** A release date in full, as the store gives it (a day, without a time). */
function fechaSalida(segundos: number): string {
  const dia = new Date(segundos * 1000).toLocaleDateString(localeFormato(), { dateStyle: "long", timeZone: "UTC" });
  return traducir("Fecha de salida: {fecha}", { fecha: dia });
}

/** The rows of a window over `total` items drawn `porFila` to a row: first and last row drawn. */
export function filasVisibles(
  total: number,
  porFila: number,
  altoFila: number,
  desde: number,
  alto: number,
  margen = 2,
): { primera: number; ultima: number; filas: number } {
  const filas = Math.ceil(total / Math.max(1, porFila));
  if (filas === 0 || altoFila <= 0) return { primera: 0, ultima: -1, filas };
  const primera = Math.max(0, Math.floor(desde / altoFila) - margen);
  const ultima = Math.min(filas - 1, Math.ceil((desde + alto) / altoFila) + margen);
  return { primera, ultima, filas };
}

const ANCHO_TARJETA = 168;
const HUECO = 14;
const ALTO_TARJETA = 318;
const ALTO_FILA_LISTA = 64;

/** The nearest ancestor that scrolls: the main view's content area. */
function contenedorDesplazable(e: HTMLElement | null): HTMLElement | null {
  return e?.closest<HTMLElement>("main.contenido") ?? null;
}

/** How the game fares on this PC, with the reason on hover. */
function NivelJuego({ nivel }: { nivel: NivelRequisitos }) {
  const n = NIVELES[nivel];
  return (
    <span className="nivel-requisitos" data-nivel={nivel} title={traducir(n.explicacion)} style={{ ["--nivel" as string]: n.color }}>
      {traducir(n.etiqueta)}
    </span>
  );
}

// Covers that failed to load: a row drawn again shows its placeholder at once instead of trying
// again. Bounded, as a library of thousands may scroll past every one.
const fallidas = new Set<string>();
const MAX_FALLIDAS = 4096;

/** A game without a cover shows its program's icon, else its initials, on its store's colour. */
function Portada({ juego, url, icono }: { juego: Juego; url: string | null; icono?: string }) {
  const [estado, setEstado] = useState<"cargando" | "lista" | "fallo">(() => (url && !fallidas.has(url) ? "cargando" : "fallo"));
  useEffect(() => setEstado(url && !fallidas.has(url) ? "cargando" : "fallo"), [url]);
  const info = tiendaInfo(juego.tienda);
  const vacia = (
    <div
      className={`portada-juego portada-vacia${icono ? " portada-icono" : ""}`}
      style={{ ["--tienda" as string]: info.color }}
      aria-hidden="true"
    >
      {icono ? <img className="icono-juego" src={icono} alt="" decoding="async" /> : iniciales(juego.nombre)}
    </div>
  );
  if (!url || estado === "fallo") return vacia;
  // The picture stays out of sight until it has decoded: the engine draws a broken-image icon for
  // one still on its way or gone wrong, and a row that scrolls in shows its placeholder instead.
  return (
    <>
      {estado === "cargando" && vacia}
      <img
        className={`portada-juego${estado === "cargando" ? " portada-cargando" : ""}`}
        src={url}
        alt=""
        decoding="async"
        onLoad={() => setEstado("lista")}
        onError={() => {
          if (fallidas.size >= MAX_FALLIDAS) fallidas.clear();
          fallidas.add(url);
          setEstado("fallo");
        }}
      />
    </>
  );
}

const MARCA_TARJETAS = "tarjetas";
// Where the engine keeps no marks there is nothing to measure.
const marcada = () => typeof performance.getEntriesByName !== "function" || performance.getEntriesByName(MARCA_TARJETAS).length > 0;

export function PaginaBiblioteca({
  juegos,
  jugar,
  vista = "cuadricula",
  propias = {},
  elegirPortada,
  quitarPortada,
  halladas = {},
  verFicha,
  jugando = [],
  niveles = {},
  gamePass,
  iconos = {},
  fechas = {},
}: {
  juegos: Juego[] | null;
  jugar: (id: string) => void;
  vista?: VistaBiblioteca;
  propias?: Readonly<Record<string, string>>;
  elegirPortada?: (id: string) => void;
  quitarPortada?: (id: string) => void;
  /** Covers found for games that came without one (`completar_portadas`). */
  halladas?: Readonly<Record<string, string>>;
  verFicha?: (id: string) => void;
  /** The games running now. */
  jugando?: readonly string[];
  /** Game id → how it fares on this PC (`requisitos_niveles`). */
  niveles?: Readonly<Record<string, NivelRequisitos>>;
  /** Games that come through a Game Pass subscription. */
  gamePass?: ReadonlySet<string>;
  /** Game id → its program's icon, for games without a cover (`iconos_juegos`). */
  iconos?: Readonly<Record<string, string>>;
  /** Game id → release time in UTC seconds (`fechas_salida`). */
  fechas?: Readonly<Record<string, number>>;
}) {
  const raiz = useRef<HTMLDivElement>(null);
  const lista = useRef<HTMLUListElement>(null);
  const [ventana, setVentana] = useState({ desde: 0, alto: 800, ancho: 1000 });
  const medirYa = useRef<() => void>(() => {});

  // The measured element changes between the empty notice and the list.
  const conJuegos = (juegos?.length ?? 0) > 0;
  useLayoutEffect(() => {
    const c = contenedorDesplazable(raiz.current);
    const r = raiz.current;
    if (!c || !r) return;
    const medir = () => {
      const arriba = r.getBoundingClientRect().top - c.getBoundingClientRect().top + c.scrollTop;
      setVentana({ desde: Math.max(0, c.scrollTop - arriba), alto: c.clientHeight, ancho: r.clientWidth });
    };
    medir();
    medirYa.current = medir;
    c.addEventListener("scroll", medir, { passive: true });
    const obs = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(medir);
    obs?.observe(c);
    obs?.observe(r);
    return () => {
      medirYa.current = () => {};
      c.removeEventListener("scroll", medir);
      obs?.disconnect();
    };
  }, [conJuegos]);

  const cuadricula = vista === "cuadricula";
  const porFila = cuadricula ? Math.max(1, Math.floor((ventana.ancho + HUECO) / (ANCHO_TARJETA + HUECO))) : 1;
  const altoFila = cuadricula ? ALTO_TARJETA + HUECO : ALTO_FILA_LISTA;
  const total = juegos?.length ?? 0;
  const { primera, ultima, filas } = filasVisibles(total, porFila, altoFila, ventana.desde, ventana.alto);
  const dibujados = useMemo(
    () => (juegos ?? []).slice(primera * porFila, (ultima + 1) * porFila),
    [juegos, primera, ultima, porFila],
  );

  // The card the keyboard is on (its index in the list), and the one to focus once it is drawn.
  const enfocada = useRef<number | null>(null);
  const porEnfocar = useRef<number | null>(null);
  const medidas = useRef({ primera, porFila, altoFila, filas, total, desde: ventana.desde });
  medidas.current = { primera, porFila, altoFila, filas, total, desde: ventana.desde };

  // Only the rows near the view exist, so the engine's own paging cannot work here: a focused card
  // two rows out of view is gone, focus falls to the body, and the body is not what scrolls. The
  // list pages itself, from the focused card or, with none, from the first row in view.
  useEffect(() => {
    if (!conJuegos) return;
    const tecla = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
      if (e.key !== "PageDown" && e.key !== "PageUp" && e.key !== "Home" && e.key !== "End") return;
      const r = raiz.current;
      const c = contenedorDesplazable(r);
      if (!r || !c) return;
      const t = e.target instanceof Element ? e.target : null;
      const suelta = !t || t === document.body || t === document.documentElement;
      if (!suelta && !r.contains(t)) return;
      const m = medidas.current;
      const pagina = Math.max(1, Math.floor(c.clientHeight / m.altoFila));
      const enCarta = !!t?.closest("li.tarjeta-juego") && r.contains(t);
      const desde = enfocada.current !== null && enCarta ? enfocada.current : Math.min(m.total - 1, Math.ceil(m.desde / m.altoFila) * m.porFila);
      const fila = Math.floor(desde / m.porFila);
      const columna = desde % m.porFila;
      const destino =
        e.key === "Home" ? 0 : e.key === "End" ? m.filas - 1 : Math.min(m.filas - 1, Math.max(0, fila + (e.key === "PageDown" ? pagina : -pagina)));
      const indice = e.key === "End" ? m.total - 1 : e.key === "Home" ? 0 : Math.min(m.total - 1, destino * m.porFila + columna);
      e.preventDefault();
      const maximo = Math.max(0, c.scrollHeight - c.clientHeight);
      if (e.key === "Home") c.scrollTop = 0;
      else if (e.key === "End") c.scrollTop = maximo;
      else c.scrollTop = Math.min(maximo, Math.max(0, c.scrollTop + (destino - fila) * m.altoFila));
      porEnfocar.current = indice;
      medirYa.current();
    };
    window.addEventListener("keydown", tecla);
    return () => window.removeEventListener("keydown", tecla);
  }, [conJuegos]);

  // After each drawing: the card asked for takes focus once it exists; a focused card that went
  // out of the drawn rows hands focus to the list, not to the body, so the keys still reach it.
  useLayoutEffect(() => {
    const ul = lista.current;
    if (!ul) return;
    const dibujada = (i: number) => {
      const li = ul.children[i - primera * porFila];
      return li?.querySelector<HTMLElement>(".tarjeta-juego-boton") ?? null;
    };
    if (porEnfocar.current !== null) {
      const boton = dibujada(porEnfocar.current);
      if (boton) {
        enfocada.current = porEnfocar.current;
        porEnfocar.current = null;
        boton.focus({ preventScroll: true });
      }
      return;
    }
    const activo = document.activeElement;
    if (enfocada.current !== null && (!activo || activo === document.body) && !dibujada(enfocada.current)) raiz.current?.focus({ preventScroll: true });
  });

  // The first cards on screen, for the start-up measures: marked once, two frames after they were
  // committed, which bounds their paint from above.
  useEffect(() => {
    if (conJuegos && !marcada()) requestAnimationFrame(() => requestAnimationFrame(() => marcada() || performance.mark(MARCA_TARJETAS)));
  }, [conJuegos]);

  if (juegos === null) {
    return (
      <div className="centrado">
        <Girador />
        <p className="texto-tenue">{traducir("Buscando juegos en tus tiendas…")}</p>
      </div>
    );
  }
  if (juegos.length === 0) {
    return (
      <div className="centrado" ref={raiz}>
        <p className="texto-tenue">{traducir("No hay juegos que mostrar.")}</p>
      </div>
    );
  }
  return (
    <div
      ref={raiz}
      tabIndex={-1}
      onFocus={(e) => {
        const li = (e.target as HTMLElement).closest("li.tarjeta-juego");
        const i = li ? Array.prototype.indexOf.call(lista.current?.children ?? [], li) : -1;
        if (i >= 0) enfocada.current = primera * porFila + i;
      }}
      className={`biblioteca biblioteca-${vista}`}
      data-vista={vista}
      data-total={total}
      style={{ height: filas * altoFila, ["--por-fila" as string]: porFila }}
    >
      <ul
        ref={lista}
        className={cuadricula ? "rejilla-juegos" : "lista-juegos"}
        style={{ transform: `translateY(${primera * altoFila}px)` }}
      >
        {dibujados.map((j) => {
          const info = tiendaInfo(j.tienda);
          const portada = portadaDe(j, propias, halladas);
          const enMarcha = jugando.includes(j.id);
          return (
            <li
              key={j.id}
              className={`tarjeta-juego${j.instalado ? "" : " tarjeta-juego-sin-instalar"}${enMarcha ? " tarjeta-juego-en-marcha" : ""}`}
              data-juego={j.id}
              data-jugando={enMarcha ? "si" : undefined}
              data-portada={portada ?? undefined}
              style={{ height: cuadricula ? ALTO_TARJETA : ALTO_FILA_LISTA - 8 }}
            >
              <button
                type="button"
                className="tarjeta-juego-boton"
                title={j.nombre}
                aria-keyshortcuts={verFicha ? "I Shift+F10" : undefined}
                onClick={() => jugar(j.id)}
                // The card is one step away from the pointer and the keyboard, beside its visible button.
                onContextMenu={(e) => {
                  if (!verFicha) return;
                  e.preventDefault();
                  verFicha(j.id);
                }}
                onKeyDown={(e) => {
                  if (!verFicha || e.altKey || e.ctrlKey || e.metaKey) return;
                  if (e.key === "i" || e.key === "I" || e.key === "ContextMenu" || (e.shiftKey && e.key === "F10")) {
                    e.preventDefault();
                    verFicha(j.id);
                  }
                }}
              >
                <Portada juego={j} url={portada} icono={iconos[j.id]} />
                <span className="tarjeta-juego-jugar" aria-hidden="true">
                  {enMarcha ? traducir("Jugando") : traducir("Jugar")}
                </span>
                {enMarcha && <span className="marca-jugando">{traducir("Jugando")}</span>}
                <span className="tarjeta-juego-nombre">{j.nombre}</span>
                {Object.hasOwn(niveles, j.id) && <NivelJuego nivel={niveles[j.id]} />}
                {gamePass?.has(j.id) && <span className="marca-game-pass">Game Pass</span>}
                <span className="tarjeta-juego-tienda texto-tenue">
                  <span className="punto-tienda" style={{ background: info.color }} />
                  <span className="tarjeta-juego-tienda-nombre">{info.nombre}</span>
                  {j.tienda === "emuvyr" && <RegionJuego juego={j} />}
                  {Object.hasOwn(fechas, j.id) && (
                    <span className="tarjeta-juego-salida" data-salida={fechas[j.id]} title={fechaSalida(fechas[j.id])}>
                      {"· "}
                      {new Date(fechas[j.id] * 1000).getUTCFullYear()}
                    </span>
                  )}
                </span>
              </button>
              {verFicha && (
                <button
                  type="button"
                  className="boton-ficha"
                  data-accion="ficha"
                  title={traducir("Ficha del juego")}
                  aria-label={traducir("Ficha del juego")}
                  onClick={() => verFicha(j.id)}
                >
                  <span aria-hidden="true">ⓘ</span> {traducir("Ficha")}
                </button>
              )}
              {elegirPortada && quitarPortada && (
                <span className="acciones-portada">
                  {elegirPortada && (
                    <button type="button" title={traducir("Elegir portada")} aria-label={traducir("Elegir portada")} onClick={() => elegirPortada(j.id)}>
                      🖼
                    </button>
                  )}
                  {quitarPortada && Object.hasOwn(propias, j.id) && (
                    <button type="button" title={traducir("Quitar portada")} aria-label={traducir("Quitar portada")} onClick={() => quitarPortada(j.id)}>
                      ✕
                    </button>
                  )}
                </span>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
