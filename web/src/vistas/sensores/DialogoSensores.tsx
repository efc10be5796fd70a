// Before a benchmark or stress test: a recommendation to activate (or update) the advanced
// sensors, or nothing at all when they are there, cannot be installed or the user said so.
import { useEffect, useRef, useState } from "react";
import { ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Dialogo } from "../../componentes/Dialogo";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { CLAVE_NO_PREGUNTAR, esEstadoSensores, preguntaPrevia, type Pregunta, textoEsperaPermiso } from "./sensores";

export function DialogoSensores({ empezar, cancelar }: { empezar: () => void; cancelar: () => void }) {
  const [pregunta, setPregunta] = useState<Pregunta | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Asked once per opening, whatever the caller passes on later renders.
  const alEmpezar = useRef(empezar);
  alEmpezar.current = empezar;

  useEffect(() => {
    let vivo = true;
    invocar("sensores_avanzados")
      .then((e) => esEstadoSensores(e) ? e : null)
      .catch(() => null)
      .then((e) => {
        if (!vivo) return;
        const p = preguntaPrevia(e, localStorage.getItem(CLAVE_NO_PREGUNTAR));
        if (p === "ninguna") alEmpezar.current();
        else setPregunta(p);
      });
    return () => {
      vivo = false;
    };
  }, []);

  if (!pregunta || pregunta === "ninguna") return null;

  const activar = async () => {
    setOcupado(true);
    setError(null);
    try {
      await invocar("sensores_avanzados_activar");
      empezar();
    } catch (e) {
      setError(textoDeError(e));
    } finally {
      setOcupado(false);
    }
  };
  const actualizar = pregunta === "actualizar";

  return (
    <Dialogo
      color={VERDE}
      titulo={actualizar ? traducir("¿Actualizar el servicio de sensores?") : traducir("¿Activar los sensores avanzados?")}
      subtitulo={actualizar ? traducir("Hay una versión nueva") : traducir("Recomendado antes de la prueba")}
      alCerrar={ocupado ? undefined : cancelar}
      pie={
        <div className="fila-botones">
          {actualizar ? (
            <BotonFantasma disabled={ocupado} onClick={empezar}>
              {traducir("Empezar sin actualizar")}
            </BotonFantasma>
          ) : (
            <>
              <BotonFantasma
                disabled={ocupado}
                onClick={() => {
                  localStorage.setItem(CLAVE_NO_PREGUNTAR, "1");
                  empezar();
                }}
              >
                {traducir("No volver a preguntar")}
              </BotonFantasma>
              <BotonFantasma disabled={ocupado} onClick={empezar}>
                {traducir("Ahora no")}
              </BotonFantasma>
            </>
          )}
          <BotonNeon color={VERDE} disabled={ocupado} onClick={() => void activar()}>
            {actualizar ? traducir("Actualizar y empezar") : traducir("Activar y empezar")}
          </BotonNeon>
        </div>
      }
    >
      {!actualizar && (
        <p>
          {traducir(
            "Con ellos la prueba apunta sola los límites de consumo, los voltajes, las temperaturas y todos los tiempos de la RAM, y te dice mejor qué frena tu PC. Sin ellos también funciona, pero con menos datos.",
          )}
        </p>
      )}
      {ocupado && <p className="texto-tenue">{textoEsperaPermiso()}</p>}
      {error && <p style={{ color: ROJO }}>{error}</p>}
    </Dialogo>
  );
}
