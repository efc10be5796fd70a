// A game's community opinions: which emulator and settings work best for it according to other
// players. The form for one's own opinion needs the community nickname, which is not here yet.
import { useEffect, useState } from "react";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import { traducir } from "../../../idioma";
import { invocar, textoDeError, type RespuestaDe } from "../../../puente";
import { ACENTO, valoracion } from "./emuvyr";

type Datos = RespuestaDe<"emuvyr_comunidad_juego">;

interface Opinion {
  id: string;
  emulador: string;
  nucleo: string | null;
  va: number;
  ajustes: string;
  apodo: string | null;
}

export function DialogoComunidad({ id, nombre, alCerrar }: { id: string; nombre: string; alCerrar: () => void }) {
  const [datos, setDatos] = useState<Datos | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    invocar("emuvyr_comunidad_juego", { id }).then(
      (d) => vivo && setDatos(d),
      (e) => vivo && setError(textoDeError(e)),
    );
    return () => {
      vivo = false;
    };
  }, [id]);

  let cuerpo;
  if (error !== null) cuerpo = <p className="emu-error">{error}</p>;
  else if (datos === null) cuerpo = <Girador />;
  else if (!datos.reconocido) cuerpo = <p className="texto-tenue">{traducir("Este juego no se puede reconocer para compartir opiniones.")}</p>;
  else {
    const opiniones = (Array.isArray(datos.opiniones) ? datos.opiniones : []) as Opinion[];
    cuerpo = (
      <ul className="emu-filas">
        {opiniones.map((o) => {
          const v = valoracion(o.va);
          return (
            <li key={o.id} className="emu-fila">
              <span className="emu-fila-nombre">{o.nucleo ? `${o.emulador} · ${o.nucleo}` : o.emulador}</span>
              <span style={{ color: v.color }}>{traducir(v.texto)}</span>
              {o.ajustes && <span className="texto-tenue emu-nota">{o.ajustes}</span>}
            </li>
          );
        })}
      </ul>
    );
  }
  return (
    <Dialogo titulo={nombre} color={ACENTO} alCerrar={alCerrar}>
      <div className="emu-comunidad" data-comunidad={id}>
        {cuerpo}
      </div>
    </Dialogo>
  );
}
