// The characters of one game: time per server, each character's time per day, and moving hours.
import { useCallback, useEffect, useState } from "react";
import { BotonFantasma } from "../../componentes/Botones";
import type { Personaje } from "../../formas.gen";
import { traducir } from "../../idioma";
import { escuchar, invocar } from "../../puente";
import { formatoDuracion } from "../../util";
import { DialogoMover } from "./DialogoMover";
import { alCambiarPersonajes, porServidor } from "./servidores";
import "./Personajes.css";

export function PanelPersonajes({ juego }: { juego: string }) {
  const [lista, setLista] = useState<Personaje[] | null>(null);
  const [moviendo, setMoviendo] = useState<Personaje | null>(null);

  const cargar = useCallback(() => {
    invocar("personajes_juegos")
      .then((m) => setLista(m[juego] ?? []))
      .catch(() => setLista([]));
  }, [juego]);

  useEffect(() => {
    cargar();
    const parar = escuchar("personajes", () => cargar());
    const dejar = alCambiarPersonajes(cargar);
    return () => {
      dejar();
      void parar.then((p) => p());
    };
  }, [cargar]);

  if (lista === null) return null;
  const grupos = porServidor(lista);
  return (
    <section className="personajes" data-personajes={juego}>
      <h3>{traducir("Personajes")}</h3>
      {grupos.length === 0 && <p className="texto-tenue">{traducir("Aún no hay personajes de este juego.")}</p>}
      {grupos.map((g) => (
        <div key={g.servidor} className="personajes-servidor" data-servidor={g.servidor}>
          <h4>
            {g.servidor || traducir("Sin servidor")} · {formatoDuracion(g.segundos)}
          </h4>
          <ul>
            {g.personajes.map((p) => (
              <li key={`${p.nombre}#${p.clase}`} data-personaje={`${p.nombre}#${p.clase}`}>
                <details>
                  <summary>
                    <strong>{p.nombre}</strong> · {p.clase} · {formatoDuracion(p.segundos)}
                  </summary>
                  <ul className="personajes-dias">
                    {Object.entries(p.dias ?? {})
                      .sort(([a], [b]) => (a < b ? 1 : -1))
                      .map(([dia, s]) => (
                        <li key={dia}>
                          {dia} · {formatoDuracion(s)}
                        </li>
                      ))}
                  </ul>
                </details>
                <BotonFantasma onClick={() => setMoviendo(p)} data-accion="abrir-mover">
                  {traducir("Mover horas")}
                </BotonFantasma>
              </li>
            ))}
          </ul>
        </div>
      ))}
      {moviendo && (
        <DialogoMover
          juego={juego}
          personaje={moviendo}
          servidores={grupos.map((g) => g.servidor).filter(Boolean)}
          alCerrar={() => setMoviendo(null)}
          alMover={(m) => {
            setLista(m[juego] ?? []);
            setMoviendo(null);
          }}
        />
      )}
    </section>
  );
}
