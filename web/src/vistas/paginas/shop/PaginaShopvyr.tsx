// The store page: the four stores searched with one set of filters, cover cards with their best
// price, a side panel with the game's card and prices, and the wishlist beside the user's Steam
// wishlist. Every store link is made by the native side from a store key and that store's key.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Girador } from "../../../componentes/Girador";
import { localeFormato, traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { NIVELES, esNivel } from "../../requisitos";
import {
  COLORES,
  ESPERA_BUSQUEDA,
  ESPERA_FICHA,
  PESTANAS,
  anadirPagina,
  cambiarMoneda,
  clavePrecio,
  colorOpinion,
  deseado,
  entradasDeseo,
  fuentesFicha,
  fuentesPestana,
  guardarOcultar,
  iniciales,
  juegosDeseo,
  leerJuegos,
  leerOcultar,
  lineaSteam,
  mejorPrecio,
  mostrados,
  textoTope,
  tienda,
  type JuegoTienda,
  type Moneda,
  type Pestana,
  type Precio,
  urlTienda,
} from "./tienda";
import "./PaginaShopvyr.css";

interface Respuesta {
  juegos: JuegoTienda[];
  mas: boolean;
  fallos: string[];
  /** Stores that answered what cannot be read: they are reachable, so they are named apart. */
  ilegibles: string[];
  pagina: number;
}

interface Otra {
  nombre: string;
  precio: string;
  precio_antes: string | null;
  descuento: number;
  oferta: string;
}
interface Ficha {
  nivel: string;
  minimo: Record<string, unknown> | null;
  recomendado: Record<string, unknown> | null;
  estimacion: Record<string, unknown> | null;
  capturas: string[];
  miniaturas: string[];
  idioma: { texto: boolean; voces: boolean } | null;
  idiomas: number;
  opinion: string | null;
  opinion_pct: number | null;
  opiniones: number;
  apps: string[];
  otras: { tiendas: Otra[]; minimo_historico: string | null } | null;
}

function leerFicha(v: unknown): Ficha | null {
  if (typeof v !== "object" || v === null) return null;
  const o = v as Record<string, unknown>;
  const obj = (x: unknown) => (typeof x === "object" && x !== null && !Array.isArray(x) ? (x as Record<string, unknown>) : null);
  const txt = (x: unknown) => (typeof x === "string" ? x : null);
  const lista = (x: unknown) => (Array.isArray(x) ? x.filter((s): s is string => typeof s === "string") : []);
  const otras = obj(o.otras);
  const idioma = obj(o.idioma);
  return {
    nivel: txt(o.nivel) ?? "sin_datos",
    minimo: obj(o.minimo),
    recomendado: obj(o.recomendado),
    estimacion: obj(o.estimacion),
    capturas: lista(o.capturas),
    miniaturas: lista(o.miniaturas),
    idioma: idioma ? { texto: idioma.texto === true, voces: idioma.voces === true } : null,
    idiomas: typeof o.idiomas === "number" ? o.idiomas : 0,
    opinion: txt(o.opinion),
    opinion_pct: typeof o.opinion_pct === "number" ? o.opinion_pct : null,
    opiniones: typeof o.opiniones === "number" ? o.opiniones : 0,
    apps: lista(o.apps),
    otras: otras
      ? {
          tiendas: (Array.isArray(otras.tiendas) ? otras.tiendas : [])
            .map(obj)
            .filter((t): t is Record<string, unknown> => t !== null && typeof t.nombre === "string" && typeof t.oferta === "string")
            .map((t) => ({
              nombre: t.nombre as string,
              precio: txt(t.precio) ?? "",
              precio_antes: txt(t.precio_antes),
              descuento: typeof t.descuento === "number" ? t.descuento : 0,
              oferta: t.oferta as string,
            })),
          minimo_historico: txt(otras.minimo_historico),
        }
      : null,
  };
}

/** A cover through the application's image cache when it is a store image. */
function portadaDe(direccion: string | null): string | null {
  if (!direccion) return null;
  return urlTienda(direccion);
}

function Portada({ g, clase }: { g: JuegoTienda; clase: string }) {
  const [falla, setFalla] = useState(false);
  const src = portadaDe(g.portada);
  const color = tienda(g.tienda).color;
  if (!src || falla)
    return (
      <div className={`${clase} shop-sin-portada`} style={{ background: `linear-gradient(135deg, ${color}, #14161f)` }}>
        <span>{iniciales(g.nombre)}</span>
      </div>
    );
  return <img className={clase} src={src} alt="" loading="lazy" onError={() => setFalla(true)} />;
}

function PrecioVista({ p, varios }: { p: Precio | null; varios: boolean }) {
  if (p?.gratis) return <span className="shop-gratis">{traducir("Gratis")}</span>;
  if (!p || p.precio === null) return <span className="shop-sin-precio">{traducir("Sin precio")}</span>;
  return (
    <span className="shop-precio">
      {p.descuento > 0 && <span className="shop-descuento">-{p.descuento}%</span>}
      {p.precio_antes && !varios && <s className="shop-antes">{p.precio_antes}</s>}
      <span className="shop-final">{p.precio}</span>
    </span>
  );
}

function Tarjeta({ g, claves, alAbrir }: { g: JuegoTienda; claves: ReadonlySet<string>; alAbrir: () => void }) {
  const { precio, desde } = mejorPrecio(g);
  const local = deseado(g, claves);
  return (
    <button type="button" className="shop-tarjeta" data-nombre={g.nombre} onClick={alAbrir}>
      <div className="shop-cubierta">
        <Portada g={g} clase="shop-portada" />
        <div className="shop-chips">
          {g.precios.map((p) => (
            <span key={clavePrecio(p)} className="shop-chip" style={{ color: tienda(p.tienda).color }}>
              {tienda(p.tienda).corto}
            </span>
          ))}
        </div>
        <div className="shop-arriba">
          {(local || g.deseado_steam) && (
            <span className="shop-corazon" title={traducir(local ? "En tus deseados" : "En tus deseados de Steam")}>
              ♥
            </span>
          )}
          {g.opinion ? (
            <span className="shop-nota" style={{ color: colorOpinion(g.opinion_nota) }} title={`Steam: ${g.opinion} · ${g.opinion_pct ?? ""}%`}>
              👍 {g.opinion_pct ?? ""}%
            </span>
          ) : g.nota_gog !== null ? (
            <span className="shop-nota" title={`GOG: ${g.nota_gog.toFixed(1)} / 5`}>
              ★ {g.nota_gog.toFixed(1)}
            </span>
          ) : null}
        </div>
        <div className="shop-marcas">
          {g.tienes.length > 0 && (
            <span className="shop-tienes" title={g.tienes.map((t) => tienda(t).nombre).join(", ")}>
              {traducir("Ya lo tienes")}
            </span>
          )}
          {g.gratis_lootvyr && (
            <span className="shop-lootvyr" title={tienda(g.gratis_lootvyr).nombre}>
              {traducir("Gratis en Lootvyr")}
            </span>
          )}
        </div>
        <div className="shop-abajo">
          {desde && <span className="shop-desde">{traducir("desde")}</span>}
          <PrecioVista p={precio} varios={g.precios.length > 1} />
        </div>
      </div>
      <div className="shop-nombre">{g.nombre}</div>
    </button>
  );
}

function Panel({
  g,
  claves,
  alCerrar,
  alDesear,
  alAbrirTienda,
}: {
  g: JuegoTienda;
  claves: ReadonlySet<string>;
  alCerrar: () => void;
  alDesear: (g: JuegoTienda) => void;
  alAbrirTienda: (tienda: string, ruta: string, enApp: boolean) => void;
}) {
  const [ficha, setFicha] = useState<Ficha | null>(null);
  const [fallo, setFallo] = useState(false);
  const [grande, setGrande] = useState<string | null>(null);
  useEffect(() => {
    let vivo = true;
    setFicha(null);
    setFallo(false);
    const t = setTimeout(() => {
      invocar("shopvyr_ficha", { appid: g.appid, nombre: g.nombre, enEpic: g.precios.some((p) => p.tienda === "epic") })
        .then((r) => {
          if (vivo) setFicha(leerFicha(r));
        })
        .catch(() => {
          if (vivo) setFallo(true);
        });
    }, ESPERA_FICHA);
    return () => {
      vivo = false;
      clearTimeout(t);
    };
  }, [g]);
  const local = deseado(g, claves);
  const idioma = ficha?.idioma ?? g.idioma;
  const opinion = g.opinion ?? ficha?.opinion ?? null;
  const pct = g.opinion ? g.opinion_pct : (ficha?.opinion_pct ?? null);
  const cuantas = g.opinion ? g.opiniones : (ficha?.opiniones ?? 0);
  const fecha = g.fecha !== null ? new Date(g.fecha * 1000).toLocaleDateString(localeFormato(), { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }) : null;
  const nivel = ficha && esNivel(ficha.nivel) ? NIVELES[ficha.nivel] : null;
  return (
    <div className="shop-fondo-panel" onClick={alCerrar}>
      <aside className="shop-panel" onClick={(e) => e.stopPropagation()} data-nombre={g.nombre}>
        <button type="button" className="shop-cerrar" onClick={alCerrar} aria-label={traducir("Cerrar")}>
          ✕
        </button>
        <header className="shop-cabecera" style={{ background: `linear-gradient(135deg, ${tienda(g.tienda).color}55, #14161f)` }}>
          {g.fondo && <img className="shop-cabecera-fondo" src={portadaDe(g.fondo) ?? ""} alt="" onError={(e) => (e.currentTarget.style.display = "none")} />}
          <Portada g={g} clase="shop-panel-portada" />
          <div className="shop-cabecera-texto">
            <h2>{g.nombre}</h2>
            <button type="button" className={`shop-desear${local ? " activo" : ""}`} onClick={() => alDesear(g)}>
              {local ? `♥ ${traducir("En tus deseados")}` : `♡ ${traducir("Añadir a deseados")}`}
            </button>
          </div>
        </header>
        <div className="shop-insignias">
          {g.tienes.length > 0 && (
            <span className="shop-tienes">{traducir("Ya lo tienes en {tiendas}", { tiendas: g.tienes.map((t) => tienda(t).nombre).join(", ") })}</span>
          )}
          {g.gratis_lootvyr && (
            <span className="shop-lootvyr">{traducir("Gratis ahora en Lootvyr ({tienda}): te lo quedas", { tienda: tienda(g.gratis_lootvyr).nombre })}</span>
          )}
          {g.deseado_steam && <span className="shop-corazon-texto">{traducir("En tus deseados de Steam")}</span>}
        </div>
        <div className="shop-filas">
          {g.precios.map((p) => (
            <div key={clavePrecio(p)} className="shop-fila" data-tienda={p.tienda}>
              <span className="shop-chip" style={{ color: tienda(p.tienda).color }}>
                {tienda(p.tienda).nombre}
              </span>
              <PrecioVista p={p} varios={false} />
              <span className="shop-fila-botones">
                {ficha?.apps.includes(p.tienda) && (
                  <button type="button" title={traducir("Abrir en la app de {tienda}", { tienda: tienda(p.tienda).nombre })} onClick={() => alAbrirTienda(p.tienda, p.ruta, true)}>
                    {traducir("En la app")}
                  </button>
                )}
                <button type="button" onClick={() => alAbrirTienda(p.tienda, p.ruta, false)}>
                  {traducir("Ir a la tienda")}
                </button>
              </span>
            </div>
          ))}
        </div>
        {ficha?.otras && (
          <div className="shop-otras">
            {ficha.otras.tiendas.map((o) => (
              <div key={o.oferta} className="shop-fila shop-otra">
                <span>{o.nombre}</span>
                <span className="shop-precio">
                  {o.descuento > 0 && <span className="shop-descuento">-{o.descuento}%</span>}
                  {o.precio_antes && <s className="shop-antes">{o.precio_antes}</s>}
                  <span className="shop-final">{o.precio}</span>
                </span>
                <span className="shop-fila-botones">
                  <button type="button" onClick={() => alAbrirTienda("cheapshark", o.oferta, false)}>
                    {traducir("Ir a la tienda")}
                  </button>
                </span>
              </div>
            ))}
            <p className="shop-nota-otras">
              {traducir(
                ficha.otras.tiendas.length > 0
                  ? "Otras tiendas oficiales, según CheapShark (precios de EE. UU., en dólares)."
                  : "Según CheapShark (precios de EE. UU., en dólares).",
              )}
              {ficha.otras.minimo_historico && ` ${traducir("Precio más bajo que ha tenido: {precio}", { precio: ficha.otras.minimo_historico })}`}
            </p>
          </div>
        )}
        <div className="shop-datos">
          {g.generos.length > 0 && (
            <div className="shop-generos">
              {g.generos.map((x) => (
                <span key={x} className="shop-genero">
                  {x}
                </span>
              ))}
            </div>
          )}
          {g.descripcion && <p className="shop-descripcion">{g.descripcion}</p>}
          {fecha && <div>{fecha}</div>}
          {opinion && (
            <div>
              Steam: {opinion} · {pct ?? ""}% ({traducir("{n} opiniones", { n: cuantas.toLocaleString(localeFormato()) })})
            </div>
          )}
          {g.nota_gog !== null && <div>GOG: {g.nota_gog.toFixed(1)} / 5</div>}
          {(ficha || idioma) && (
            <div className="shop-idioma">
              {idioma
                ? traducir("Tu idioma: texto {texto} · voces {voces}", { texto: idioma.texto ? "✓" : "✗", voces: idioma.voces ? "✓" : "✗" })
                : ficha && ficha.idiomas > 0
                  ? traducir("No está en tu idioma")
                  : traducir("Idiomas: sin datos")}
              {ficha && ficha.idiomas > 1 && ` · ${traducir("{n} idiomas", { n: ficha.idiomas })}`}
            </div>
          )}
          {g.desarrolladores.length > 0 && <div>{g.desarrolladores.join(", ")}</div>}
        </div>
        {ficha && ficha.capturas.length > 0 && (
          <div className="shop-capturas">
            {ficha.capturas.map((c, i) => (
              <img
                key={c}
                src={urlTienda(ficha.miniaturas[i] ?? c)}
                alt=""
                onError={(e) => {
                  if (e.currentTarget.src !== urlTienda(c)) e.currentTarget.src = urlTienda(c);
                }}
                onClick={() => setGrande(c)}
              />
            ))}
          </div>
        )}
        <div className="shop-requisitos">
          {!ficha && !fallo ? (
            <span className="shop-gris">{traducir("Mirando los requisitos…")}</span>
          ) : ficha && (ficha.minimo || ficha.recomendado || ficha.estimacion) ? (
            <div>
              {nivel && (
                <span className="nivel-requisitos" title={traducir(nivel.explicacion)} style={{ color: nivel.color }}>
                  {traducir(nivel.etiqueta)}
                </span>
              )}
              {(["minimo", "recomendado"] as const).map((k) => {
                const r = ficha[k];
                if (!r) return null;
                return (
                  <div key={k} className="shop-req">
                    <b>{traducir(k === "minimo" ? "Mínimos" : "Recomendados")}</b>
                    {typeof r.gpu_texto === "string" && r.gpu_texto && <span>{r.gpu_texto}</span>}
                    {typeof r.cpu_texto === "string" && r.cpu_texto && <span>{r.cpu_texto}</span>}
                    {typeof r.ram_gb === "number" && <span>{r.ram_gb} GB RAM</span>}
                  </div>
                );
              })}
              {ficha.estimacion && typeof ficha.estimacion.fps === "number" && (
                <div className="shop-req">
                  <b>{traducir("En tu PC")}</b> <span>~{ficha.estimacion.fps} FPS</span>
                </div>
              )}
            </div>
          ) : (
            <span className="shop-gris">{traducir("No se conocen los requisitos de este juego")}</span>
          )}
        </div>
        <footer className="shop-pie">{traducir("Datos de {tiendas}, pedidos en directo. Kestrun no compra nada por ti.", { tiendas: fuentesFicha(g, ficha) })}</footer>
        {grande && (
          <div className="shop-grande" onClick={() => setGrande(null)}>
            <img src={urlTienda(grande)} alt="" />
          </div>
        )}
      </aside>
    </div>
  );
}

export default function PaginaShopvyr({ alAvisar }: { alAvisar?: (texto: string, color: string) => void }) {
  const avisar = useCallback((t: string, c: string) => alAvisar?.(t, c), [alAvisar]);
  const [pestana, setPestana] = useState<Pestana>("todas");
  const [escrito, setEscrito] = useState("");
  const [busqueda, setBusqueda] = useState("");
  const [genero, setGenero] = useState("");
  const [precio, setPrecio] = useState("");
  const [oferta, setOferta] = useState(false);
  const [orden, setOrden] = useState("");
  const [moneda, setMoneda] = useState<Moneda>({ moneda: "EUR", topes: [5, 10, 20, 40] });
  const [generos, setGeneros] = useState<[number, string][]>([]);
  const [claves, setClaves] = useState<Set<string>>(new Set());
  const [respuesta, setRespuesta] = useState<Respuesta | null>(null);
  const [estadoSteam, setEstadoSteam] = useState<string | null>(null);
  const [cargando, setCargando] = useState(false);
  // Why the first page could not be had, in the native side's words.
  const [falloPrimera, setFalloPrimera] = useState<string | null>(null);
  const [falloMas, setFalloMas] = useState(false);
  const [abierto, setAbierto] = useState<JuegoTienda | null>(null);
  const [ocultar, setOcultar] = useState(leerOcultar);
  const peticion = useRef(0);
  const monedaRef = useRef(moneda);
  monedaRef.current = moneda;
  const precioRef = useRef(precio);
  precioRef.current = precio;

  useEffect(() => {
    invocar("shopvyr_generos")
      .then((g) => setGeneros(Array.isArray(g) ? g : []))
      .catch(() => setGeneros([]));
    invocar("shopvyr_deseados_claves")
      .then((c) => setClaves(new Set(Array.isArray(c) ? c : [])))
      .catch(() => setClaves(new Set()));
  }, []);

  useEffect(() => {
    const t = setTimeout(() => setBusqueda(escrito), ESPERA_BUSQUEDA);
    return () => clearTimeout(t);
  }, [escrito]);

  const cargar = useCallback(
    async (p: number) => {
      const n = ++peticion.current;
      setCargando(true);
      setFalloPrimera(null);
      setFalloMas(false);
      if (p === 0) setRespuesta(null);
      try {
        if (pestana === "deseados") {
          const r = (await invocar("shopvyr_deseados")) as Record<string, unknown>;
          if (n !== peticion.current) return;
          setEstadoSteam(typeof r?.steam === "string" ? r.steam : null);
          setRespuesta({ juegos: leerJuegos(r?.juegos), mas: false, fallos: Array.isArray(r?.fallos) ? (r.fallos as string[]) : [], ilegibles: [], pagina: 0 });
        } else {
          const r = await invocar("shopvyr_buscar", {
            tienda: pestana,
            filtros: { texto: busqueda, genero: genero === "" ? null : Number(genero), precio, oferta, orden },
            pagina: p,
          });
          if (n !== peticion.current) return;
          const c = cambiarMoneda(monedaRef.current, precioRef.current, r);
          if (c.moneda !== monedaRef.current) {
            setMoneda(c.moneda);
            if (c.precio !== precioRef.current) {
              // The cap goes back to all: this answer was for the old cap, the reload brings the new one.
              precioRef.current = c.precio;
              setPrecio(c.precio);
            }
          }
          const juegos = leerJuegos(r.juegos);
          setRespuesta((a) => ({
            juegos: p === 0 || !a ? juegos : anadirPagina(a.juegos, juegos),
            mas: r.mas,
            fallos: r.fallos,
            ilegibles: r.ilegibles,
            pagina: p,
          }));
        }
      } catch (e) {
        if (n !== peticion.current) return;
        if (p === 0) setFalloPrimera(textoDeError(e));
        else setFalloMas(true);
      } finally {
        if (n === peticion.current) setCargando(false);
      }
    },
    [pestana, busqueda, genero, precio, oferta, orden],
  );

  const cargarRef = useRef(cargar);
  cargarRef.current = cargar;
  // The wishlist tab reloads only when switched to; its search filters locally.
  const claveCarga = pestana === "deseados" ? "deseados" : JSON.stringify([pestana, busqueda, genero, precio, oferta, orden]);
  useEffect(() => {
    void cargarRef.current(0);
  }, [claveCarga]);

  const lista = useMemo(
    () => (respuesta ? mostrados(respuesta.juegos, pestana, pestana === "deseados" ? escrito : busqueda, ocultar) : []),
    [respuesta, pestana, escrito, busqueda, ocultar],
  );

  const abrirTienda = useCallback(
    (t: string, ruta: string, enApp: boolean) => {
      invocar("shopvyr_abrir", { tienda: t, ruta, enApp }).catch((e) => avisar(textoDeError(e), COLORES.rojo));
    },
    [avisar],
  );

  const desear = useCallback(
    (g: JuegoTienda) => {
      const anadir = !deseado(g, claves);
      const entradas = entradasDeseo(g, claves, anadir);
      if (entradas.length === 0) return;
      const antes = claves;
      const nuevas = new Set(claves);
      for (const p of entradas) {
        if (anadir) nuevas.add(clavePrecio(p));
        else nuevas.delete(clavePrecio(p));
      }
      setClaves(nuevas);
      invocar("shopvyr_desear", { juegos: juegosDeseo(g, entradas), si: anadir })
        .then(() => {
          if (!anadir && pestana === "deseados")
            setRespuesta((r) => (r ? { ...r, juegos: r.juegos.filter((x) => x.deseado_steam || deseado(x, nuevas)) } : r));
          avisar(traducir(anadir ? "Añadido a tus deseados: {nombre}" : "Quitado de tus deseados: {nombre}", { nombre: g.nombre }), COLORES.rosa);
        })
        .catch((e) => {
          setClaves(antes);
          avisar(textoDeError(e), COLORES.rojo);
        });
    },
    [claves, pestana, avisar],
  );

  const colorPestana = (p: Pestana) => (p === "todas" ? COLORES.todas : p === "deseados" ? COLORES.rosa : tienda(p).color);
  const nombrePestana = (p: Pestana) => (p === "todas" ? traducir("Todas") : p === "deseados" ? `♥ ${traducir("Deseados")}` : tienda(p).nombre);
  const linea = lineaSteam(estadoSteam);
  const enTienda = pestana !== "deseados";

  return (
    <div className="pagina-shop">
      <div className="shop-pestanas">
        {PESTANAS.map((p) => (
          <button
            key={p}
            type="button"
            data-pestana={p}
            className={`shop-pestana${p === pestana ? " activa" : ""}`}
            style={p === pestana ? { color: colorPestana(p), borderColor: colorPestana(p) } : undefined}
            onClick={() => setPestana(p)}
          >
            {nombrePestana(p)}
          </button>
        ))}
        {pestana === "deseados" && (
          <span className="shop-linea-steam" style={{ color: linea.color }}>
            {linea.texto}
          </span>
        )}
      </div>
      <div className="shop-filtros">
        <span className="shop-caja">
          <input
            className="shop-buscar"
            value={escrito}
            placeholder={traducir(enTienda ? "Buscar en la tienda…" : "Buscar en tus deseados…")}
            onChange={(e) => setEscrito(e.target.value)}
          />
          {escrito && (
            <button type="button" className="shop-limpiar" aria-label={traducir("Borrar")} onClick={() => setEscrito("")}>
              ✕
            </button>
          )}
        </span>
        {enTienda && generos.length > 0 && (
          <select className="shop-genero-sel" value={genero} onChange={(e) => setGenero(e.target.value)}>
            <option value="">{traducir("Género: todos")}</option>
            {generos.map(([id, nombre]) => (
              <option key={id} value={String(id)}>
                {nombre}
              </option>
            ))}
          </select>
        )}
        {enTienda && (
          <select className="shop-precio-sel" value={precio} onChange={(e) => setPrecio(e.target.value)}>
            <option value="">{traducir("Precio: todos")}</option>
            <option value="gratis">{traducir("Gratis")}</option>
            {moneda.topes.map((t) => (
              <option key={t} value={String(t)}>
                {traducir("Hasta {n}", { n: textoTope(t, moneda.moneda) })}
              </option>
            ))}
          </select>
        )}
        {enTienda && (
          <button
            type="button"
            className={`shop-oferta${oferta ? " activo" : ""}`}
            style={oferta ? { color: COLORES.lima, borderColor: COLORES.lima } : undefined}
            onClick={() => setOferta(!oferta)}
          >
            {traducir("En oferta")}
          </button>
        )}
        {enTienda && (
          <select className="shop-orden-sel" value={orden} onChange={(e) => setOrden(e.target.value)}>
            <option value="">{traducir("Orden: lo más relevante")}</option>
            <option value="novedades">{traducir("Lo más nuevo")}</option>
            <option value="opiniones">{traducir("Mejores opiniones")}</option>
            <option value="precio">{traducir("Más baratos")}</option>
          </select>
        )}
        <label className="shop-ocultar" title={traducir("Quita de la lista los juegos que ya están en tu biblioteca de Kestrun")}>
          <input
            type="checkbox"
            checked={ocultar}
            onChange={(e) => {
              setOcultar(e.target.checked);
              guardarOcultar(e.target.checked);
            }}
          />
          {traducir("Ocultar los que ya tengo")}
        </label>
      </div>
      {respuesta && respuesta.fallos.length > 0 && (
        <div className="shop-fallos" style={{ color: COLORES.ambar }}>
          {traducir("Sin respuesta de: {tiendas}", { tiendas: respuesta.fallos.join(", ") })}
        </div>
      )}
      {respuesta && respuesta.ilegibles.length > 0 && (
        <div className="shop-fallos" style={{ color: COLORES.ambar }}>
          {traducir("No se entiende lo que ha respondido: {tiendas}", { tiendas: respuesta.ilegibles.join(", ") })}
        </div>
      )}
      {!respuesta && cargando ? (
        <div className="shop-mensaje">
          <Girador color={COLORES.lima} />
          <span>{traducir("Mirando la tienda…")}</span>
        </div>
      ) : falloPrimera !== null && lista.length === 0 ? (
        <div className="shop-mensaje">{falloPrimera}</div>
      ) : respuesta && lista.length === 0 ? (
        <div className="shop-mensaje">
          {ocultar && respuesta.juegos.some((g) => g.tienes.length > 0)
            ? traducir("Los de aquí ya los tienes todos (están ocultos).")
            : pestana === "deseados"
              ? traducir("Aún no tienes deseados: pulsa «Añadir a deseados» en la ficha de un juego.")
              : traducir("Ningún juego coincide con los filtros.")}
        </div>
      ) : (
        <div className="shop-rejilla">
          {lista.map((g, i) => (
            <Tarjeta key={`${g.nombre}-${i}`} g={g} claves={claves} alAbrir={() => setAbierto(g)} />
          ))}
        </div>
      )}
      {respuesta?.mas && (lista.length > 0 || ocultar) && (
        <div className="shop-mas">
          {falloMas && <p style={{ color: COLORES.rojo }}>{traducir("No se ha podido cargar más. Inténtalo otra vez.")}</p>}
          <button type="button" className="shop-ver-mas" disabled={cargando} onClick={() => void cargar(respuesta.pagina + 1)}>
            {cargando && <Girador tamano={14} color={COLORES.lima} />} {traducir("Ver más")}
          </button>
        </div>
      )}
      <footer className="shop-pie">{traducir("Datos de {tiendas}", { tiendas: fuentesPestana(pestana) })}</footer>
      {abierto && <Panel g={abierto} claves={claves} alCerrar={() => setAbierto(null)} alDesear={desear} alAbrirTienda={abrirTienda} />}
    </div>
  );
}
