// "Estadísticas": how this PC and its measured games are doing. The community's figures, which the
// page is to set beside them, come with the community; until then it shows what this PC knows:
// its components and the week's frame rates and temperatures.
import { useEffect, useState } from "react";
import type { Hw } from "../../formas.gen";
import { traducir } from "../../idioma";
import { escuchar, invocar } from "../../puente";
import { PanelSemana } from "./PanelSemana";
import "./MisEstadisticas.css";
import "./PaginaEstadisticas.css";

const COLOR = "#3d9bff";

/** A component's shown name: the maker once, then the model. */
export function nombreComponente(marca: string, modelo: string): string {
  if (!modelo) return marca;
  return marca && !modelo.toLocaleLowerCase().startsWith(marca.toLocaleLowerCase()) ? `${marca} ${modelo}` : modelo;
}

function Componentes() {
  const [hw, setHw] = useState<Hw | null | undefined>(undefined);
  useEffect(() => {
    let vivo = true;
    const quitar = escuchar("hw", (h) => vivo && setHw(h ?? null));
    invocar("hw_estado")
      .then((h) => vivo && setHw(h ?? null))
      .catch(() => vivo && setHw(null));
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, []);
  return (
    <section className="estadisticas-panel" data-panel="tu-pc" style={{ ["--acento" as string]: COLOR }}>
      <h2 className="estadisticas-titulo">{traducir("Tu PC")}</h2>
      {hw === undefined ? null : hw === null ? (
        <p className="texto-tenue" data-componentes="sin-leer">
          {traducir("Todavía no se han leído tus componentes: léelos en Opciones → Tu PC.")}
        </p>
      ) : (
        <dl className="estadisticas-componentes">
          <div>
            <dt>{traducir("Procesador")}</dt>
            <dd>{nombreComponente(hw.cpu_marca, hw.cpu_modelo) || "—"}</dd>
          </div>
          <div>
            <dt>{traducir("Gráfica")}</dt>
            <dd>{nombreComponente(hw.gpu_marca, hw.gpu_modelo) || "—"}</dd>
          </div>
          {hw.monitores.length > 0 && (
            <div>
              <dt>{traducir("Pantallas")}</dt>
              <dd>{hw.monitores.map((m, i) => m.modelo || m.codigo || traducir("Pantalla {n}", { n: i + 1 })).join(", ")}</dd>
            </div>
          )}
        </dl>
      )}
    </section>
  );
}

export default function PaginaEstadisticas(_: { clave: string; titulo: string }) {
  return (
    <div className="pagina-estadisticas pagina-estadisticas-pc" data-pagina="estadisticas">
      <p className="estadisticas-comunidad" data-aviso="comunidad">
        {traducir(
          "Las cifras de la comunidad (qué hardware se usa más y cómo está el tuyo comparado con el de los demás) todavía no están en esta versión. Mientras, esto es lo que Kestrun sabe de tu PC y de tus partidas medidas.",
        )}
      </p>
      <Componentes />
      <PanelSemana conInterruptores={false} />
    </div>
  );
}
