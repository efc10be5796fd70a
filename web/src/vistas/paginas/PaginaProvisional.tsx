// The place of a feature page until its own chunk is built.
import { Marca } from "../../componentes/Marca";
import { traducir } from "../../idioma";
import "./PaginaProvisional.css";

export default function PaginaProvisional({ clave, titulo }: { clave: string; titulo: string }) {
  return (
    <div className="pagina-provisional" data-pagina={clave}>
      <Marca pequena />
      <h2>{titulo}</h2>
      <p className="pagina-sin-hacer">{traducir("Esta parte de Kestrun aún no está hecha en esta versión.")}</p>
    </div>
  );
}
