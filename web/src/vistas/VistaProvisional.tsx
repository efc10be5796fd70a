import { Marca } from "../componentes/Marca";
import { traducir } from "../idioma";
import { dentroDeLaApp } from "../puente";

/** What a window shows until its own view exists: the brand and the view's name. */
export function VistaProvisional({ nombre }: { nombre: string }) {
  return (
    <main className="vista-provisional">
      <Marca pequena />
      <p className="nombre-vista">
        {traducir("Vista")}: <code>{nombre}</code>
      </p>
      {!dentroDeLaApp() && <span className="insignia-previa">{traducir("Vista previa")}</span>}
    </main>
  );
}
