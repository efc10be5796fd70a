// The benchmark page: the lab that scores the PC and the stress test that checks it is stable.
import { useState } from "react";
import { Eleccion } from "../../../componentes/Controles";
import { traducir } from "../../../idioma";
import { PruebaEstres } from "./Estres";
import { Laboratorio } from "./Laboratorio";
import "./PaginaBenchvyr.css";

const COLOR = "#2ee6a0";

export default function PaginaBenchvyr({ error = null }: { clave: string; titulo: string; error?: string | null }) {
  const [apartado, setApartado] = useState<"lab" | "estres">("lab");
  return (
    <div className="pagina-bench" data-pagina="bench">
      <Eleccion
        opciones={[
          { valor: "lab" as const, nombre: traducir("Laboratorio") },
          { valor: "estres" as const, nombre: traducir("Prueba de estrés") },
        ]}
        valor={apartado}
        color={COLOR}
        alElegir={setApartado}
      />
      {apartado === "lab" ? <Laboratorio errorVuelta={error} /> : <PruebaEstres />}
    </div>
  );
}
