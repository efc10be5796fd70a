// The deals page: the free games of the feed as a grid of cards with filters, a detail panel
// with the button that opens the store to claim the game, the obtained and hidden marks, the
// page's settings, and the watch that notices a game claimed in a store's application.
// Names and descriptions come from the feed and are shown as text only.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Casilla, Interruptor } from "../../../componentes/Controles";
import { idiomaActual, localeFormato, traducir } from "../../../idioma";
import { rutaImagen } from "../../../imagenes";
import { escuchar, invocar, textoDeError } from "../../../puente";
import { leerEstimacion } from "../../comunidad";
import { PanelEstimacion, PanelRequisitos } from "../../PanelRequisitos";
import { leerDetalle } from "../../requisitos";
import {
  COLOR_AVISO,
  COLOR_OBTENIDO,
  COLOR_TODAS,
  PERIODO_REVISION,
  SIN_FILTROS,
  TIENDAS_MENU,
  alEnfocar,
  alternarTienda,
  aplicarRevision,
  chipsTiendas,
  coincide,
  diasQuedan,
  empezarVigilancia,
  filtrosVigentes,
  generos,
  listadas,
  modoApertura,
  vigente,
  type Fila,
  type Filtros,
  type Vigilancia,
} from "./lootvyr";
import "./PaginaLootvyr.css";

const COLOR = "#1de9d0";
// Outlives a visit to the page, so a claim started before leaving is still noticed.
let vigilancia: Vigilancia = { carpetas: [], hasta: null };

const NOMBRES_TIENDA: Record<string, string> = {
  epic: "Epic Games", steam: "Steam", gog: "GOG", itch: "itch.io", ubisoft: "Ubisoft", ea: "EA", amazon: "Prime Gaming",
};
const COLORES_TIENDA: Record<string, string> = {
  epic: "#e0e0e0", steam: "#66c0f4", gog: "#b44aff", itch: "#fa5c5c", ubisoft: "#3b8bff", ea: "#ff4747", amazon: "#00a8e1",
};
const colorTienda = (t: string) => COLORES_TIENDA[t] ?? "#9aa0a6";
const TEXTO_NIVEL: Record<string, string> = { recomendado: "Van sobrados", minimo: "Funcionan", no: "No llegan" };
const COLOR_NIVEL: Record<string, string> = { recomendado: COLOR_OBTENIDO, minimo: "#ffc94d", no: COLOR_AVISO };

interface Ajustes {
  avisos: boolean;
  abrir_en: string;
  ocultas: string[];
}
type Detalle = Awaited<ReturnType<typeof invocar<"lootvyr_detalle">>>;

function diaCorto(fin: number) {
  return new Date(fin * 1000).toLocaleDateString(localeFormato(), { day: "numeric", month: "short" });
}

export default function PaginaLootvyr({ alAvisar }: { alAvisar?: (texto: string, color: string) => void }) {
  const avisar = useCallback((t: string, c: string) => alAvisar?.(t, c), [alAvisar]);
  const [filas, setFilas] = useState<Fila[] | null>(null);
  const [vieja, setVieja] = useState<{ actualizado: number; vieja: boolean; fallida: boolean } | null>(null);
  const [ajustes, setAjustes] = useState<Ajustes>({ avisos: false, abrir_en: "", ocultas: [] });
  const [filtros, setFiltros] = useState<Filtros>(SIN_FILTROS);
  const [verOcultos, setVerOcultos] = useState(false);
  const [abierta, setAbierta] = useState<string | null>(null);
  const [actualizando, setActualizando] = useState(false);
  const [menuTiendas, setMenuTiendas] = useState(false);
  const [, setVigiladas] = useState<string[]>(vigilancia.carpetas);

  const cargar = useCallback(async () => {
    invocar("lootvyr_lista_vieja").then((v) => setVieja(v ?? null), () => {});
    const l = await invocar("lootvyr_lista").catch(() => [] as Fila[]);
    setFilas(l);
    invocar("lootvyr_visto").catch(() => {});
  }, []);

  useEffect(() => {
    void cargar();
    invocar("lootvyr_ajustes").then(setAjustes, () => {});
    invocar("lootvyr_revisar").then((r) => {
      if (r.length > 0) void cargar();
    }, () => {});
    const q1 = escuchar("lootvyr", () => void cargar());
    const q2 = escuchar("hw", () => void cargar());
    return () => {
      void q1.then((q) => q());
      void q2.then((q) => q());
    };
  }, [cargar]);

  const revisar = useCallback(async () => {
    const halladas = await invocar("lootvyr_revisar").catch(() => null);
    if (!halladas) return;
    setFilas((fs) => {
      if (!fs) return fs;
      const r = aplicarRevision(fs, vigilancia, halladas);
      vigilancia = r.vigilancia;
      for (const n of r.nuevas) avisar(traducir("Ya es tuyo: {nombre}", { nombre: n.nombre }), COLOR_OBTENIDO);
      return r.filas;
    });
    setVigiladas(vigilancia.carpetas);
  }, [avisar]);

  // The watch: every 8 s while its deadline lasts; focusing the window checks and extends it.
  useEffect(() => {
    const paso = () => {
      if (vigente(vigilancia, Date.now())) void revisar();
      else if (vigilancia.hasta !== null) {
        vigilancia = { carpetas: [], hasta: null };
        setVigiladas([]);
      }
    };
    const t = window.setInterval(paso, PERIODO_REVISION);
    const foco = () => {
      vigilancia = alEnfocar(vigilancia, Date.now());
      void revisar();
    };
    window.addEventListener("focus", foco);
    return () => {
      window.clearInterval(t);
      window.removeEventListener("focus", foco);
    };
  }, [revisar]);

  const lista = useMemo(() => listadas(filas ?? [], verOcultos), [filas, verOcultos]);
  const vigentes = filtrosVigentes(filtros, lista);
  const ahora = Date.now();
  const vistas = lista.filter((f) => coincide(f, vigentes, ahora));
  const chips = chipsTiendas(lista);
  const listaGeneros = generos(lista, idiomaActual());
  const ocultos = (filas ?? []).filter((f) => f.oculto).length;
  const abiertaFila = (filas ?? []).find((f) => f.carpeta === abierta) ?? null;

  const cambiar = (args: Parameters<typeof invocar<"lootvyr_cambiar">>[1]) => invocar("lootvyr_cambiar", args);
  const ponerFila = (carpeta: string, cambio: Partial<Fila>) =>
    setFilas((fs) => fs && fs.map((f) => (f.carpeta === carpeta ? { ...f, ...cambio } : f)));

  const marcar = (f: Fila) => {
    const antes = f.obtenido;
    ponerFila(f.carpeta, { obtenido: !antes });
    invocar("lootvyr_marcar", { carpeta: f.carpeta, obtenido: !antes }).catch((e) => {
      ponerFila(f.carpeta, { obtenido: antes });
      avisar(textoDeError(e), COLOR_AVISO);
    });
  };
  const ocultar = (f: Fila) => {
    const antes = f.oculto;
    ponerFila(f.carpeta, { oculto: !antes });
    if (!antes && !verOcultos && abierta === f.carpeta) setAbierta(null);
    cambiar({ juego: f.carpeta, oculto: !antes }).catch(() => ponerFila(f.carpeta, { oculto: antes }));
  };
  const actualizar = async () => {
    setActualizando(true);
    try {
      await invocar("lootvyr_actualizar");
      await cargar();
    } catch (e) {
      avisar(textoDeError(e), COLOR_AVISO);
      // The list stays as it was; the line above it now says from when it is.
      await cargar();
    } finally {
      setActualizando(false);
    }
  };
  const alternar = (t: string) => {
    const ocultas = alternarTienda(ajustes.ocultas, t);
    setAjustes({ ...ajustes, ocultas });
    if (ocultas.includes(t) && filtros.tienda === t) setFiltros({ ...filtros, tienda: null });
    cambiar({ ocultas }).then(cargar, () => {});
  };
  const abrir = async (f: Fila, enApp: boolean, recordar: boolean) => {
    if (recordar) setAjustes({ ...ajustes, abrir_en: enApp ? "app" : "web" });
    try {
      const lanzando = await invocar("lootvyr_abrir", { carpeta: f.carpeta, enApp, recordar });
      if (lanzando) avisar(traducir("Abriendo Epic. Si estaba cerrado puede tardar un poco en abrirse."), COLOR_OBTENIDO);
      if (f.vigilable && !f.obtenido) {
        vigilancia = empezarVigilancia(vigilancia, f.carpeta, Date.now());
        setVigiladas(vigilancia.carpetas);
      }
    } catch (e) {
      avisar(textoDeError(e), COLOR_AVISO);
    }
  };

  const mostradas = TIENDAS_MENU.filter((t) => !ajustes.ocultas.includes(t)).length;
  return (
    <div className="pagina-loot">
      <div className="loot-barra">
        <button type="button" className={`loot-chip${vigentes.tienda === null ? " activo" : ""}`}
          style={{ ["--c" as string]: COLOR_TODAS }} onClick={() => setFiltros({ ...filtros, tienda: null })}>
          {traducir("Todas")} <b>{lista.length}</b>
        </button>
        {chips.map((c) => (
          <button key={c.tienda} type="button" data-tienda={c.tienda}
            className={`loot-chip${vigentes.tienda === c.tienda ? " activo" : ""}`}
            style={{ ["--c" as string]: colorTienda(c.tienda) }} onClick={() => setFiltros({ ...filtros, tienda: c.tienda })}>
            {c.nombre} <b>{c.cuenta}</b>
          </button>
        ))}
        {listaGeneros.length > 0 && (
          <select aria-label={traducir("Género: todos")} value={vigentes.genero ?? ""}
            onChange={(e) => setFiltros({ ...filtros, genero: e.target.value || null })}>
            <option value="">{traducir("Género: todos")}</option>
            {listaGeneros.map((g) => <option key={g} value={g}>{g}</option>)}
          </select>
        )}
        <select aria-label={traducir("Quedan: todos")} value={vigentes.dias ?? ""}
          onChange={(e) => setFiltros({ ...filtros, dias: (Number(e.target.value) || null) as Filtros["dias"] })}>
          <option value="">{traducir("Quedan: todos")}</option>
          <option value="1">{traducir("Acaban hoy o mañana")}</option>
          <option value="3">{traducir("Quedan 3 días o menos")}</option>
          <option value="7">{traducir("Quedan 7 días o menos")}</option>
        </select>
        <select aria-label={traducir("En mi PC: todos")} value={vigentes.nivel ?? ""}
          onChange={(e) => setFiltros({ ...filtros, nivel: (e.target.value || null) as Filtros["nivel"] })}>
          <option value="">{traducir("En mi PC: todos")}</option>
          <option value="recomendado">{traducir("Van sobrados")}</option>
          <option value="funciona">{traducir("Funcionan")}</option>
          <option value="no">{traducir("No llegan")}</option>
        </select>
        <select aria-label={traducir("Obtenidos: todos")} value={vigentes.obtenido ?? ""}
          onChange={(e) => setFiltros({ ...filtros, obtenido: (e.target.value || null) as Filtros["obtenido"] })}>
          <option value="">{traducir("Obtenidos: todos")}</option>
          <option value="no">{traducir("Sin obtener")}</option>
          <option value="si">{traducir("Solo los obtenidos")}</option>
        </select>
        {(ocultos > 0 || verOcultos) && (
          <label className="loot-interruptor" title={traducir("Enseña también los juegos que has ocultado")}>
            <Interruptor activo={verOcultos} color={COLOR} alCambiar={setVerOcultos} />
            {traducir("Ver ocultos ({n})", { n: ocultos })}
          </label>
        )}
        <div className="loot-menu-tiendas">
          <BotonFantasma title={traducir("Elige qué tiendas salen en Lootvyr")} onClick={() => setMenuTiendas(!menuTiendas)}>
            {mostradas === TIENDAS_MENU.length ? traducir("Tiendas: todas") : traducir("Tiendas: {n} de {total}", { n: mostradas, total: TIENDAS_MENU.length })}
          </BotonFantasma>
          {menuTiendas && (
            <>
              <div className="loot-fondo-menu" onClick={() => setMenuTiendas(false)} />
              <div className="loot-menu" role="menu">
                {TIENDAS_MENU.map((t) => (
                  <button key={t} type="button" role="menuitemcheckbox" aria-checked={!ajustes.ocultas.includes(t)} onClick={() => alternar(t)}>
                    <span className="loot-tick">{ajustes.ocultas.includes(t) ? "" : "✓"}</span> {NOMBRES_TIENDA[t]}
                  </button>
                ))}
              </div>
            </>
          )}
        </div>
        <BotonFantasma disabled={actualizando} title={traducir("Mira ya si hay juegos gratis nuevos y cuáles ya tienes")} onClick={() => void actualizar()}>
          <span className={actualizando ? "loot-gira" : ""}>⟳</span> {traducir("Actualizar")}
        </BotonFantasma>
        <label className="loot-interruptor" title={traducir("Un aviso del sistema cuando haya juegos gratis nuevos (Kestrun mira cada pocas horas)")}>
          <Interruptor activo={ajustes.avisos} color={COLOR_TODAS}
            alCambiar={(avisos) => { setAjustes({ ...ajustes, avisos }); cambiar({ avisos }).catch(() => {}); }} />
          {traducir("Avisarme de los nuevos")}
        </label>
      </div>
      {vieja !== null && (
        <div className="loot-vieja" role="status">
          {vieja.vieja
            ? traducir("Lista del {dia}: no se ha podido renovar. Se esconden los juegos sin fecha de fin porque no sé si siguen gratis.", { dia: diaCorto(vieja.actualizado) })
            : traducir("Lista del {dia}: no se ha podido renovar ahora.", { dia: diaCorto(vieja.actualizado) })}
        </div>
      )}
      {filas === null ? (
        <div className="loot-vacio"><span className="loot-gira">⟳</span> {traducir("Buscando juegos gratis…")}</div>
      ) : vistas.length === 0 ? (
        <div className="loot-vacio">
          {lista.length > 0 ? traducir("Ningún juego gratis coincide con los filtros.") : traducir("Ahora mismo no hay juegos gratis (o aún no se ha podido mirar la lista).")}
        </div>
      ) : (
        <div className="loot-rejilla">
          {vistas.map((f) => <Tarjeta key={f.carpeta} f={f} ahora={ahora} alAbrir={() => setAbierta(f.carpeta)} alOcultar={() => ocultar(f)} />)}
        </div>
      )}
      {abiertaFila && (
        <PanelDetalle f={abiertaFila} ajustes={ajustes} vigilada={vigilancia.carpetas.includes(abiertaFila.carpeta)}
          alCerrar={() => setAbierta(null)} alMarcar={() => marcar(abiertaFila)} alOcultar={() => ocultar(abiertaFila)}
          alAbrir={(enApp, recordar) => void abrir(abiertaFila, enApp, recordar)}
          alOlvidar={() => { setAjustes({ ...ajustes, abrir_en: "" }); cambiar({ abrirEn: "" }).catch(() => {}); }} />
      )}
    </div>
  );
}

function Portada({ f }: { f: Fila }) {
  return f.portada ? (
    <img className="loot-portada-img" src={rutaImagen(f.portada)} alt="" loading="lazy" />
  ) : (
    <div className="loot-portada-vacia" style={{ ["--c" as string]: colorTienda(f.tienda) }}>{f.nombre}</div>
  );
}

function Tarjeta({ f, ahora, alAbrir, alOcultar }: { f: Fila; ahora: number; alAbrir: () => void; alOcultar: () => void }) {
  const dias = diasQuedan(f.fin, ahora);
  return (
    <div className={`loot-tarjeta${f.obtenido ? " obtenido" : ""}${f.oculto ? " oculto" : ""}`} data-carpeta={f.carpeta}>
      <button type="button" className="loot-portada" onClick={alAbrir} aria-label={f.nombre}>
        <Portada f={f} />
        {f.obtenido && <span className="loot-cinta">{traducir("Obtenido")}</span>}
        <span className="loot-chip-tienda" style={{ color: colorTienda(f.tienda) }}>{f.tienda_nombre}</span>
        {f.nivel !== "sin_datos" && (
          <span className="loot-nivel" title={traducir("En tu PC")}>
            <i style={{ background: COLOR_NIVEL[f.nivel] }} /> {traducir(TEXTO_NIVEL[f.nivel])}
          </span>
        )}
        <span className="loot-fin" style={{ color: dias !== null && dias <= 1 ? COLOR_AVISO : COLOR_OBTENIDO }}>
          {f.fin === null ? traducir("Sin fecha de fin") : traducir("Gratis hasta el {dia}", { dia: diaCorto(f.fin) })}
        </span>
      </button>
      <div className="loot-pie">
        <span className="loot-nombre">{f.nombre}</span>
        <button type="button" className="loot-ocultar" onClick={alOcultar}
          title={f.oculto ? traducir("Volver a enseñar este juego") : traducir("Ocultar este juego")}
          aria-label={f.oculto ? traducir("Volver a enseñar este juego") : traducir("Ocultar este juego")}>
          {f.oculto ? "◉" : "⊘"}
        </button>
      </div>
    </div>
  );
}

function PanelDetalle({ f, ajustes, vigilada, alCerrar, alMarcar, alOcultar, alAbrir, alOlvidar }: {
  f: Fila; ajustes: Ajustes; vigilada: boolean; alCerrar: () => void; alMarcar: () => void; alOcultar: () => void;
  alAbrir: (enApp: boolean, recordar: boolean) => void; alOlvidar: () => void;
}) {
  const [detalle, setDetalle] = useState<Detalle | undefined>(undefined);
  const [menu, setMenu] = useState(false);
  const recordar = useRef(false);
  const [marcaRecordar, setMarcaRecordar] = useState(false);
  useEffect(() => {
    setDetalle(undefined);
    invocar("lootvyr_detalle", { carpeta: f.carpeta }).then(setDetalle, () => setDetalle(null));
  }, [f.carpeta]);
  const requisitos = useMemo(() => {
    const d = leerDetalle(detalle);
    return d && (d.minimo || d.recomendado) ? d : null;
  }, [detalle]);
  const estimacion = useMemo(() => (detalle ? leerEstimacion(detalle.estimacion) : null), [detalle]);
  const tiendaCorta = f.tienda_nombre.replace(/ Games$/, "");
  const dias = diasQuedan(f.fin, Date.now());
  const obtener = () => {
    const m = modoApertura(f, ajustes.abrir_en);
    if (m === "preguntar") setMenu(!menu);
    else alAbrir(m === "app", false);
  };
  const fondo = f.fondo ?? f.portada;
  const textoMarca = f.obtenido && f.detectado ? traducir("Está en tu biblioteca de {tienda}", { tienda: f.tienda_nombre })
    : f.obtenido ? traducir("Marcado a mano (se guarda en este PC)")
    : f.detectado ? traducir("Marcado a mano como que no lo tienes")
    : traducir("Márcalo cuando lo hayas reclamado");
  return (
    <div className="loot-detalle-fondo" onClick={alCerrar}>
      <aside className="loot-detalle" role="dialog" aria-label={f.nombre} onClick={(e) => e.stopPropagation()}>
        <button type="button" className="loot-cerrar" aria-label={traducir("Cerrar")} onClick={alCerrar}>✕</button>
        <div className="loot-cabecera" style={fondo ? { backgroundImage: `url("${rutaImagen(fondo)}")` } : { background: `linear-gradient(135deg, ${colorTienda(f.tienda)}, #101418)` }}>
          <div className="loot-cabecera-portada"><Portada f={f} /></div>
          <div>
            <span className="loot-chip-tienda" style={{ color: colorTienda(f.tienda) }}>{f.tienda_nombre}</span>
            {f.obtenido && <span className="loot-chip-obtenido">{traducir("Obtenido")}</span>}
            <h2>{f.nombre}</h2>
          </div>
        </div>
        <div className="loot-acciones">
          <BotonNeon color={COLOR} onClick={obtener}>{traducir("Obtener gratis")}</BotonNeon>
          {f.fin !== null && (
            <span style={{ color: dias !== null && dias <= 1 ? COLOR_AVISO : undefined }}>
              {new Date(f.fin * 1000).toLocaleString(localeFormato(), { weekday: "long", day: "numeric", month: "long", hour: "2-digit", minute: "2-digit" })}
            </span>
          )}
        </div>
        {menu && (
          <div className="loot-menu-abrir" role="menu">
            <button type="button" role="menuitem" onClick={() => { setMenu(false); alAbrir(false, recordar.current); }}>{traducir("En la web")}</button>
            <button type="button" role="menuitem" onClick={() => { setMenu(false); alAbrir(true, recordar.current); }}>{traducir("En la app de {tienda}", { tienda: tiendaCorta })}</button>
            <Casilla marcada={marcaRecordar} alCambiar={(v: boolean) => { recordar.current = v; setMarcaRecordar(v); }}>{traducir("Recordar mi elección")}</Casilla>
          </div>
        )}
        {f.en_app && ajustes.abrir_en !== "" && (
          <p className="loot-nota">
            {ajustes.abrir_en === "app" ? traducir("Se abre en la app de {tienda}", { tienda: tiendaCorta }) : traducir("Se abre en la web")}{" "}
            <button type="button" className="loot-enlace" onClick={alOlvidar}>{traducir("Cambiar")}</button>
          </p>
        )}
        {vigilada && !f.obtenido && <p className="loot-nota">{traducir("Mirando si lo reclamas en {tienda}… (se marca solo)", { tienda: f.tienda_nombre })}</p>}
        <div className="loot-marcas">
          <BotonFantasma onClick={alMarcar}>{f.obtenido ? traducir("Quitar «Obtenido»") : traducir("Ya lo tengo")}</BotonFantasma>
          <BotonFantasma onClick={alOcultar}>{f.oculto ? traducir("Volver a enseñar") : traducir("Ocultar")}</BotonFantasma>
        </div>
        <p className="loot-nota">{textoMarca}</p>
        {(f.descripcion || f.generos.length > 0) && (
          <div className="loot-info">
            <div>{f.generos.map((g) => <span key={g} className="loot-genero">{g}</span>)}</div>
            <p>{f.descripcion}</p>
            {f.desarrolladores.length > 0 && <p className="loot-nota">{f.desarrolladores.join(", ")}</p>}
          </div>
        )}
        {detalle !== undefined && (
          requisitos || estimacion ? (
            <div className="loot-requisitos">
              {requisitos && <PanelRequisitos detalle={requisitos} />}
              {estimacion && <PanelEstimacion e={estimacion} />}
            </div>
          ) : <p className="loot-nota">{traducir("No se conocen los requisitos de este juego")}</p>
        )}
        <p className="loot-nota">
          {traducir("Gratis para quedártelo: lo reclamas en la tienda y es tuyo para siempre. Kestrun no reclama nada por ti.")}
          {f.fuente === "GamerPower" && <> {traducir("Lista de juegos gratis de GamerPower.")}</>}
          {f.tienda === "amazon" && <> {traducir("Necesitas una suscripción a Amazon Prime.")}</>}
        </p>
      </aside>
    </div>
  );
}
