// The HUD page: the switch that puts the HUD over games, what it would show right now, the
// crosshair over games, the monitors the HUD can go on and the batteries of the peripherals, whose
// readers' log the user can copy to report a battery that reads wrong.
import { useEffect, useState } from "react";
import { AMARILLO, ROJO } from "../../../avisos";
import { BotonFantasma } from "../../../componentes/Botones";
import { Encabezado, FilaOpcion, Interruptor } from "../../../componentes/Controles";
import { traducir } from "../../../idioma";
import type { EstadoFps, EstadoHud } from "../../../formas.gen";
import { escuchar, invocar, textoDeError } from "../../../puente";
import { TarjetaSensores } from "../../sensores/TarjetaSensores";
import { SeccionMirilla } from "./SeccionMirilla";
import { datosLectura, intervaloSondeo, textoBateria, textoSinFps, type LecturaHud } from "./lectura";
import "./PaginaHud.css";

const COLOR = "#ff3b3b";

export default function PaginaHud(_: { clave: string; titulo: string }) {
  const [lectura, setLectura] = useState<LecturaHud | null>(null);
  const [pantallas, setPantallas] = useState<[string, string][] | null>(null);
  const [medir, setMedir] = useState<EstadoFps | null>(null);

  // Whether frame rates are measured, and whether a game is: what the FPS line says without one.
  useEffect(() => {
    let vivo = true;
    const leer = () =>
      invocar("fps_estado")
        .then((e) => vivo && setMedir(e))
        .catch(() => {});
    void leer();
    const quitar = escuchar("fps", () => void leer());
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, []);

  useEffect(() => {
    let vivo = true;
    let temporizador: ReturnType<typeof setTimeout> | undefined;
    let cada = 1000;
    const leer = async () => {
      if (!document.hidden) {
        try {
          const l = await invocar("hud_lectura");
          if (vivo) setLectura(l);
        } catch {
          // The next poll tries again.
        }
      }
      if (vivo) temporizador = setTimeout(() => void leer(), cada);
    };
    invocar("hud_estado")
      .then((e) => {
        cada = intervaloSondeo(e.hud);
      })
      .catch(() => {})
      .finally(() => void leer());
    invocar("hud_pantallas")
      .then((p) => vivo && setPantallas(p))
      .catch(() => {});
    return () => {
      vivo = false;
      clearTimeout(temporizador);
    };
  }, []);

  const datos = lectura ? datosLectura(lectura) : [];
  const baterias = lectura?.baterias ?? [];
  const equipo = lectura?.bateria_equipo ?? null;

  return (
    <div className="pagina-hud" data-pagina="hud">
      <HudEnJuegos />
      <section className="pagina-hud-bloque">
        <Encabezado titulo={traducir("En directo")} color={COLOR} />
        {lectura === null ? (
          <p className="texto-tenue">{traducir("Leyendo…")}</p>
        ) : datos.length === 0 ? (
          <p className="texto-tenue">{traducir("Tu PC no da ningún dato que se pueda leer ahora.")}</p>
        ) : (
          <dl className="pagina-hud-datos" data-prueba="lectura-hud">
            {datos.map((d) => (
              <div key={d.clave} data-dato={d.clave}>
                <dt>{d.nombre}</dt>
                <dd>{d.valor}</dd>
              </div>
            ))}
          </dl>
        )}
        {lectura?.alerta_conector && (
          <p style={{ color: lectura.alerta_conector.nivel === "peligro" ? ROJO : AMARILLO }}>{lectura.alerta_conector.texto}</p>
        )}
        {lectura && lectura.fps === null && (
          <p className="texto-tenue" data-dato="sin-fps">
            {textoSinFps(medir)}
          </p>
        )}
      </section>
      <SeccionMirilla />
      <section className="pagina-hud-bloque">
        <Encabezado titulo={traducir("Pantallas")} color={COLOR} />
        {pantallas === null ? (
          <p className="texto-tenue">{traducir("Leyendo…")}</p>
        ) : pantallas.length === 0 ? (
          <p className="texto-tenue">{traducir("No se ha encontrado ninguna pantalla.")}</p>
        ) : (
          <ul className="pagina-hud-lista" data-prueba="pantallas-hud">
            {pantallas.map(([id, nombre]) => (
              <li key={id}>{nombre}</li>
            ))}
          </ul>
        )}
      </section>
      <section className="pagina-hud-bloque">
        <Encabezado titulo={traducir("Baterías")} color={COLOR} />
        {baterias.length === 0 && !equipo ? (
          <p className="texto-tenue">{traducir("Ni el PC ni sus periféricos tienen batería que se pueda leer.")}</p>
        ) : (
          <ul className="pagina-hud-lista" data-prueba="baterias-hud">
            {equipo && (
              <li>
                <span>{traducir("Este PC")}</span>
                <strong>{textoBateria(equipo.nivel, equipo.cargando)}</strong>
              </li>
            )}
            {baterias.map((b) => (
              <li key={b.id}>
                <span>{b.nombre}</span>
                <strong>{textoBateria(b.nivel, b.cargando)}</strong>
                {b.aviso && <em style={{ color: AMARILLO }}>{b.aviso}</em>}
              </li>
            ))}
          </ul>
        )}
        <RegistroBaterias />
      </section>
      <TarjetaSensores />
    </div>
  );
}

/** The HUD over full-screen games: on or off, kept with the rest of its settings (`hud_guardar`). */
function HudEnJuegos() {
  const [estado, setEstado] = useState<EstadoHud | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let vivo = true;
    invocar("hud_estado")
      .then((e) => vivo && setEstado(e))
      .catch((e) => vivo && setError(textoDeError(e)));
    return () => {
      vivo = false;
    };
  }, []);
  const cambiar = (activo: boolean) => {
    if (!estado) return;
    setError(null);
    invocar("hud_guardar", {
      hud: estado.hud,
      activo,
      juegos: estado.juegos,
      siempre: estado.siempre,
      pantalla: estado.pantalla,
    })
      .then(setEstado)
      .catch((e) => setError(textoDeError(e)));
  };
  return (
    <section className="pagina-hud-bloque" data-prueba="hud-en-juegos">
      <Encabezado titulo={traducir("HUD en los juegos")} color={COLOR} />
      <FilaOpcion
        titulo={traducir("Mostrar el HUD encima de los juegos a pantalla completa")}
        descripcion={traducir("Ctrl+Alt+H lo oculta y lo vuelve a mostrar mientras juegas.")}
      >
        <Interruptor activo={estado?.activo ?? false} color={COLOR} deshabilitado={!estado} alCambiar={cambiar} />
      </FilaOpcion>
      <p className="texto-tenue">
        {traducir("La elección de qué datos salen en el HUD, dónde y con qué aspecto llegará en una próxima versión.")}
      </p>
      {error && (
        <p role="alert" style={{ color: ROJO }}>
          {error}
        </p>
      )}
    </section>
  );
}

/** The battery readers' log, copied for a report (`bateria_registro`). */
function RegistroBaterias() {
  const [mensaje, setMensaje] = useState<string | null>(null);
  const copiar = () =>
    invocar("bateria_registro")
      .then(async (t) => {
        const texto = typeof t === "string" ? t : "";
        if (texto.trim() === "") return setMensaje(traducir("Todavía no hay nada en el registro de baterías."));
        await navigator.clipboard?.writeText(texto).catch(() => {});
        setMensaje(traducir("Registro copiado: pégalo al informar de un fallo."));
      })
      .catch((e) => setMensaje(textoDeError(e)));
  return (
    <div className="pagina-hud-registro">
      <BotonFantasma data-accion="copiar-registro-baterias" onClick={() => void copiar()}>
        {traducir("Copiar el registro")}
      </BotonFantasma>
      {mensaje && (
        <p className="texto-tenue" role="status">
          {mensaje}
        </p>
      )}
    </div>
  );
}
