// The main window's notice that the installed sensor service is older than the one this version
// carries; "Ahora no" keeps it away until a newer service ships.
import { useEffect, useState } from "react";
import { ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Dialogo } from "../../componentes/Dialogo";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { usarPrincipal } from "../contexto";
import { CLAVE_AVISO_VERSION, esEstadoSensores, mostrarAvisoVersion, type EstadoSensores, textoEsperaPermiso } from "./sensores";

/** `oculta` while the welcome or the tour is open: the notice waits its turn. */
export function AvisoSensores({ oculta = false }: { oculta?: boolean }) {
  const { avisar, jugando } = usarPrincipal();
  const [estado, setEstado] = useState<EstadoSensores | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    invocar("sensores_avanzados")
      .then((e) => {
        if (vivo && esEstadoSensores(e) && mostrarAvisoVersion(e, localStorage.getItem(CLAVE_AVISO_VERSION))) setEstado(e);
      })
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);

  if (!estado || oculta || jugando.length > 0) return null;

  const ahoraNo = () => {
    localStorage.setItem(CLAVE_AVISO_VERSION, String(estado.incluida));
    setEstado(null);
  };
  const actualizar = async () => {
    setOcupado(true);
    setError(null);
    try {
      await invocar("sensores_avanzados_activar");
      setEstado(null);
      avisar({ texto: traducir("Servicio de sensores actualizado"), color: VERDE });
    } catch (e) {
      setError(textoDeError(e));
    } finally {
      setOcupado(false);
    }
  };

  return (
    <Dialogo
      color={VERDE}
      titulo={traducir("¿Actualizar el servicio de sensores?")}
      subtitulo={traducir("Hay una versión nueva")}
      alCerrar={ocupado ? undefined : ahoraNo}
      pie={
        <div className="fila-botones">
          <BotonFantasma disabled={ocupado} onClick={ahoraNo}>
            {traducir("Ahora no")}
          </BotonFantasma>
          <BotonNeon color={VERDE} disabled={ocupado} onClick={() => void actualizar()}>
            {traducir("Actualizar el servicio")}
          </BotonNeon>
        </div>
      }
    >
      <p>
        {traducir(
          "Tienes los sensores avanzados (PawnIO) y esta versión de Kestrun trae un servicio de sensores más nuevo. Actualízalo para que todo lo que usa el servicio (HUD, Benchvyr, velocidad de las descargas) vaya bien.",
        )}
      </p>
      {ocupado && <p className="texto-tenue">{textoEsperaPermiso()}</p>}
      {error && <p style={{ color: ROJO }}>{error}</p>}
    </Dialogo>
  );
}
