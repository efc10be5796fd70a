// The controller card: the controller state of every installed emulator, with one button that
// sets the controller up on all of them and one that undoes it.
import { useEffect, useState } from "react";
import { ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { ACENTO, notaMando, puedeConfigurar, puedeDeshacer, situacion, type Mando } from "./emuvyr";

export function TarjetaMando({ alAvisar }: { alAvisar: (texto: string, color: string) => void }) {
  const [lista, setLista] = useState<Mando[] | null>(null);
  const [ocupado, setOcupado] = useState(false);

  useEffect(() => {
    let vivo = true;
    // A failed first call leaves the card hidden.
    invocar("emuvyr_mando", {}).then(
      (l) => vivo && setLista(l),
      () => undefined,
    );
    return () => {
      vivo = false;
    };
  }, []);

  if (!lista || lista.length === 0) return null;

  const hacer = async (accion: "configurar" | "deshacer") => {
    setOcupado(true);
    try {
      setLista(await invocar("emuvyr_mando", { accion }));
      if (accion === "configurar") alAvisar(traducir("Mando configurado en tus emuladores"), VERDE);
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    } finally {
      setOcupado(false);
    }
  };

  return (
    <section className="emu-tarjeta emu-mando" data-tarjeta="mando">
      <h3>🎮 {traducir("Mando")}</h3>
      <p className="texto-tenue">
        {traducir(
          "Pone tu mando en el jugador 1 de cada emulador, sin quitar las teclas que ya tengas. Antes guarda una copia de sus ajustes: «Deshacer» deja el mando como estaba.",
        )}
      </p>
      <ul className="emu-filas">
        {lista.map((m) => {
          const s = situacion(m.situacion);
          const nota = notaMando(m);
          return (
            <li key={m.id} className="emu-fila" data-mando={m.id} data-situacion={m.situacion}>
              <span className="emu-fila-nombre">{m.nombre}</span>
              <span className="emu-situacion" style={{ color: s.color }}>
                {traducir(s.texto)}
              </span>
              {nota && <span className="texto-tenue emu-nota">{traducir(nota.texto, nota.valores)}</span>}
            </li>
          );
        })}
      </ul>
      <div className="emu-botones">
        {puedeDeshacer(lista) && (
          <BotonFantasma disabled={ocupado} onClick={() => void hacer("deshacer")}>
            {traducir("Deshacer")}
          </BotonFantasma>
        )}
        <BotonNeon color={ACENTO} disabled={ocupado || !puedeConfigurar(lista)} onClick={() => void hacer("configurar")}>
          {traducir("Configurar el mando en todos")}
        </BotonNeon>
      </div>
    </section>
  );
}
