// The presets block of a game's graphics page: the game's presets with the one in place marked,
// save the current settings under a name, put one in (or undo the last one), delete, and the
// switch that turns presets on or off for every game. Each answer is the whole block again.
import { useCallback, useEffect, useRef, useState } from "react";
import { VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Interruptor } from "../../componentes/Controles";
import type { VistaPerfiles } from "../../formas.gen";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";

// `ajustes`: the page's latest reading of the game's settings. The preset in place follows them, so
// each new reading (a save, the originals put back) asks for the block again.
export function PerfilesGraficos({ id, ajustes, alPoner }: { id: string; ajustes: unknown; alPoner: () => void }) {
  const [vista, setVista] = useState<VistaPerfiles | null>(null);
  const [nombre, setNombre] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const vivo = useRef(true);
  // Answers can come back in any order: only the latest request's answer is shown, or a late
  // reading would mark a preset the game no longer holds. A reading asked while a change is on
  // its way may have been taken before the change's write, so it waits for the change's answer.
  const vez = useRef(0);
  const cambiando = useRef(false);
  const leerDespues = useRef(false);

  const leer = useCallback(() => {
    if (cambiando.current) {
      leerDespues.current = true;
      return;
    }
    const n = ++vez.current;
    invocar("graficos_perfiles", { id })
      .then((v) => vivo.current && n === vez.current && setVista(v))
      .catch((e) => vivo.current && n === vez.current && setError(textoDeError(e)));
  }, [id]);

  useEffect(() => {
    vivo.current = true;
    leer();
    return () => {
      vivo.current = false;
    };
  }, [leer, ajustes]);

  const hacer = useCallback(async (accion: () => Promise<VistaPerfiles>, cambiaElJuego: boolean) => {
    setOcupado(true);
    setError(null);
    cambiando.current = true;
    const n = ++vez.current;
    try {
      const v = await accion();
      if (!vivo.current) return;
      if (n === vez.current) setVista(v);
      if (cambiaElJuego) alPoner();
      return true;
    } catch (e) {
      if (vivo.current) setError(textoDeError(e));
      return false;
    } finally {
      cambiando.current = false;
      if (leerDespues.current) {
        leerDespues.current = false;
        if (vivo.current) leer();
      }
      if (vivo.current) setOcupado(false);
    }
  }, [alPoner, leer]);

  async function activar(activo: boolean) {
    setError(null);
    try {
      const guardado = await invocar("graficos_perfiles_activar", { activo });
      if (vivo.current) setVista((v) => (v ? { ...v, activo: guardado } : v));
    } catch (e) {
      if (vivo.current) setError(textoDeError(e));
    }
  }

  if (vista === null)
    return error === null ? null : (
      <section className="graficos-perfiles">
        <p className="perfiles-error" role="alert">
          {error}
        </p>
      </section>
    );

  return (
    <section className="graficos-perfiles" data-activo={vista.activo}>
      <div className="fila-opcion">
        <div className="fila-opcion-texto">
          <h3>{traducir("Perfiles gráficos")}</h3>
        </div>
        <div className="fila-opcion-control">
          <Interruptor activo={vista.activo} titulo={traducir("Usar perfiles gráficos")} alCambiar={(a) => void activar(a)} />
        </div>
      </div>
      {error !== null && (
        <p className="perfiles-error" role="alert">
          {error}
        </p>
      )}
      {vista.activo && (
        <>
          {vista.perfiles.length === 0 && <p className="texto-tenue">{traducir("Todavía no hay perfiles")}</p>}
          <ul className="perfiles-lista">
            {vista.perfiles.map((p) => (
              <li key={p.nombre} data-perfil={p.nombre} className={p.nombre === vista.puesto ? "perfil perfil-puesto" : "perfil"}>
                <span className="perfil-nombre">{p.nombre}</span>
                {p.nombre === vista.puesto && <span className="perfil-en-uso">{traducir("En uso")}</span>}
                <BotonFantasma
                  data-accion="poner"
                  disabled={ocupado}
                  onClick={() => void hacer(() => invocar("graficos_perfil_poner", { id, nombre: p.nombre }), true)}
                >
                  {traducir("Poner")}
                </BotonFantasma>
                <BotonFantasma
                  data-accion="borrar"
                  disabled={ocupado}
                  onClick={() => void hacer(() => invocar("graficos_perfil_borrar", { id, nombre: p.nombre }), false)}
                >
                  {traducir("Borrar")}
                </BotonFantasma>
              </li>
            ))}
          </ul>
          <div className="perfiles-guardar">
            <input
              className="campo-texto"
              aria-label={traducir("Nombre del perfil")}
              placeholder={traducir("Nombre del perfil")}
              value={nombre}
              onChange={(e) => setNombre(e.target.value)}
            />
            <BotonNeon
              color={VERDE}
              data-accion="guardar-perfil"
              disabled={ocupado || nombre.trim() === ""}
              onClick={() =>
                void hacer(() => invocar("graficos_perfil_guardar", { id, nombre }), false).then((ok) => ok && setNombre(""))
              }
            >
              {traducir("Guardar como perfil")}
            </BotonNeon>
            {vista.deshacer && (
              <BotonFantasma
                data-accion="deshacer"
                disabled={ocupado}
                onClick={() => void hacer(() => invocar("graficos_perfil_poner", { id }), true)}
              >
                {traducir("Deshacer")}
              </BotonFantasma>
            )}
          </div>
        </>
      )}
    </section>
  );
}
