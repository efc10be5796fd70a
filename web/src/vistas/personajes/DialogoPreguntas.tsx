// The question the characters thread raises when a session's server is unknown: opened by the
// "personajes" event, one session at a time, the proposed server already chosen.
import { useEffect, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Dialogo } from "../../componentes/Dialogo";
import { escuchar, invocar, textoDeError, type RespuestaDe } from "../../puente";
import { traducir } from "../../idioma";
import { formatoDuracion } from "../../util";
import { avisarCambioPersonajes, clavePersonaje, esNuevo, nombresConocidos, validarServidor } from "./servidores";
import "./Personajes.css";

type Pregunta = RespuestaDe<"personajes_preguntas">[number];

/** `oculta` while the welcome or the tour is open: the questions wait their turn, they are not lost. */
export function DialogoPreguntas({ oculta = false }: { oculta?: boolean }) {
  const [preguntas, setPreguntas] = useState<Pregunta[]>([]);

  useEffect(() => {
    const parar = escuchar("personajes", (n) => {
      if (typeof n === "number" && n > 0)
        invocar("personajes_preguntas")
          .then(setPreguntas)
          .catch(() => {});
    });
    return () => void parar.then((p) => p());
  }, []);

  const actual = preguntas[0];
  if (!actual || oculta) return null;
  return (
    <Pregunta
      key={`${actual.juego}#${actual.id}`}
      pregunta={actual}
      alTerminar={() => setPreguntas((l) => l.slice(1))}
      alCerrar={() => setPreguntas([])}
    />
  );
}

function Pregunta({ pregunta, alTerminar, alCerrar }: { pregunta: Pregunta; alTerminar: () => void; alCerrar: () => void }) {
  const [elegidos, setElegidos] = useState<Record<string, string>>(() =>
    Object.fromEntries(pregunta.personajes.map((p) => [clavePersonaje(p), pregunta.propuesto ?? ""])),
  );
  const [publicos, setPublicos] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    invocar("personajes_servidores_publicos", { juego: pregunta.juego })
      .then((l) => vivo && setPublicos([...l.multi, ...l.mono, ...l.otros]))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [pregunta.juego]);

  const conocidos = nombresConocidos(pregunta.opciones, publicos);
  const guardar = async () => {
    const servidores: Record<string, string> = {};
    for (const p of pregunta.personajes) {
      const limpio = validarServidor(elegidos[clavePersonaje(p)] ?? "");
      if (limpio === null) return setError(traducir("Ese nombre de servidor no vale"));
      servidores[clavePersonaje(p)] = limpio;
    }
    try {
      await invocar("personajes_asignar", { id: pregunta.id, juego: pregunta.juego, servidores });
    } catch (e) {
      return setError(traducir(textoDeError(e)));
    }
    avisarCambioPersonajes();
    for (const nombre of new Set(Object.values(servidores)))
      if (esNuevo(nombre, conocidos))
        void invocar("personajes_proponer_servidor", { juego: pregunta.juego, nombre }).catch(() => {});
    alTerminar();
  };

  return (
    <Dialogo
      titulo={traducir("¿En qué servidor jugaste?")}
      subtitulo={traducir("La ventana del juego no dice el servidor. Elige el de cada personaje.")}
      alCerrar={alCerrar}
      pie={
        <div className="fila-botones">
          <BotonFantasma onClick={alCerrar}>{traducir("Más tarde")}</BotonFantasma>
          <BotonNeon onClick={() => void guardar()} data-accion="asignar">
            {traducir("Guardar")}
          </BotonNeon>
        </div>
      }
    >
      <div className="personajes-pregunta" data-pregunta={`${pregunta.juego}#${pregunta.id}`}>
        {pregunta.personajes.map((p) => {
          const clave = clavePersonaje(p);
          return (
            <label key={clave} className="personajes-campo">
              <span>
                <strong>{p.nombre}</strong> · {p.clase} · {formatoDuracion(p.segundos)}
              </span>
              <input
                className="campo-texto"
                list="personajes-servidores-pregunta"
                value={elegidos[clave] ?? ""}
                placeholder={traducir("Servidor")}
                data-personaje={clave}
                onChange={(e) => {
                  setElegidos({ ...elegidos, [clave]: e.target.value });
                  setError(null);
                }}
              />
            </label>
          );
        })}
        <datalist id="personajes-servidores-pregunta">
          {conocidos.map((s) => (
            <option key={s} value={s} />
          ))}
        </datalist>
        {error && (
          <p className="texto-aviso" role="alert">
            {error}
          </p>
        )}
      </div>
    </Dialogo>
  );
}
