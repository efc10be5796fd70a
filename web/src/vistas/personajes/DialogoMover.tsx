// Moving a character's hours to another server: all of them, or only the chosen days.
import { useEffect, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Casilla } from "../../componentes/Controles";
import { Dialogo } from "../../componentes/Dialogo";
import type { Personaje } from "../../formas.gen";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { formatoDuracion } from "../../util";
import { esNuevo, nombresConocidos, validarServidor } from "./servidores";
import "./Personajes.css";

export function DialogoMover({
  juego,
  personaje,
  servidores,
  alMover,
  alCerrar,
}: {
  juego: string;
  personaje: Personaje;
  servidores: string[];
  alMover: (mapa: Record<string, Personaje[]>) => void;
  alCerrar: () => void;
}) {
  const [hacia, setHacia] = useState("");
  const [soloDias, setSoloDias] = useState(false);
  const [dias, setDias] = useState<Set<string>>(new Set());
  const [publicos, setPublicos] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [enviando, setEnviando] = useState(false);
  const desde = personaje.servidor ?? "";
  const todosLosDias = Object.entries(personaje.dias ?? {}).sort(([a], [b]) => (a < b ? 1 : -1));

  useEffect(() => {
    let vivo = true;
    invocar("personajes_servidores_publicos", { juego })
      .then((l) => vivo && setPublicos([...l.multi, ...l.mono, ...l.otros]))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [juego]);

  const conocidos = nombresConocidos(servidores, publicos).filter((s) => s !== desde);
  const mover = async () => {
    const limpio = validarServidor(hacia);
    if (limpio === null) return setError(traducir("Ese nombre de servidor no vale"));
    if (soloDias && dias.size === 0) return setError(traducir("Esos días no tienen horas"));
    setEnviando(true);
    try {
      const mapa = await invocar("personajes_mover", {
        juego,
        nombre: personaje.nombre,
        clase: personaje.clase,
        desde,
        hacia: limpio,
        dias: soloDias ? [...dias] : null,
      });
      if (esNuevo(limpio, nombresConocidos(servidores, publicos)))
        void invocar("personajes_proponer_servidor", { juego, nombre: limpio }).catch(() => {});
      alMover(mapa);
    } catch (e) {
      setError(traducir(textoDeError(e)));
      setEnviando(false);
    }
  };

  return (
    <Dialogo
      titulo={traducir("Mover horas")}
      subtitulo={`${personaje.nombre} · ${personaje.clase}${desde ? ` · ${desde}` : ""}`}
      alCerrar={alCerrar}
      pie={
        <div className="fila-botones">
          <BotonFantasma onClick={alCerrar}>{traducir("Cancelar")}</BotonFantasma>
          <BotonNeon disabled={enviando} onClick={() => void mover()} data-accion="mover-horas">
            {traducir("Mover")}
          </BotonNeon>
        </div>
      }
    >
      <div className="personajes-mover">
        <label className="personajes-campo">
          <span>{traducir("Servidor de destino")}</span>
          <input
            className="campo-texto"
            list="personajes-servidores-mover"
            value={hacia}
            autoFocus
            onChange={(e) => {
              setHacia(e.target.value);
              setError(null);
            }}
            data-campo="hacia"
          />
          <datalist id="personajes-servidores-mover">
            {conocidos.map((s) => (
              <option key={s} value={s} />
            ))}
          </datalist>
        </label>
        <label className="personajes-opcion">
          <input type="radio" checked={!soloDias} onChange={() => setSoloDias(false)} data-modo="todas" />
          {traducir("Todas las horas ({tiempo})", { tiempo: formatoDuracion(personaje.segundos) })}
        </label>
        {todosLosDias.length > 0 && (
          <label className="personajes-opcion">
            <input type="radio" checked={soloDias} onChange={() => setSoloDias(true)} data-modo="dias" />
            {traducir("Solo estos días")}
          </label>
        )}
        {soloDias && (
          <ul className="personajes-dias">
            {todosLosDias.map(([dia, s]) => (
              <li key={dia}>
                <Casilla
                  marcada={dias.has(dia)}
                  data-dia={dia}
                  alCambiar={(si) => {
                    const otro = new Set(dias);
                    if (si) otro.add(dia);
                    else otro.delete(dia);
                    setDias(otro);
                    setError(null);
                  }}
                >
                  {dia} · {formatoDuracion(s)}
                </Casilla>
              </li>
            ))}
          </ul>
        )}
        {error && (
          <p className="texto-aviso" role="alert">
            {error}
          </p>
        )}
      </div>
    </Dialogo>
  );
}
