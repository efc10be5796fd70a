// "My summary": the player's own play statistics, worked out on this PC from the library and
// the play-time record; nothing here is sent anywhere.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { Girador } from "../../componentes/Girador";
import { localeFormato, traducir, traducirPlural } from "../../idioma";
import { urlImagen } from "../../imagenes";
import { escuchar, invocar } from "../../puente";
import { tiendaInfo } from "../../tiendas";
import { formatoDuracion, iniciales } from "../../util";
import {
  alturaBarra,
  anchoBarra,
  appidsJugados,
  claveMes,
  colorPaleta,
  juegosDelMes,
  juegosJugados,
  leerGeneros,
  leerHorasJugadas,
  nombreMesCorto,
  nombreMesLargo,
  numeroLocal,
  porGenero,
  porMes,
  porTienda,
  porcentaje,
  sesionesTotales,
  ultimosMeses,
  type Fila,
  type JuegoEstadisticas,
  type RegistroHoras,
} from "./estadisticas";
import { PanelSemana } from "./PanelSemana";
import { leerEstadisticas, type EstadisticasComunidad } from "../comunidad";
import "./MisEstadisticas.css";

export interface PropsMisEstadisticas {
  juegos: JuegoEstadisticas[];
  alAbrir: (id: string) => void;
}

const UN_MINUTO = 60_000;

function fechaDeClave(clave: string): Date {
  const [a, m] = clave.split("-").map(Number);
  return new Date(a, m - 1, 1);
}

function Portada({ juego }: { juego: JuegoEstadisticas }) {
  const [fallo, setFallo] = useState(false);
  const info = tiendaInfo(juego.tienda);
  if (!juego.portada || fallo) {
    return (
      <span className="estadisticas-portada portada-vacia" style={{ ["--tienda" as string]: info.color }} aria-hidden="true">
        {iniciales(juego.nombre)}
      </span>
    );
  }
  return <img className="estadisticas-portada" src={urlImagen(juego.portada, true)} alt="" loading="lazy" onError={() => setFallo(true)} />;
}

function Tarjeta({ clave, titulo, color, valor, detalle }: { clave: string; titulo: string; color: string; valor: string; detalle: string }) {
  return (
    <section className="estadisticas-tarjeta" data-tarjeta={clave} style={{ ["--acento" as string]: color }}>
      <h3>{titulo}</h3>
      <div className="estadisticas-cifra" title={valor}>
        {valor}
      </div>
      <p className="texto-tenue">{detalle}</p>
    </section>
  );
}

function Panel({ clave, titulo, color, nota, children }: { clave: string; titulo: string; color: string; nota?: string; children: ReactNode }) {
  return (
    <section className="estadisticas-panel" data-panel={clave} style={{ ["--acento" as string]: color }}>
      <h2 className="estadisticas-titulo">{titulo}</h2>
      {nota && <p className="texto-tenue estadisticas-nota">{nota}</p>}
      {children}
    </section>
  );
}

function FilaBarra({ fila, mayor, texto }: { fila: Fila; mayor: number; texto: string }) {
  return (
    <li className="estadisticas-fila" data-fila={fila.clave}>
      <span className="estadisticas-fila-nombre" style={{ color: fila.color }}>
        {fila.nombre}
      </span>
      <span className="estadisticas-pista">
        <span className="estadisticas-barra" style={{ width: `${anchoBarra(fila.segundos, mayor)}%`, background: fila.color }} />
      </span>
      <span className="estadisticas-fila-valor">{texto}</span>
    </li>
  );
}

/** What the community's PCs have in common, as the rules database brings it already counted. */
function PanelComunidad() {
  const [datos, setDatos] = useState<EstadisticasComunidad | null>(null);
  useEffect(() => {
    let vivo = true;
    invocar("estadisticas_hw")
      .then((v) => vivo && setDatos(leerEstadisticas(v)))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);
  if (!datos) return null;
  const fecha = datos.actualizado ? new Date(`${datos.actualizado}T12:00:00Z`).toLocaleDateString(localeFormato(), { dateStyle: "medium" }) : "";
  const nota = traducir("Equipos contados: {n}, en los últimos {dias} días", { n: numeroLocal(datos.equipos), dias: datos.dias });
  return (
    <Panel
      clave="comunidad"
      titulo={traducir("Los equipos de la comunidad")}
      color="#2ee6a0"
      nota={fecha ? `${nota} · ${traducir("Actualizado el {fecha}", { fecha })}` : nota}
    >
      <div className="estadisticas-comunidad">
        {datos.categorias.map(([categoria, entradas]) => (
          <div key={categoria} data-categoria={categoria}>
            <h3 className="estadisticas-categoria">{categoria}</h3>
            <ul className="estadisticas-filas">
              {entradas.slice(0, 5).map((e, i) => (
                <FilaBarra
                  key={e.valor}
                  fila={{ clave: e.valor, nombre: e.valor, color: colorPaleta(i), segundos: e.porcentaje ?? 0 }}
                  mayor={100}
                  texto={e.porcentaje === null ? numeroLocal(e.equipos) : `${numeroLocal(Math.round(e.porcentaje * 10) / 10)} %`}
                />
              ))}
            </ul>
          </div>
        ))}
      </div>
    </Panel>
  );
}

/** A game row of the month's list and of the top ten. */
function FilaJuego({
  juego,
  segundos,
  mayor,
  rango,
  texto,
  alAbrir,
}: {
  juego: JuegoEstadisticas;
  segundos: number;
  mayor: number;
  rango?: number;
  texto: string;
  alAbrir: (id: string) => void;
}) {
  const info = tiendaInfo(juego.tienda);
  const color = rango === undefined ? info.color : colorPaleta(rango - 1);
  return (
    <li className="estadisticas-juego" data-juego={juego.id}>
      <button type="button" className="estadisticas-juego-boton" onClick={() => alAbrir(juego.id)}>
        {/* The rank's cell stays when empty, so both lists share one grid. */}
        <span className="estadisticas-juego-rejilla">
          <span className="estadisticas-rango" style={{ color }}>
            {rango}
          </span>
          <Portada juego={juego} />
          <span className="estadisticas-juego-texto">
            <span className="estadisticas-juego-nombre">{juego.nombre}</span>
            <span className="estadisticas-juego-tienda" style={{ color: info.color }}>
              {info.nombre}
            </span>
          </span>
          <span className="estadisticas-pista">
            <span className="estadisticas-barra" style={{ width: `${anchoBarra(segundos, mayor)}%`, background: color }} />
          </span>
          <span className="estadisticas-fila-valor">{texto}</span>
        </span>
      </button>
    </li>
  );
}

export default function MisEstadisticas({ juegos, alAbrir }: PropsMisEstadisticas) {
  const [horas, setHoras] = useState<Record<string, RegistroHoras> | null>(null);
  const [generos, setGeneros] = useState<Record<string, string[]>>({});
  const [seleccion, setSeleccion] = useState<string | null>(null);
  const [claveActual, setClaveActual] = useState(() => claveMes(new Date()));

  // Left open past the end of a month, the page moves on to the new one.
  useEffect(() => {
    const t = setInterval(() => setClaveActual(claveMes(new Date())), UN_MINUTO);
    return () => clearInterval(t);
  }, []);

  useEffect(() => {
    let vivo = true;
    invocar("horas_jugadas")
      .then((h) => vivo && setHoras(leerHorasJugadas(h)))
      .catch(() => vivo && setHoras({}));
    return () => {
      vivo = false;
    };
  }, [claveActual]);

  const jugados = useMemo(() => juegosJugados(juegos), [juegos]);
  const appids = useMemo(() => appidsJugados(jugados), [jugados]);
  // A new list of games that differs only in identity asks for nothing again.
  const claveAppids = appids.join(",");

  useEffect(() => {
    if (claveAppids === "") return;
    const lista = claveAppids.split(",");
    let vivo = true;
    const escucha = escuchar("generos_guardados", (g) => vivo && setGeneros(leerGeneros(g)));
    invocar("generos_guardados", { appids: lista })
      .then((g) => vivo && setGeneros(leerGeneros(g)))
      .catch(() => {});
    void invocar("generos_completar", { appids: lista }).catch(() => {});
    return () => {
      vivo = false;
      void escucha.then((f) => f());
    };
  }, [claveAppids]);

  const datosMes = useMemo(() => porMes(horas ?? {}), [horas]);
  const meses = useMemo(() => ultimosMeses(fechaDeClave(claveActual), datosMes.totales), [claveActual, datosMes]);
  const tiendas = useMemo(() => porTienda(jugados), [jugados]);
  const genero = useMemo(() => porGenero(jugados, generos), [jugados, generos]);

  if (horas === null) {
    return (
      <div className="centrado pagina-estadisticas" data-estado="cargando">
        <Girador />
      </div>
    );
  }

  if (jugados.length === 0) {
    return (
      <div className="centrado pagina-estadisticas" data-estado="vacia">
        <h2>{traducir("Todavía no hay horas jugadas")}</h2>
        <p className="texto-tenue">{traducir("Juega con Kestrun abierto y aquí verás cuánto juegas.")}</p>
        <PanelComunidad />
      </div>
    );
  }

  const total = jugados.reduce((s, j) => s + j.segundos, 0);
  const actual = meses[meses.length - 1];
  const mayorMes = Math.max(1, ...meses.map((m) => m.segundos));
  const elegido = seleccion === null ? undefined : meses.find((m) => m.clave === seleccion);
  const delMes = elegido ? juegosDelMes(datosMes.juegosMes.get(elegido.clave), juegos) : [];
  const primero = jugados[0];

  return (
    <div className="pagina-estadisticas" data-estado="listo">
      <p className="texto-tenue estadisticas-privado">{traducir("Solo lo tuyo: se calcula en este PC y no se envía a ningún sitio.")}</p>

      <div className="estadisticas-tarjetas">
        <Tarjeta
          clave="total"
          titulo={traducir("Horas jugadas")}
          color="#ff9000"
          valor={formatoDuracion(total)}
          detalle={traducirPlural("{n, plural, one {# juego} many {# de juegos} other {# juegos}}", jugados.length)}
        />
        <Tarjeta
          clave="mes"
          titulo={traducir("Este mes")}
          color="#2ee6a0"
          valor={formatoDuracion(actual.segundos)}
          detalle={nombreMesLargo(actual.fecha)}
        />
        <Tarjeta
          clave="sesiones"
          titulo={traducir("Sesiones de juego")}
          color="#3d9bff"
          valor={numeroLocal(sesionesTotales(horas))}
          detalle={traducir("medidas por Kestrun")}
        />
        <Tarjeta clave="mas" titulo={traducir("Más jugado")} color="#ff5fb8" valor={primero.nombre} detalle={formatoDuracion(primero.segundos)} />
      </div>

      <PanelSemana />

      <Panel
        clave="meses"
        color="#ffd23f"
        titulo={elegido ? nombreMesLargo(elegido.fecha) : traducir("Por mes")}
        nota={
          elegido
            ? traducir("Lo que jugaste ese mes, juego a juego.")
            : traducir(
                "Lo que mide Kestrun. Lo jugado antes de esta versión cuenta en el mes en que jugaste por última vez. Pulsa un mes para ver sus juegos.",
              )
        }
      >
        {elegido && (
          <button type="button" className="boton-fantasma estadisticas-todos" data-accion="todos-los-meses" onClick={() => setSeleccion(null)}>
            {traducir("Todos los meses")}
          </button>
        )}
        <div className="estadisticas-meses">
          {meses.map((m, i) => {
            const duracion = formatoDuracion(m.segundos);
            const apagado = elegido !== undefined && elegido.clave !== m.clave;
            return (
              <button
                key={m.clave}
                type="button"
                className="estadisticas-mes"
                data-mes={m.clave}
                aria-pressed={elegido?.clave === m.clave}
                disabled={m.segundos <= 0}
                title={`${nombreMesLargo(m.fecha)}: ${duracion}`}
                style={{ opacity: apagado ? 0.35 : 1 }}
                onClick={() => setSeleccion((s) => (s === m.clave ? null : m.clave))}
              >
                <span className="estadisticas-mes-valor">{m.segundos > 0 ? duracion : ""}</span>
                <span className="estadisticas-mes-pista">
                  <span
                    className="estadisticas-mes-barra"
                    style={{ height: `${alturaBarra(m.segundos, mayorMes)}%`, background: colorPaleta(i) }}
                  />
                </span>
                <span className="estadisticas-mes-nombre texto-tenue">{m.segundos > 0 ? nombreMesCorto(m.fecha) : ""}</span>
              </button>
            );
          })}
        </div>
        {elegido &&
          (delMes.length === 0 ? (
            <p className="texto-tenue" data-mes-vacio="">
              {traducir("Los juegos de ese mes ya no están en tu biblioteca.")}
            </p>
          ) : (
            <ul className="estadisticas-lista" data-lista="mes">
              {delMes.map(({ juego, segundos }) => (
                <FilaJuego
                  key={juego.id}
                  juego={juego}
                  segundos={segundos}
                  mayor={delMes[0].segundos}
                  texto={`${formatoDuracion(segundos)} · ${porcentaje(segundos, elegido.segundos)}%`}
                  alAbrir={alAbrir}
                />
              ))}
            </ul>
          ))}
      </Panel>

      <div className="estadisticas-pareja">
        <Panel clave="tiendas" titulo={traducir("Por tienda")} color="#66c0f4">
          <ul className="estadisticas-filas">
            {tiendas.map((f) => (
              <FilaBarra key={f.clave} fila={f} mayor={tiendas[0].segundos} texto={`${formatoDuracion(f.segundos)} · ${porcentaje(f.segundos, total)}%`} />
            ))}
          </ul>
        </Panel>
        <Panel
          clave="generos"
          titulo={traducir("Por género")}
          color="#b06bff"
          nota={
            genero.filas.length === 0
              ? undefined
              : genero.conGenero < jugados.length
                ? traducir(
                    "Con los géneros de Steam de {n} de tus {total} juegos (los demás aún no tienen ficha). Un juego cuenta en cada uno de sus géneros.",
                    { n: genero.conGenero, total: jugados.length },
                  )
                : traducir("Con los géneros de Steam. Un juego cuenta en cada uno de sus géneros.")
          }
        >
          {genero.filas.length === 0 ? (
            <p className="texto-tenue" data-generos="vacio">
              {appids.length > 0
                ? traducir("Buscando los géneros de tus juegos en Steam… Van saliendo aquí poco a poco.")
                : traducir("Los géneros salen de Steam y ninguno de tus juegos jugados está allí.")}
            </p>
          ) : (
            <ul className="estadisticas-filas">
              {genero.filas.map((f) => (
                <FilaBarra key={f.clave} fila={f} mayor={genero.filas[0].segundos} texto={formatoDuracion(f.segundos)} />
              ))}
            </ul>
          )}
        </Panel>
      </div>

      <Panel clave="top" titulo={traducir("Tus juegos más jugados")} color="#ff9000">
        <ul className="estadisticas-lista" data-lista="top">
          {jugados.slice(0, 10).map((j, i) => (
            <FilaJuego
              key={j.id}
              juego={j}
              segundos={j.segundos}
              mayor={primero.segundos}
              rango={i + 1}
              texto={formatoDuracion(j.segundos)}
              alAbrir={alAbrir}
            />
          ))}
        </ul>
      </Panel>

      <PanelComunidad />

      <p className="texto-tenue estadisticas-pie">
        {traducir("Las horas de cada juego son las de Kestrun o las de su tienda, las que sean más (como en la biblioteca).")}
      </p>
    </div>
  );
}
