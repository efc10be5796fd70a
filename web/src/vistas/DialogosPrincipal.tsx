// The main view's own dialogs and banners.
import { useState } from "react";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Dialogo } from "../componentes/Dialogo";
import { AMARILLO, ROJO, VERDE, type Aviso } from "../avisos";
import { traducir } from "../idioma";
import { esLinux, esWindows } from "../plataforma";
import { invocar, textoDeError } from "../puente";
import { hoy } from "./mensajesPrincipal";

export function DialogoPotato({ plus, alCerrar, avisar }: { plus: boolean; alCerrar: () => void; avisar: (a: Aviso) => void }) {
  const entrar = async () => {
    try {
      await invocar(plus ? "potato_plus_entrar" : "potato_entrar");
    } catch (e) {
      alCerrar();
      avisar({ texto: textoDeError(e), color: ROJO });
    }
  };
  return (
    <Dialogo
      color={AMARILLO}
      titulo={plus ? "POTATO MODE+" : "POTATO MODE"}
      alCerrar={alCerrar}
      pie={
        <div className="fila-botones">
          <BotonFantasma onClick={alCerrar}>{traducir("Cancelar")}</BotonFantasma>
          <BotonNeon color={AMARILLO} autoFocus onClick={() => void entrar()}>
            {plus ? traducir("Reiniciar en POTATO+") : traducir("Reiniciar en POTATO")}
          </BotonNeon>
        </div>
      }
    >
      {plus ? (
        <>
          <p>
            {traducir(
              "Kestrun se reiniciará en POTATO MODE+: solo el lanzador, para que todo el equipo sea para el juego. Mientras estés en él NO se hacen copias de tus partidas, no se cuentan las horas, no sale en Discord y no se busca nada en segundo plano.",
            )}
          </p>
          <p className="texto-aviso">{traducir("⚠ Si juegas en POTATO MODE+, haz tú las copias o vuelve al modo normal antes de cerrar el juego.")}</p>
        </>
      ) : (
        <p>
          {traducir(
            "Kestrun se reiniciará en POTATO MODE: una ventana nativa muy ligera, sin Chromium, con solo tus juegos y un botón para abrirlos. Siguen funcionando las horas y las copias al cerrar cada juego; el chat y TeamSpeak se cierran.",
          )}
        </p>
      )}
    </Dialogo>
  );
}

export const CLAVE_AVISO_FPS = "avisoPermisoFps";

export function DialogoPermisoFps({ alCerrar, avisar }: { alCerrar: () => void; avisar: (a: Aviso) => void }) {
  const [esperando, setEsperando] = useState(false);
  const ahoraNo = () => {
    try {
      localStorage.setItem(CLAVE_AVISO_FPS, hoy());
    } catch {
      // It asks again next time.
    }
    alCerrar();
  };
  const dar = async () => {
    setEsperando(true);
    try {
      await invocar("fps_permiso");
      alCerrar();
      // Here the grant is only our layer put in the user's own Vulkan folder: in force at once.
      const texto = esLinux
        ? traducir("Permiso dado: se medirán los FPS de los juegos que abras a partir de ahora.")
        : traducir("Permiso dado: los FPS se medirán cuando cierres sesión en Windows (o reinicies).");
      avisar({ texto, color: VERDE });
    } catch (e) {
      avisar({ texto: textoDeError(e), color: ROJO });
    } finally {
      setEsperando(false);
    }
  };
  return (
    <Dialogo
      color={AMARILLO}
      titulo={traducir("Falta un permiso para medir los FPS")}
      alCerrar={ahoraNo}
      pie={
        <div className="fila-botones">
          <BotonFantasma onClick={ahoraNo}>{traducir("Ahora no")}</BotonFantasma>
          <BotonNeon color={VERDE} autoFocus disabled={esperando} onClick={() => void dar()}>
            {esperando && !esLinux ? traducir("Esperando a Windows…") : traducir("Dar permiso")}
          </BotonNeon>
        </div>
      }
    >
      <p>
        {esLinux
          ? traducir(
              "Tienes activado medir los FPS, pero la capa de Vulkan de Kestrun no está en tu carpeta de Vulkan. Pulsa «Dar permiso» para ponerla (no hace falta contraseña): se medirán los juegos que abras a partir de entonces.",
            )
          : traducir(
              'Tienes activado medir los FPS, pero Windows solo deja hacerlo a los administradores o al grupo "Usuarios del registro de rendimiento". Pulsa «Dar permiso»: Windows te lo pedirá una sola vez y empezará a medir cuando cierres sesión o reinicies.',
            )}
      </p>
    </Dialogo>
  );
}

export function DialogoSalirHud({
  mirilla,
  hud,
  alSalir,
  alGuardar,
  alCerrar,
}: {
  mirilla: boolean;
  hud: boolean;
  alSalir: () => void;
  alGuardar: () => void;
  alCerrar: () => void;
}) {
  const subtitulo =
    mirilla && hud
      ? traducir("Has cambiado la mirilla y el HUD sin guardar.")
      : hud
        ? traducir("Has cambiado el HUD sin guardar.")
        : traducir("Has cambiado la mirilla sin guardar.");
  return (
    <Dialogo
      color={ROJO}
      titulo={traducir("¿Guardar los cambios?")}
      subtitulo={subtitulo}
      alCerrar={alCerrar}
      pie={
        <div className="fila-botones">
          <BotonFantasma onClick={alSalir}>{traducir("Salir sin guardar")}</BotonFantasma>
          <BotonNeon color={VERDE} autoFocus onClick={alGuardar}>
            {traducir("Guardar y aplicar")}
          </BotonNeon>
        </div>
      }
    >
      <p>{traducir("Si sales sin guardar, se pierden los cambios.")}</p>
    </Dialogo>
  );
}

export function Banner({ texto, color, alCerrar }: { texto: string; color: string; alCerrar: () => void }) {
  return (
    <div className="banner" role="status" style={{ ["--acento" as string]: color }}>
      <span>{texto}</span>
      <button type="button" className="banner-cerrar" title={traducir("Cerrar")} onClick={alCerrar}>
        ×
      </button>
    </div>
  );
}

/** A graphics card running without its driver; closed for this session only. */
export function BannerGpu({ marca }: { marca: string | null }) {
  const [cerrado, setCerrado] = useState(false);
  if (!marca || cerrado) return null;
  return (
    <Banner
      color="#ffb020"
      texto={
        esWindows
          ? traducir(
              "⚠ Tu gráfica {m} no tiene instalado su controlador: Windows la usa en modo básico y los juegos irán mal o no arrancarán. Descárgalo de la web de {m} y reinicia el PC.",
              { m: marca },
            )
          : traducir(
              "⚠ Tu gráfica {m} funciona sin su controlador: el sistema la usa en modo básico y los juegos irán mal o no arrancarán. Instala el controlador de {m} que da tu distribución y reinicia el PC.",
              { m: marca },
            )
      }
      alCerrar={() => setCerrado(true)}
    />
  );
}
