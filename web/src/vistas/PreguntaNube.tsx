// The question asked before a game starts when another PC left a newer copy in the cloud: bring
// it in first, play with what is here, or stay.
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Dialogo } from "../componentes/Dialogo";
import { CIAN } from "../avisos";
import type { Remota } from "../formas.gen";
import { localeFormato, traducir } from "../idioma";
import { invocar } from "../puente";
import { formatoTamano } from "../util";

/** How long the launch waits for the cloud before starting the game without asking. */
export const ESPERA_NUBE_MS = 4000;

export type DecisionNube = "restaurar" | "jugar" | "cancelar";

/** The newer cloud copy of a game, or null when there is none or the cloud does not answer in time. */
export async function copiaAntesDeJugar(id: string, espera = ESPERA_NUBE_MS): Promise<Remota | null> {
  let reloj: ReturnType<typeof setTimeout> | undefined;
  const tarde = new Promise<null>((resolver) => {
    reloj = setTimeout(() => resolver(null), espera);
  });
  try {
    return await Promise.race([invocar("nube_antes_de_jugar", { id }).then((r) => r ?? null), tarde]);
  } catch {
    // A cloud that fails must never keep the game from starting.
    return null;
  } finally {
    clearTimeout(reloj);
  }
}

export function PreguntaNube({
  nombre,
  remota,
  alDecidir,
}: {
  nombre: string;
  remota: Remota;
  alDecidir: (d: DecisionNube) => void;
}) {
  const fecha = new Date(remota.fecha * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" });
  return (
    <Dialogo
      ancho="estrecho"
      color={CIAN}
      titulo={traducir("Hay una copia más nueva en la nube")}
      subtitulo={nombre}
      alCerrar={() => alDecidir("cancelar")}
      pie={
        <>
          <BotonFantasma data-accion="jugar-sin-restaurar" onClick={() => alDecidir("jugar")}>
            {traducir("Jugar con la de este equipo")}
          </BotonFantasma>
          <BotonNeon color={CIAN} data-accion="restaurar-y-jugar" onClick={() => alDecidir("restaurar")}>
            {traducir("Restaurar y jugar")}
          </BotonNeon>
        </>
      }
    >
      <p data-pregunta="nube">
        {traducir("{equipo} subió una copia el {fecha} ({tamano}), más reciente que tus partidas en este equipo.", {
          equipo: remota.equipo_nombre,
          fecha,
          tamano: formatoTamano(remota.tamano),
        })}
      </p>
      <p className="texto-tenue">{traducir("Lo que tienes ahora se guarda antes como «Antes de restaurar», por si acaso.")}</p>
    </Dialogo>
  );
}
