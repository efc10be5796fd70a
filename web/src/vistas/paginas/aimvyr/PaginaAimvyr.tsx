// The Aimvyr page: the aim trainer itself is not in this version yet; meanwhile the page says what
// will be done with its results (the hall of fame, the configuration shared with them and the
// community nickname), as the sharing status tells.
import { useEffect, useState } from "react";
import { Encabezado } from "../../../componentes/Controles";
import type { HallAimvyr } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { textosHall } from "./hall";
import "./PaginaAimvyr.css";

const COLOR = "#b06bff";

export default function PaginaAimvyr(_: { clave: string; titulo: string }) {
  const [hall, setHall] = useState<HallAimvyr | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let vivo = true;
    // Only the latest read is shown, however the answers come back.
    let ultima = 0;
    const leer = () => {
      const n = ++ultima;
      invocar("aimvyr_hall").then(
        (h) => {
          if (!vivo || n !== ultima) return;
          setHall(h);
          setError(null);
        },
        (e) => vivo && n === ultima && setError(textoDeError(e)),
      );
    };
    leer();
    // The switches that decide it live in Options.
    window.addEventListener("opciones-cerradas", leer);
    return () => {
      vivo = false;
      window.removeEventListener("opciones-cerradas", leer);
    };
  }, []);
  const textos = hall ? textosHall(hall) : null;
  return (
    <div className="pagina-aimvyr" data-pagina="aim">
      <p className="pagina-aimvyr-aviso">
        {traducir("El entrenador de puntería todavía no está en esta versión: cuando llegue, aquí entrenarás y verás tus marcas. Mientras, esto es lo que se hará con tus resultados.")}
      </p>
      <section className="pagina-aimvyr-bloque" data-prueba="estado-hall">
        <Encabezado titulo={traducir("Salón de la fama")} color={COLOR} />
        {textos ? (
          <>
            <p data-comparte={hall?.activo ? "si" : "no"}>{traducir(textos.comparte)}</p>
            {textos.apodo && <p className="texto-tenue">{traducir(textos.apodo, { apodo: hall?.apodo.trim() ?? "" })}</p>}
          </>
        ) : error ? (
          <p className="texto-aviso">{error}</p>
        ) : (
          <p className="texto-tenue">{traducir("Leyendo…")}</p>
        )}
      </section>
    </div>
  );
}
