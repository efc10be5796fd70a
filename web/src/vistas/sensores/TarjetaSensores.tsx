// The advanced-sensors card of the benchmark, hardware and HUD settings pages: what the sensor
// service reads now, and activating, updating or removing it.
import { useEffect, useState } from "react";
import { AMARILLO, CIAN, ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { traducir } from "../../idioma";
import { esLinux } from "../../plataforma";
import { invocar, textoDeError } from "../../puente";
import "./TarjetaSensores.css";
import { botones, esEstadoSensores, insignia, lineaViva, textoEsperaPermiso, type EstadoSensores } from "./sensores";

const CADA_MS = 3000;

export function TarjetaSensores() {
  const [estado, setEstado] = useState<EstadoSensores | null>(null);
  const [abierta, setAbierta] = useState(false);
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Asked when shown and every 3 s while the document is visible.
  useEffect(() => {
    let vivo = true;
    const pedir = () => {
      if (document.hidden) return;
      invocar("sensores_avanzados")
        .then((e) => vivo && esEstadoSensores(e) && setEstado(e))
        .catch(() => {});
    };
    pedir();
    const t = setInterval(pedir, CADA_MS);
    return () => {
      vivo = false;
      clearInterval(t);
    };
  }, []);

  if (!estado || !estado.compatible) return null;

  const cambiar = async (comando: "sensores_avanzados_activar" | "sensores_avanzados_quitar") => {
    setOcupado(true);
    setError(null);
    try {
      const e = await invocar(comando);
      if (esEstadoSensores(e)) setEstado(e);
    } catch (e) {
      setError(textoDeError(e));
    } finally {
      setOcupado(false);
    }
  };

  const clase = insignia(estado);
  const linea = lineaViva(estado);
  return (
    <section className="tarjeta tarjeta-sensores" data-prueba="tarjeta-sensores">
      <header className="fila-botones">
        <h3>{esLinux ? traducir("Sensores avanzados") : traducir("Sensores avanzados (PawnIO)")}</h3>
        {clase === "pausa" ? (
          <span
            className="chip"
            style={{ color: AMARILLO }}
            title={
              esLinux
                ? traducir("Hay un juego con anti-trampas abierto: mientras tanto se usa lo que da el sistema")
                : traducir("Hay un juego con anti-trampas abierto: mientras tanto se usa lo que da Windows")
            }
          >
            {traducir("En pausa por el anti-trampas")}
          </span>
        ) : clase === "activados" ? (
          <span className="chip" style={{ color: VERDE }}>
            {traducir("Activados")}
          </span>
        ) : (
          <span className="chip texto-tenue">{traducir("Apagados")}</span>
        )}
      </header>
      <p>
        {esLinux
          ? traducir(
              "Para detectar mejor los componentes de tu PC: temperatura y vatios del procesador, MHz de cada núcleo, temperatura de la RAM y los sensores y ventiladores de la placa, tal como los da el núcleo de Linux.",
            )
          : traducir(
              "Para detectar mejor los componentes de tu PC: temperatura y vatios del procesador, MHz de cada núcleo y tiempos reales de la RAM, sin tener HWiNFO abierto.",
            )}
      </p>
      <BotonFantasma onClick={() => setAbierta((a) => !a)}>
        {abierta ? traducir("Menos") : traducir("Cómo funciona")}
      </BotonFantasma>
      {abierta && (
        <ul>
          {esLinux ? (
            <>
              <li>
                {traducir(
                  "En Linux no hace falta ningún driver: un pequeño servicio de Kestrun (de systemd) lee los sensores del sistema (solo cambia los ventiladores de la placa mientras dura una prueba de Benchvyr, y vuelven solos).",
                )}
              </li>
              <li>
                {traducir(
                  "Para instalarlo, el sistema te pedirá una vez tu contraseña de administrador. Se puede quitar aquí mismo cuando quieras.",
                )}
              </li>
            </>
          ) : (
            <>
              <li>
                {traducir(
                  "Usa PawnIO, un driver gratuito y firmado que no es de Vornelle (el que usan LibreHardwareMonitor y FanControl), y un pequeño servicio de Kestrun que lee los sensores (solo cambia los ventiladores de la placa mientras dura una prueba de Benchvyr, y vuelven solos).",
                )}
              </li>
              <li>{traducir("Windows te pedirá permiso una vez para instalarlos. Se pueden quitar aquí mismo cuando quieras.")}</li>
            </>
          )}
          {/* The Linux service loads no driver, so no anti-cheat pauses it. */}
          {!esLinux && (
            <>
              <li>
                {traducir(
                  "Con un juego con anti-trampas delicado abierto (Valorant, FACEIT…) no se usa: mientras tanto sale lo que da Windows.",
                )}
              </li>
              <li>{traducir("Si un anti-trampas se queja del driver, reinicia el PC o quita los sensores avanzados.")}</li>
            </>
          )}
        </ul>
      )}
      {linea && (
        <p className="linea-sensores" style={{ color: CIAN }}>
          {linea}
        </p>
      )}
      {estado.activo && estado.actualizar && !estado.tienda && (
        <p style={{ color: AMARILLO }}>
          {traducir("Hay un servicio de sensores más nuevo: actualízalo para que se lean bien los sensores.")}
        </p>
      )}
      {estado.activo && !estado.pawnio && (
        <p style={{ color: AMARILLO }}>
          {esLinux
            ? traducir(
                "El servicio está, pero no encuentra el sensor del procesador: comprueba que está cargado el módulo coretemp (Intel) o k10temp (AMD).",
              )
            : traducir("El servicio está, pero PawnIO no responde: reinicia el PC o vuelve a activarlos.")}
        </p>
      )}
      {estado.tienda ? (
        <p className="texto-tenue">{traducir("En la versión de la Microsoft Store no se pueden instalar: usa HWiNFO.")}</p>
      ) : (
        <div className="fila-botones">
          {botones(estado).map((b) =>
            b === "quitar" ? (
              <BotonFantasma key={b} disabled={ocupado} onClick={() => void cambiar("sensores_avanzados_quitar")}>
                {traducir("Quitar")}
              </BotonFantasma>
            ) : (
              <BotonNeon key={b} color={VERDE} disabled={ocupado} onClick={() => void cambiar("sensores_avanzados_activar")}>
                {b === "activar" ? traducir("Activar") : traducir("Actualizar el servicio")}
              </BotonNeon>
            ),
          )}
        </div>
      )}
      {ocupado && (
        <p className="texto-tenue">
          {textoEsperaPermiso()}
        </p>
      )}
      {error && (
        <p className="tarjeta-sensores-error" style={{ color: ROJO }}>
          {error}
        </p>
      )}
    </section>
  );
}
