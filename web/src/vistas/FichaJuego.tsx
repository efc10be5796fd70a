// A game's card: the store's description and facts, and for Steam games the achievements this
// user has unlocked, as the native side answers `ficha_juego`; below, how this PC fares against
// the game's published requirements, the frame rates of its measured plays, what changes by
// itself while the game runs, and the way into the game's own graphics settings.
import { BotonFixvyr } from "./paginas/fixvyr/BotonFixvyr";
import type { JuegoFix } from "./paginas/fixvyr/fixvyr";
import { lazy, Suspense, useEffect, useState } from "react";
import { BotonFantasma } from "../componentes/Botones";
import { Dialogo } from "../componentes/Dialogo";
import { Girador } from "../componentes/Girador";
import { localeFormato, traducir } from "../idioma";
import { invocar, textoDeError } from "../puente";
import { formatoDuracion } from "../util";
import type { Juego } from "./contexto";
import { PanelPersonajes } from "./personajes/PanelPersonajes";
import { OpcionesLanzar } from "./OpcionesLanzar";
import { PerfilJuego } from "./PerfilJuego";
import { RendimientoJuego } from "./RendimientoJuego";
import { leerEstimacion, type EstimacionFps } from "./comunidad";
import { PanelEstimacion, PanelRequisitos } from "./PanelRequisitos";
import { usarDetalleRequisitos } from "./usarRequisitos";
import "./FichaJuego.css";

const GraficosJuego = lazy(() => import("./paginas/GraficosJuego").then((m) => ({ default: m.GraficosJuego })));

export interface Logros {
  conseguidos: number;
  total: number;
  ultimo: string | null;
}

export interface DatosTienda {
  descripcion: string;
  desarrolladores: string[];
  editores: string[];
  generos: string[];
  fecha: string;
  metacritic: number | null;
}

export interface Ficha {
  logros: Logros | null;
  tienda: DatosTienda | null;
}

function textos(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
}

/** The command's answer, with anything malformed left out rather than shown wrong. */
export function leerFicha(v: unknown): Ficha {
  const o = typeof v === "object" && v !== null ? (v as Record<string, unknown>) : {};
  const l = typeof o.logros === "object" && o.logros !== null ? (o.logros as Record<string, unknown>) : null;
  const t = typeof o.tienda === "object" && o.tienda !== null ? (o.tienda as Record<string, unknown>) : null;
  return {
    logros:
      l && Number.isFinite(l.conseguidos) && Number.isFinite(l.total)
        ? { conseguidos: Number(l.conseguidos), total: Number(l.total), ultimo: typeof l.ultimo === "string" ? l.ultimo : null }
        : null,
    tienda: t
      ? {
          descripcion: typeof t.descripcion === "string" ? t.descripcion : "",
          desarrolladores: textos(t.desarrolladores),
          editores: textos(t.editores),
          generos: textos(t.generos),
          fecha: typeof t.fecha === "string" ? t.fecha : "",
          metacritic: typeof t.metacritic === "number" ? t.metacritic : null,
        }
      : null,
  };
}

function Fila({ titulo, valor }: { titulo: string; valor: string }) {
  if (!valor) return null;
  return (
    <div className="ficha-fila">
      <dt>{titulo}</dt>
      <dd>{valor}</dd>
    </div>
  );
}

function RequisitosJuego({ id }: { id: string }) {
  const detalle = usarDetalleRequisitos(id);
  return detalle ? <PanelRequisitos detalle={detalle} /> : null;
}

function EstimacionJuego({ id }: { id: string }) {
  const [e, setE] = useState<EstimacionFps | null>(null);
  useEffect(() => {
    let vivo = true;
    setE(null);
    invocar("fps_estimados", { id })
      .then((v) => vivo && setE(leerEstimacion(v)))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [id]);
  return e ? <PanelEstimacion e={e} /> : null;
}

/** Whether the game runs now, and what it was played: the first line of its card. */
export function EstadoJuego({ jugando, segundos, ultima }: { jugando: boolean; segundos: number; ultima: number }) {
  const fecha = ultima > 0 ? new Date(ultima * 1000).toLocaleDateString(localeFormato(), { dateStyle: "medium" }) : "";
  return (
    <p className="ficha-estado" data-estado={jugando ? "jugando" : segundos > 0 ? "jugado" : "sin-jugar"}>
      {jugando && <span className="ficha-jugando">{traducir("Jugando ahora")}</span>}
      {segundos > 0 ? (
        <span>
          {jugando || !fecha
            ? traducir("{tiempo} jugados", { tiempo: formatoDuracion(segundos) })
            : traducir("{tiempo} jugados · la última vez, el {fecha}", { tiempo: formatoDuracion(segundos), fecha })}
        </span>
      ) : (
        !jugando && <span className="texto-tenue">{traducir("Todavía no hay horas jugadas")}</span>
      )}
    </p>
  );
}

export function FichaJuego({
  juego,
  alCerrar,
  jugando = false,
  segundos = 0,
  ultima = 0,
  alFixvyr,
}: {
  juego: Juego;
  alCerrar: () => void;
  /** Opens the fixes page on this game. */
  alFixvyr?: (j: JuegoFix) => void;
  jugando?: boolean;
  segundos?: number;
  ultima?: number;
}) {
  const [ficha, setFicha] = useState<Ficha | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [graficos, setGraficos] = useState(false);

  useEffect(() => {
    let vivo = true;
    setFicha(null);
    setError(null);
    invocar("ficha_juego", { id: juego.id })
      .then((f) => vivo && setFicha(leerFicha(f)))
      .catch((e) => vivo && setError(textoDeError(e)));
    return () => {
      vivo = false;
    };
  }, [juego.id]);

  // The graphics page takes the card's place: two stacked panels would show one through the other.
  if (graficos)
    return (
      <Suspense fallback={null}>
        <GraficosJuego id={juego.id} nombre={juego.nombre} alCerrar={() => setGraficos(false)} />
      </Suspense>
    );
  const t = ficha?.tienda;
  return (
    <Dialogo titulo={juego.nombre} subtitulo={traducir("Ficha del juego")} alCerrar={alCerrar} ancho="ancho">
      <div className="ficha-juego" data-ficha={juego.id}>
        <EstadoJuego jugando={jugando} segundos={segundos} ultima={ultima} />
        {error !== null ? (
          <p className="texto-tenue">{error}</p>
        ) : ficha === null ? (
          <div className="centrado">
            <Girador />
          </div>
        ) : (
          <>
            {t ? (
              <>
                {t.descripcion && <p className="ficha-descripcion">{t.descripcion}</p>}
                <dl className="ficha-datos">
                  <Fila titulo={traducir("Géneros")} valor={t.generos.join(", ")} />
                  <Fila titulo={traducir("Desarrolladores")} valor={t.desarrolladores.join(", ")} />
                  <Fila titulo={traducir("Editores")} valor={t.editores.join(", ")} />
                  <Fila titulo={traducir("Lanzamiento")} valor={t.fecha} />
                  <Fila titulo="Metacritic" valor={t.metacritic === null ? "" : String(t.metacritic)} />
                </dl>
              </>
            ) : (
              <p className="texto-tenue">{traducir("No hay datos de la tienda para este juego.")}</p>
            )}
            {ficha.logros && (
              <dl className="ficha-datos ficha-logros">
                <Fila
                  titulo={traducir("Logros")}
                  valor={traducir("{conseguidos} de {total}", { conseguidos: ficha.logros.conseguidos, total: ficha.logros.total })}
                />
                {ficha.logros.ultimo && <Fila titulo="" valor={traducir("Último: {nombre}", { nombre: ficha.logros.ultimo })} />}
              </dl>
            )}
          </>
        )}
        {juego.tienda === "ankama" && <PanelPersonajes juego={juego.id} />}
        <RequisitosJuego id={juego.id} />
        <EstimacionJuego id={juego.id} />
        <RendimientoJuego id={juego.id} />
        <PerfilJuego id={juego.id} />
        <OpcionesLanzar id={juego.id} />
        {alFixvyr && <BotonFixvyr juego={juego} alAbrir={alFixvyr} />}
        <BotonFantasma className="ficha-graficos" data-accion="graficos" onClick={() => setGraficos(true)}>
          {traducir("Ajustes gráficos")}
        </BotonFantasma>
        {juego.instalado && (
          <BotonFantasma
            className="ficha-graficos"
            data-accion="abrir-carpeta"
            onClick={() => void invocar("abrir_carpeta", { id: juego.id }).catch((e) => setError(textoDeError(e)))}
          >
            {traducir("Abrir la carpeta")}
          </BotonFantasma>
        )}
      </div>
    </Dialogo>
  );
}
