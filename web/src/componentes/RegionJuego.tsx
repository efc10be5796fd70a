import { usarRegion } from "../regiones";

/** " · " and the region name of an emulated game, once known; nothing otherwise. */
export function RegionJuego({ juego }: { juego: { id: string; tienda: string } }) {
  const region = usarRegion(juego);
  return region ? (
    <span className="region-juego" data-region={region}>
      <span className="region-juego-separador">{" · "}</span>
      {region}
    </span>
  ) : null;
}
