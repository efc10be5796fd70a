// The library page's own state in one place: the search, the filters and the list they leave,
// and what the page draws beside each card. The main view only hands it the shared game list.
import { useMemo, useState } from "react";
import type { Ajustes } from "../ajustes";
import type { Aviso } from "../avisos";
import { esPaginaBiblioteca } from "../menu";
import { tiendaInfo } from "../tiendas";
import type { Juego } from "./contexto";
import { juegosVisibles, ordenarJuegos, type OrdenBiblioteca, type VistaBiblioteca } from "./PaginaBiblioteca";
import { pasaFiltroRequisitos, type FiltroRequisitos } from "./requisitos";
import { usarBiblioteca } from "./usarBiblioteca";
import { usarExtrasBiblioteca } from "./usarExtrasBiblioteca";
import { usarFechasSalida, usarNivelesRequisitos } from "./usarRequisitos";

export function usarPaginaBiblioteca({
  juegos,
  efectiva,
  tienda,
  ajustes,
  cargarJuegos,
  avisar,
}: {
  juegos: Juego[] | null;
  efectiva: string;
  tienda: string | null;
  ajustes: Ajustes;
  cargarJuegos: () => Promise<void>;
  avisar: (a: Aviso | null) => void;
}) {
  const [busqueda, setBusqueda] = useState("");
  const [filtroRequisitos, setFiltroRequisitos] = useState<FiltroRequisitos>("todos");
  const [ocultarDudosos, setOcultarDudosos] = useState(false);
  const datos = usarBiblioteca(juegos, cargarJuegos, avisar);
  const esBiblioteca = esPaginaBiblioteca(efectiva);
  const niveles = usarNivelesRequisitos(esBiblioteca);
  const fechas = usarFechasSalida(esBiblioteca);
  const { dudosos, gamePass } = usarExtrasBiblioteca(juegos);
  const ocultas = useMemo(() => ajustes.tiendasOcultas ?? [], [ajustes.tiendasOcultas]);
  const orden: OrdenBiblioteca = ajustes.ordenBiblioteca ?? "nombre";
  const vista: VistaBiblioteca = ajustes.vistaBiblioteca ?? "cuadricula";

  const lista = useMemo(
    () =>
      juegos === null
        ? null
        : ordenarJuegos(
            juegosVisibles(juegos, efectiva === "biblioteca" ? tienda : null, busqueda, ocultas).filter(
              (j) => pasaFiltroRequisitos(niveles[j.id], filtroRequisitos) && !(ocultarDudosos && dudosos.ids.includes(j.id)),
            ),
            orden,
            datos.horas,
            fechas,
          ),
    [juegos, efectiva, tienda, busqueda, ocultas, orden, datos.horas, fechas, niveles, filtroRequisitos, ocultarDudosos, dudosos],
  );
  const tiendasFiltro = useMemo(
    () =>
      efectiva === "biblioteca" && juegos
        ? [...new Set(juegos.map((j) => j.tienda))].filter((t) => !ocultas.includes(t)).sort((a, b) =>
            tiendaInfo(a).nombre.localeCompare(tiendaInfo(b).nombre),
          )
        : null,
    [efectiva, juegos, ocultas],
  );

  return {
    datos,
    busqueda,
    setBusqueda,
    filtroRequisitos,
    setFiltroRequisitos,
    ocultarDudosos,
    setOcultarDudosos,
    niveles,
    fechas,
    dudosos,
    gamePass,
    ocultas,
    orden,
    vista,
    lista,
    tiendasFiltro,
  };
}
