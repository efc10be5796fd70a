// The page the main window shows below its header, other than the library's: each loads its own
// chunk when first shown.
import { Suspense, lazy, useMemo, type ComponentType, type ReactNode } from "react";
import { Girador } from "../componentes/Girador";
import { esPaginaBiblioteca } from "../menu";
import type { Juego } from "./contexto";
import type { JuegoFix } from "./paginas/fixvyr/fixvyr";
import { segundosJugados } from "./PaginaBiblioteca";

const PaginaSavevyr = lazy(() => import("./paginas/PaginaSavevyr"));
const PaginaDiskvyr = lazy(() => import("./paginas/PaginaDiskvyr"));
const MisEstadisticas = lazy(() => import("./paginas/MisEstadisticas"));
const PaginaEmuvyr = lazy(() => import("./paginas/emuvyr/PaginaEmuvyr"));

// Feature pages load on first display; each area replaces its entry with its own chunk.
const cargarProvisional = () => import("./paginas/PaginaProvisional");
const paginasPerezosas = new Map<
  string,
  ComponentType<{
    clave: string;
    titulo: string;
    error?: string | null;
    juegos?: Juego[];
    alAvisar?: (texto: string, color: string) => void;
    abrir?: JuegoFix | null;
    alUsado?: () => void;
    alIr?: (pagina: string) => void;
  }>
>();
function paginaPerezosa(clave: string) {
  let p = paginasPerezosas.get(clave);
  if (!p)
    paginasPerezosas.set(
      clave,
      (p = lazy(
        clave === "replay"
          ? () => import("./paginas/PaginaReplayvyr")
          : clave === "hud"
            ? () => import("./paginas/hud/PaginaHud")
            : clave === "bench"
              ? () => import("./paginas/bench/PaginaBenchvyr")
              : clave === "aim"
                ? () => import("./paginas/aimvyr/PaginaAimvyr")
                : clave === "estadisticas"
                  ? () => import("./paginas/PaginaEstadisticas")
                  : clave === "social"
                    ? () => import("./paginas/social/PaginaSocialvyr")
                    : clave === "fix"
                      ? () => import("./paginas/fixvyr/PaginaFixvyr")
                      : clave === "remote"
                      ? () => import("./paginas/remotevyr/PaginaRemotevyr")
                      : clave === "loot"
                        ? () => import("./paginas/loot/PaginaLootvyr")
                      : clave === "shop"
                        ? () => import("./paginas/shop/PaginaShopvyr")
                      : clave === "tv"
                        ? () => import("./paginas/tvvyr/PaginaTvvyr")
                        : cargarProvisional,
      )),
    );
  return p;
}

type Horas = Parameters<typeof segundosJugados>[1];

function Cargando() {
  return (
    <div className="centrado">
      <Girador />
    </div>
  );
}

// A spinner while the page's list loads, then the page, with the same spinner while its chunk loads.
export function TrasCargar<T>({ datos, children }: { datos: T | null; children: (datos: T) => ReactNode }) {
  return datos === null ? <Cargando /> : <Suspense fallback={<Cargando />}>{children(datos)}</Suspense>;
}

export function PaginaActual({
  efectiva,
  titulo,
  juegos,
  jugando,
  horas,
  errorVuelta,
  alAbrirPartidas,
  alAbrirFicha,
  alAvisar,
  alJugar,
  alRecargar,
  fixAbrir = null,
  alFixUsado,
  alIr,
}: {
  efectiva: string;
  titulo: string;
  juegos: Juego[] | null;
  jugando: string[];
  horas: Horas;
  errorVuelta: string | null;
  alAbrirPartidas: (id: string) => void;
  alAbrirFicha: (id: string) => void;
  alAvisar: (texto: string, color: string) => void;
  alJugar: (id: string) => void;
  alRecargar: () => void;
  /** A game the fixes page opens at once (from a game card), until it says it took it. */
  fixAbrir?: JuegoFix | null;
  alFixUsado?: () => void;
  /** Opens another page of the main window (the HUD page and the aim trainer hand crosshairs over). */
  alIr?: (pagina: string) => void;
}) {
  const juegosPartidas = useMemo(
    () => (juegos === null ? null : juegos.map((j) => ({ ...j, jugando: jugando.includes(j.id) }))),
    [juegos, jugando],
  );
  const juegosEstadisticas = useMemo(
    () => (efectiva !== "mias" || juegos === null ? null : juegos.map((j) => ({ ...j, segundos: segundosJugados(j, horas) }))),
    [efectiva, juegos, horas],
  );
  const Perezosa =
    esPaginaBiblioteca(efectiva) || efectiva === "chat" || efectiva === "savevyr" || efectiva === "mias" || efectiva === "disk" || efectiva === "emu"
      ? null
      : paginaPerezosa(efectiva);
  return (
    <>
      {efectiva === "savevyr" && (
        <TrasCargar datos={juegosPartidas}>
          {(j) => <PaginaSavevyr juegos={j} alAbrir={alAbrirPartidas} alAvisar={alAvisar} />}
        </TrasCargar>
      )}
      {efectiva === "disk" && (
        <TrasCargar datos={juegos}>{(j) => <PaginaDiskvyr juegos={j} alAvisar={alAvisar} />}</TrasCargar>
      )}
      {efectiva === "emu" && (
        <TrasCargar datos={juegos}>
          {(j) => <PaginaEmuvyr juegos={j} alAbrir={alAbrirFicha} alJugar={alJugar} alRecargar={alRecargar} alAvisar={alAvisar} />}
        </TrasCargar>
      )}
      {efectiva === "mias" && (
        <TrasCargar datos={juegosEstadisticas}>{(j) => <MisEstadisticas juegos={j} alAbrir={alAbrirFicha} />}</TrasCargar>
      )}
      {Perezosa && (
        <Suspense fallback={<Cargando />}>
          <Perezosa
            clave={efectiva}
            titulo={titulo}
            error={efectiva === "bench" ? errorVuelta : null}
            juegos={efectiva === "hud" || efectiva === "aim" ? (juegos ?? undefined) : undefined}
            alAvisar={alAvisar}
            {...(efectiva === "fix" ? { abrir: fixAbrir, alUsado: alFixUsado } : {})}
            {...(efectiva === "hud" || efectiva === "aim" ? { alIr } : {})}
          />
        </Suspense>
      )}
    </>
  );
}
