// The library pages' place in the main view: the installed games, or one store's games.
import { Girador } from "../componentes/Girador";
import { traducir } from "../idioma";
import { tiendaInfo } from "../tiendas";
import type { Juego } from "./contexto";

export function juegosVisibles(juegos: readonly Juego[], tienda: string | null, busqueda: string, ocultas: readonly string[] = []): Juego[] {
  const b = busqueda.trim().toLocaleLowerCase();
  return juegos
    .filter((j) => !ocultas.includes(j.tienda))
    .filter((j) => (tienda ? j.tienda === tienda : j.instalado || tiendaInfo(j.tienda).consola))
    .filter((j) => !b || j.nombre.toLocaleLowerCase().includes(b))
    .sort((a, b2) => a.nombre.localeCompare(b2.nombre));
}

export function PaginaBiblioteca({ juegos, jugar }: { juegos: Juego[] | null; jugar: (id: string) => void }) {
  if (juegos === null) {
    return (
      <div className="centrado">
        <Girador />
        <p className="texto-tenue">{traducir("Buscando juegos en tus tiendas…")}</p>
      </div>
    );
  }
  return (
    <ul className="lista-juegos">
      {juegos.map((j) => {
        const info = tiendaInfo(j.tienda);
        return (
          <li key={j.id} className={`tarjeta-juego${j.instalado ? "" : " tarjeta-juego-sin-instalar"}`} data-juego={j.id}>
            <span className="punto-tienda" style={{ background: info.color }} />
            <button type="button" className="tarjeta-juego-nombre" onClick={() => jugar(j.id)}>
              {j.nombre}
            </button>
            <span className="texto-tenue">{info.nombre}</span>
          </li>
        );
      })}
    </ul>
  );
}
