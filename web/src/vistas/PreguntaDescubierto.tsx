// The question about a program the player had full screen a good while and that is not in the
// library: is it a game? One program at a time; the answer adds it to the library or remembers
// that it is none.
import { useEffect, useState } from "react";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Dialogo } from "../componentes/Dialogo";
import type { Descubierto } from "../formas.gen";
import { traducir } from "../idioma";
import { escuchar, invocar, textoDeError } from "../puente";
import "./PreguntaDescubierto.css";

const NARANJA = "#ff9000";

export function PreguntaDescubierto({ alAvisar, alAnadido }: { alAvisar: (texto: string) => void; alAnadido: () => void }) {
  const [pendientes, setPendientes] = useState<Descubierto[]>([]);
  const [nombre, setNombre] = useState("");

  useEffect(() => {
    let vivo = true;
    const anadir = (nuevos: Descubierto[]) =>
      setPendientes((antes) => [...antes, ...nuevos.filter((n) => !antes.some((a) => a.exe.toLowerCase() === n.exe.toLowerCase()))]);
    invocar("descubiertos_pendientes").then(
      (l) => vivo && Array.isArray(l) && anadir(l),
      () => {},
    );
    const quitar = escuchar("juego_descubierto", (d) => d && anadir([d]));
    return () => {
      vivo = false;
      void quitar.then((f) => f());
    };
  }, []);

  const actual = pendientes[0];
  useEffect(() => setNombre(actual?.nombre ?? ""), [actual]);
  if (!actual) return null;

  const responder = (esJuego: boolean) => {
    setPendientes((l) => l.slice(1));
    invocar("descubierto_responder", { exe: actual.exe, esJuego, nombre: nombre.trim() || actual.nombre, tienda: actual.tienda }).then(
      () => esJuego && alAnadido(),
      (e) => alAvisar(textoDeError(e)),
    );
  };

  return (
    <Dialogo
      ancho="estrecho"
      color={NARANJA}
      titulo={traducir("¿Es un juego?")}
      // Closed, the question waits for the next start.
      alCerrar={() => setPendientes([])}
      pie={
        <>
          <BotonFantasma onClick={() => responder(false)}>{traducir("No es un juego")}</BotonFantasma>
          <BotonNeon color={NARANJA} disabled={!nombre.trim()} onClick={() => responder(true)}>
            {traducir("Añadir a la biblioteca")}
          </BotonNeon>
        </>
      }
    >
      <div className="pregunta-descubierto" data-exe={actual.exe}>
        <p>{traducir("Has tenido este programa a pantalla completa un buen rato y no está en tu biblioteca.")}</p>
        <code className="texto-tenue">{actual.exe}</code>
        <label className="pregunta-descubierto-nombre">
          {traducir("Nombre")}
          <input className="campo-texto" value={nombre} onChange={(e) => setNombre(e.target.value)} />
        </label>
      </div>
    </Dialogo>
  );
}
