// The followed-channels page: for now its section "En directo con tus juegos", live Twitch streams
// of the installed games and of the categories the user follows, kept fresh by the native side.
// Names and titles of streams come from outside and are shown as text only.
import { useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { Encabezado } from "../../../componentes/Controles";
import { localeFormato, traducir } from "../../../idioma";
import { escuchar, invocar, textoDeError } from "../../../puente";
import {
  ajustesDe,
  alternar,
  chipsDeJuegos,
  conResultado,
  ocultoEn,
  resultadoYaMostrado,
  type ChipJuego,
  conIdiomas,
  conIdiomasDeJuego,
  conOculto,
  DIRECTOS_AL_PRINCIPIO,
  directosMostrados,
  juegoListado,
  ESPERA_BUSQUEDA,
  MAX_BUSQUEDA,
  hayMasDirectos,
  idiomasOfrecidos,
  textoDeBusqueda,
  etiquetaIdiomas,
  masDirectos,
  seguidosEnTwitch,
  sinCategoria,
  type AjustesJuegos,
  type Categoria,
  type JuegoEnDirecto,
} from "./juegos";
import { Canales } from "./Canales";
import { COLOR_FALLO, plataforma, previaTwitch, type CanalListado, type Imagenes } from "./canales";
import "./PaginaSocialvyr.css";

const COLOR = "#5b8cff";
const numero = (n: number) => n.toLocaleString(localeFormato());
// The native side answers from memory; what it lacks it pushes later as "socialvyr_juegos".
const CADA = 900_000;

interface Lista {
  juegos: JuegoEnDirecto[];
  ajustes: AjustesJuegos;
  pendiente: boolean;
}

function listaDe(r: { juegos: { juego: string; directos: unknown[]; tuyo: boolean; oculto: boolean }[]; ajustes: unknown; pendiente: boolean }): Lista {
  return { juegos: r.juegos, ajustes: ajustesDe(r.ajustes), pendiente: r.pendiente };
}

// A language's name in the interface language, or its code when the web view has none.
function nombreIdioma(codigo: string): string {
  try {
    return new Intl.DisplayNames([localeFormato()], { type: "language", fallback: "none" }).of(codigo) || codigo;
  } catch {
    return codigo;
  }
}

// The general picker (`deJuego` false) or a game's own: `elegidos` null is a game following the
// general languages. `alCambiar(null)` puts a game back on them.
function SelectorIdiomas({
  elegidos,
  ofrecidos,
  deJuego,
  alCambiar,
}: {
  elegidos: string[] | null;
  ofrecidos: string[];
  deJuego: boolean;
  alCambiar: (l: string[] | null) => void;
}) {
  const [abierto, setAbierto] = useState(false);
  const caja = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (!abierto) return;
    const fuera = (e: MouseEvent) => {
      if (caja.current && !caja.current.contains(e.target as Node)) setAbierto(false);
    };
    document.addEventListener("mousedown", fuera);
    return () => document.removeEventListener("mousedown", fuera);
  }, [abierto]);
  const lista = elegidos ?? [];
  const etiqueta =
    elegidos === null
      ? traducir("Idiomas: los generales")
      : etiquetaIdiomas(lista, nombreIdioma, {
          todos: traducir("Todos los idiomas"),
          cuantos: (n) => traducir("{n} idiomas", { n }),
        });
  const ayuda = deJuego ? traducir("Idiomas de los directos de este juego") : traducir("Idiomas de los directos");
  return (
    <span className="social-selector-idiomas" ref={caja}>
      <BotonFantasma title={ayuda} aria-haspopup="true" aria-expanded={abierto} onClick={() => setAbierto((v) => !v)}>
        {etiqueta}
      </BotonFantasma>
      {abierto && (
        <span className="social-menu-idiomas" role="group" aria-label={ayuda}>
          {deJuego && (
            <label>
              <input type="checkbox" checked={elegidos === null} onChange={() => alCambiar(null)} />
              {traducir("Los generales")}
            </label>
          )}
          <label>
            <input type="checkbox" checked={elegidos !== null && lista.length === 0} onChange={() => alCambiar([])} />
            {traducir("Todos los idiomas")}
          </label>
          {ofrecidos.map((i) => (
            <label key={i} data-idioma={i}>
              <input type="checkbox" checked={lista.includes(i)} onChange={() => alCambiar(alternar(lista, i))} />
              {nombreIdioma(i)}
            </label>
          ))}
        </span>
      )}
    </span>
  );
}

// A stream's picture in its frame: the frame alone until the hosts are known, or when the picture
// does not load.
function Previa({ src }: { src: string | null }) {
  const [roto, setRoto] = useState<string | null>(null);
  return (
    <span className="social-directo-previa">
      {src && <img src={src} alt="" hidden={roto === src} onError={() => setRoto(src)} />}
    </span>
  );
}

function FilaJuego({
  juego,
  ajustes,
  ofrecidos,
  pendiente,
  alGuardar,
  seguidos,
  alAvisar,
  imagenes,
}: {
  juego: JuegoEnDirecto;
  ajustes: AjustesJuegos;
  ofrecidos: string[];
  // Fresh data are on their way: a row with no stream yet says it is loading.
  pendiente: boolean;
  alGuardar: (a: AjustesJuegos) => void;
  seguidos: ReadonlySet<string>;
  alAvisar: (texto: string, color: string) => void;
  imagenes: Imagenes | null;
}) {
  const [mostrados, setMostrados] = useState(DIRECTOS_AL_PRINCIPIO);
  // A stream is its Twitch channel: watched and followed as one.
  const ver = (c: string, n: string) =>
    invocar("socialvyr_ver", { plataforma: "twitch", id: c, video: null, nombre: n }).catch((e) =>
      alAvisar(textoDeError(e), COLOR_FALLO),
    );
  const seguir = (c: string, n: string) =>
    invocar("socialvyr_anadir", { texto: c, plataforma: "twitch", nombre: n })
      .then((r) => alAvisar(traducir("Sigues a {nombre} en Vornelle", { nombre: r.nombre }), plataforma(r.plataforma).color))
      .catch((e) => alAvisar(textoDeError(e), COLOR_FALLO));
  const propios = ajustes.por_juego[juego.juego] ?? null;
  const directos = directosMostrados(juego, ajustes);
  return (
    <li className="social-juego" data-juego={juego.juego}>
      <div className="social-juego-cabeza">
        <strong className="social-juego-nombre">{juego.juego}</strong>
        <span className="social-etiqueta">{juego.tuyo ? traducir("Instalado") : traducir("Categoría que sigues")}</span>
        <span className="social-vistas">{traducir("Espectadores: {n}", { n: numero(directos.reduce((t, d) => t + d.espectadores, 0)) })}</span>
        <span className="social-acciones">
          <SelectorIdiomas
            elegidos={propios}
            ofrecidos={ofrecidos}
            deJuego
            alCambiar={(l) => alGuardar(conIdiomasDeJuego(ajustes, juego.juego, l))}
          />
          {!juego.tuyo && (
            <BotonFantasma onClick={() => alGuardar(sinCategoria(ajustes, juego.juego))}>{traducir("Dejar de seguir")}</BotonFantasma>
          )}
        </span>
      </div>
      {directos.length === 0 ? (
        <p className={pendiente ? "social-cargando" : "social-nada"}>
          {pendiente ? traducir("Cargando…") : traducir("Ahora no hay directos en esos idiomas.")}
        </p>
      ) : (
        <ul className="social-directos">
          {directos.slice(0, mostrados).map((d) => (
            <li key={d.canal} className="social-directo" data-canal={d.canal}>
              <Previa src={imagenes ? previaTwitch(imagenes, d.canal, Date.now()) : null} />
              <span className="social-directo-nombre">{d.nombre}</span>
              <span className="social-directo-titulo" title={d.titulo}>
                {d.titulo}
              </span>
              <span className="social-directo-vistas">{numero(d.espectadores)}</span>
              {d.idioma && <span className="social-directo-idioma">{d.idioma.toUpperCase()}</span>}
              <span className="social-directo-acciones">
                <BotonFantasma onClick={() => void ver(d.canal, d.nombre)}>{traducir("Ver en Kestrun")}</BotonFantasma>
                {!seguidos.has(d.canal.toLowerCase()) && (
                  <BotonFantasma onClick={() => void seguir(d.canal, d.nombre)}>{traducir("Seguir en Vornelle")}</BotonFantasma>
                )}
              </span>
            </li>
          ))}
          {hayMasDirectos(directos.length, mostrados) && (
            <li className="social-directo social-directo-mas">
              <BotonFantasma onClick={() => setMostrados(masDirectos)}>{traducir("Ver más")}</BotonFantasma>
            </li>
          )}
        </ul>
      )}
    </li>
  );
}

function Buscador({
  ajustes,
  chips,
  alGuardar,
}: {
  ajustes: AjustesJuegos;
  chips: ChipJuego[];
  alGuardar: (a: AjustesJuegos) => void;
}) {
  const [texto, setTexto] = useState("");
  const [resultados, setResultados] = useState<Categoria[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Only the answer to the latest text is shown: an older one may arrive after it.
  const ultima = useRef(0);
  const buscar = useCallback((t: string) => {
    const esta = ++ultima.current;
    const mostrar = (r: Categoria[]) => {
      if (esta !== ultima.current) return;
      setResultados(r);
      setError(r.length === 0 ? traducir("No se ha encontrado nada (o no hay internet)") : null);
    };
    invocar("socialvyr_buscar", { texto: t })
      .then(mostrar)
      .catch(() => mostrar([]));
  }, []);
  useEffect(() => {
    const t = textoDeBusqueda(texto);
    if (t === null) {
      ++ultima.current;
      setResultados(null);
      setError(null);
      return;
    }
    const espera = setTimeout(() => buscar(t), ESPERA_BUSQUEDA);
    return () => clearTimeout(espera);
  }, [texto, buscar]);
  return (
    <div className="social-buscador">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          const t = textoDeBusqueda(texto);
          if (t !== null) buscar(t);
        }}
      >
        <input
          type="search"
          value={texto}
          maxLength={MAX_BUSQUEDA}
          placeholder={traducir("Buscar un juego o categoría de Twitch para seguirla")}
          aria-label={traducir("Buscar un juego o categoría de Twitch para seguirla")}
          onChange={(e) => setTexto(e.target.value)}
        />
      </form>
      {error && <p className="social-error">{error}</p>}
      {resultados && resultados.length > 0 && (
        <ul className="social-resultados">
          {resultados.map((c) => (
            <li key={c.id}>
              <BotonFantasma
                disabled={resultadoYaMostrado(chips, c)}
                onClick={() => {
                  setTexto("");
                  alGuardar(conResultado(ajustes, chips, c));
                }}
              >
                {c.nombre}
              </BotonFantasma>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

// Which games the section shows: a chip per game of the user's and per followed category.
function ElegirJuegos({
  juegos,
  ajustes,
  alGuardar,
}: {
  juegos: JuegoEnDirecto[];
  ajustes: AjustesJuegos;
  alGuardar: (a: AjustesJuegos) => void;
}) {
  return (
    <div className="social-elegir">
      <p className="social-explica">
        {traducir(
          "Pulsa un juego para mostrarlo u ocultarlo. Tus juegos instalados salen si están entre los 200 más vistos de Twitch; abajo puedes seguir cualquier otra categoría.",
        )}
      </p>
      <ul className="social-elegir-chips">
        {chipsDeJuegos(juegos, ajustes).map((c) => (
          <li key={c.nombre} data-chip={c.nombre}>
            <button
              type="button"
              className={`social-elegir-chip${c.oculto ? "" : " elegido"}${c.sinDirectos ? " apagado" : ""}`}
              aria-pressed={!c.oculto}
              title={c.sinDirectos ? traducir("Ahora no hay directos") : undefined}
              onClick={() => alGuardar(conOculto(ajustes, c.nombre, !c.oculto))}
            >
              {c.nombre}
            </button>
            {c.categoria && (
              <button
                type="button"
                className="social-elegir-quitar"
                title={traducir("Dejar de seguir")}
                aria-label={traducir("Dejar de seguir")}
                onClick={() => alGuardar(conOculto(sinCategoria(ajustes, c.nombre), c.nombre, false))}
              >
                ×
              </button>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}

function SeccionJuegos({
  seguidos,
  alAvisar,
  imagenes,
}: {
  seguidos: ReadonlySet<string>;
  alAvisar: (texto: string, color: string) => void;
  imagenes: Imagenes | null;
}) {
  const [lista, setLista] = useState<Lista | null>(null);
  const [sinDatos, setSinDatos] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [eligiendo, setEligiendo] = useState(false);
  const vivo = useRef(true);

  const pedir = useCallback(() => {
    invocar("socialvyr_juegos")
      .then((r) => {
        if (!vivo.current) return;
        if (r === null) setSinDatos(true);
        else setLista(listaDe(r));
      })
      .catch((e) => vivo.current && setError(textoDeError(e)));
  }, []);

  useEffect(() => {
    vivo.current = true;
    pedir();
    const temporizador = setInterval(pedir, CADA);
    // The event brings fresh streams: the settings in use stay the page's own.
    const quitar = escuchar("socialvyr_juegos", (r) => {
      if (!vivo.current) return;
      setLista((l) => (l ? { ...l, juegos: r.juegos, pendiente: r.pendiente } : listaDe(r)));
    });
    return () => {
      vivo.current = false;
      clearInterval(temporizador);
      void quitar.then((q) => q());
    };
  }, [pedir]);

  const guardar = (a: AjustesJuegos) => {
    setLista((l) => (l ? { ...l, ajustes: a } : l));
    invocar("socialvyr_juegos_guardar", { ajustes: a })
      .then(pedir)
      .catch((e) => setError(textoDeError(e)));
  };

  const visibles = lista ? lista.juegos.filter((j) => !ocultoEn(lista.ajustes, j.juego) && juegoListado(j, lista.ajustes)) : [];
  const ofrecidos = idiomasOfrecidos(lista?.juegos ?? [], nombreIdioma, lista?.ajustes ?? null);

  return (
    <>
      <section className="pagina-social-bloque" data-seccion="juegos">
        <Encabezado titulo={traducir("En directo con tus juegos")} color={COLOR} />
        <p className="social-explica">
          {traducir("Salen tus juegos instalados cuando están entre las 200 categorías más vistas de Twitch, y las categorías que sigas.")}
        </p>
        {error && <p className="social-error">{error}</p>}
        {sinDatos ? (
          <p className="social-nada">{traducir("No se puede usar la carpeta de datos de Kestrun.")}</p>
        ) : lista === null ? (
          <p className="social-cargando">{traducir("Cargando…")}</p>
        ) : (
          <>
            <div className="social-filtro">
              <span>{traducir("Idiomas de los directos")}</span>
              <SelectorIdiomas
                elegidos={lista.ajustes.idiomas}
                ofrecidos={ofrecidos}
                deJuego={false}
                alCambiar={(l) => guardar(conIdiomas(lista.ajustes, l ?? []))}
              />
            </div>
            <BotonFantasma aria-expanded={eligiendo} onClick={() => setEligiendo((v) => !v)}>
              {traducir("Elegir juegos")}
            </BotonFantasma>
            {eligiendo && <ElegirJuegos juegos={lista.juegos} ajustes={lista.ajustes} alGuardar={guardar} />}
            <Buscador ajustes={lista.ajustes} chips={chipsDeJuegos(lista.juegos, lista.ajustes)} alGuardar={guardar} />
            {lista.pendiente && <p className="social-cargando">{traducir("Cargando…")}</p>}
            {visibles.length === 0 && !lista.pendiente && (
              <p className="social-nada">
                {traducir("Ahora no hay directos de tus juegos en esos idiomas. En «Elegir juegos» puedes seguir otras categorías.")}
              </p>
            )}
            <ul className="social-juegos">
              {visibles.map((j) => (
                <FilaJuego
                  key={j.juego}
                  juego={j}
                  ajustes={lista.ajustes}
                  ofrecidos={ofrecidos}
                  pendiente={lista.pendiente}
                  alGuardar={guardar}
                  seguidos={seguidos}
                  alAvisar={alAvisar}
                  imagenes={imagenes}
                />
              ))}
            </ul>
          </>
        )}
      </section>
    </>
  );
}

export { PLATAFORMAS } from "./canales";

export default function PaginaSocialvyr({
  clave,
  alAvisar,
}: {
  clave: string;
  titulo: string;
  alAvisar?: (texto: string, color: string) => void;
}) {
  const [filtro, setFiltro] = useState("");
  const [seguidos, setSeguidos] = useState<ReadonlySet<string>>(new Set());
  const avisar = alAvisar ?? (() => {});
  const alListar = useCallback((l: CanalListado[]) => setSeguidos(seguidosEnTwitch(l)), []);
  const [imagenes, setImagenes] = useState<Imagenes | null>(null);
  useEffect(() => {
    let vivo = true;
    // Without the hosts the cards show no picture; nothing else waits for them.
    invocar("socialvyr_imagenes")
      .then((r) => vivo && setImagenes(r))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);
  return (
    <div className="pagina-social" data-pagina={clave}>
      <Canales filtro={filtro} alFiltrar={setFiltro} alAvisar={avisar} alListar={alListar} imagenes={imagenes} />
      {(filtro === "" || filtro === "twitch") && <SeccionJuegos seguidos={seguidos} alAvisar={avisar} imagenes={imagenes} />}
    </div>
  );
}
