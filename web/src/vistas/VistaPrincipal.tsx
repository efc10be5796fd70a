import { useEffect, useReducer, useState } from "react";
import { guardarAjustes, leerAjustes, type Ajustes } from "../ajustes";
import { Marca } from "../componentes/Marca";
import { DialogoChinoTradicional } from "../componentes/DialogoChinoTradicional";
import { cargarIdioma, chinoTradicionalSinElegir, ponerIdioma, resolverIdioma, traducir } from "../idioma";
import { dentroDeLaApp, invocar } from "../puente";
import { versionVisible } from "../util";

/** The main window's view: for now the frame itself, its view name and the version. */
export function VistaPrincipal() {
  const [ajustes, setAjustes] = useState<Ajustes>(leerAjustes);
  const [version, setVersion] = useState<string | null>(null);
  const [, repintar] = useReducer((n: number) => n + 1, 0);

  // The main window resolves its language on every paint; a change reaches the native side.
  const codigo = resolverIdioma(ajustes.idioma);
  ponerIdioma(codigo, ajustes.idioma);

  useEffect(() => {
    let vivo = true;
    invocar("idioma_cambiar", { idioma: codigo }).catch(() => {});
    void cargarIdioma(codigo).then((nueva) => {
      if (nueva && vivo) repintar();
    });
    return () => {
      vivo = false;
    };
  }, [codigo]);

  useEffect(() => {
    invocar<unknown>("version_app")
      .then((v) => setVersion(typeof v === "string" ? v : null))
      .catch(() => setVersion(null));
  }, []);

  function cambiarAjustes(cambio: Partial<Ajustes>) {
    const nuevos = { ...ajustes, ...cambio };
    setAjustes(nuevos);
    void guardarAjustes(nuevos);
  }

  return (
    <main className="vista-principal">
      <header className="cabecera-principal">
        <Marca />
        {!dentroDeLaApp() && <span className="insignia-previa">{traducir("Vista previa")}</span>}
      </header>
      <p className="nombre-vista">
        {traducir("Vista")}: <code>principal</code>
      </p>
      {version !== null && <p className="version">{versionVisible(version)}</p>}
      {chinoTradicionalSinElegir(ajustes.idioma) && (
        <DialogoChinoTradicional alElegir={(idioma) => cambiarAjustes({ idioma })} />
      )}
    </main>
  );
}
