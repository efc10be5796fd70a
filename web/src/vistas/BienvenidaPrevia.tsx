// The welcome's steps before the first one: the language, "used before?" and the cloud to recover
// a configuration from. Once one is recovered, the program restarts with it.
import { useMemo, useState } from "react";
import { AMARILLO } from "../avisos";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Chip } from "../componentes/Chip";
import { FilaOpcion } from "../componentes/Controles";
import { DialogoPedirIdioma } from "../componentes/DialogoPedirIdioma";
import { Girador } from "../componentes/Girador";
import { Marca } from "../componentes/Marca";
import { idiomaDelSistema, nombresIdioma, tieneOpcion, traducir, vistaRegiones } from "../idioma";
import { esLinux, esWindows } from "../plataforma";
import { invocar, textoDeError } from "../puente";
import { usarPrincipal } from "./contexto";
import { usarNubesDisponibles } from "./paginas/nube";

export const COLOR_PREVIO = "#1de9d0";

type Previo = "idioma" | "pregunta" | "nubes" | null;

export function objeto<T>(v: unknown): T | null {
  return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as T) : null;
}

/** The steps before the first one. `cuerpo` and `pie` are null once the user goes on to it. */
export function usarPasosPrevios(alTerminar: (resultado?: "recuperada") => void): {
  cuerpo: React.ReactNode;
  pie: React.ReactNode;
  dialogo: React.ReactNode;
} {
  const { avisar, ajustes, cambiarAjustes, reemplazarAjustes } = usarPrincipal();
  const [previo, setPrevio] = useState<Previo>("idioma");
  const [conectando, setConectando] = useState<string | null>(null);
  const [recuperada, setRecuperada] = useState<{ equipo?: string } | null>(null);
  const [errorPrevio, setErrorPrevio] = useState<string | null>(null);
  const [pedirIdioma, setPedirIdioma] = useState(false);
  // A build that can link no cloud has nothing to recover a configuration from: the question is
  // not asked.
  const nubes = usarNubesDisponibles();
  const sinNube = nubes !== null && nubes.length === 0;

  const sistema = useMemo(() => idiomaDelSistema(), []);
  const regiones = useMemo(
    () =>
      vistaRegiones(tieneOpcion).map((r) => ({
        ...r,
        idiomas: r.codigos.map((c) => ({ codigo: c, nombre: nombresIdioma[c] ?? c })),
      })),
    [],
  );
  const color = COLOR_PREVIO;
  const dialogo = pedirIdioma && <DialogoPedirIdioma alCerrar={() => setPedirIdioma(false)} />;

  async function conectarNube(proveedor: string) {
    setConectando(proveedor);
    setErrorPrevio(null);
    try {
      await invocar("nube_conectar", { proveedor });
      const conf = objeto<{ interfaz?: unknown; equipo?: string }>(await invocar("configuracion_recuperar"));
      if (!conf) {
        avisar({ texto: traducir("Tu nube está conectada, pero no tiene ninguna configuración de Kestrun guardada. Sigue con la bienvenida."), color: AMARILLO });
        setPrevio(null);
        return;
      }
      const interfaz = objeto<Record<string, unknown>>(conf.interfaz);
      if (interfaz) reemplazarAjustes(interfaz);
      setRecuperada({ equipo: typeof conf.equipo === "string" ? conf.equipo : undefined });
      setTimeout(() => {
        invocar("reiniciar_kestrun").catch(() => alTerminar("recuperada"));
      }, 2500);
    } catch (e) {
      setErrorPrevio(textoDeError(e));
    } finally {
      setConectando(null);
    }
  }

  if (recuperada) {
    return {
      cuerpo: (
        <>
          <h2>{traducir("¡Configuración recuperada!")}</h2>
          <p>
            {recuperada.equipo
              ? traducir("Se ha traído la de {equipo}. Kestrun se reinicia para aplicarla…", { equipo: recuperada.equipo })
              : traducir("Kestrun se reinicia para aplicarla…")}
          </p>
        </>
      ),
      pie: null,
      dialogo,
    };
  }

  if (previo === "idioma") {
    const ofrecido = sistema.codigo !== undefined;
    return {
      cuerpo: (
        <>
          <Marca />
          <h2>
            {esWindows
              ? traducir("He detectado que Windows está en {idioma}", { idioma: sistema.nombre })
              : esLinux
                ? traducir("He detectado que Linux está en {idioma}", { idioma: sistema.nombre })
                : traducir("He detectado que tu sistema está en {idioma}", { idioma: sistema.nombre })}
          </h2>
          <p>
            {ofrecido
              ? traducir("¿Quieres seguir con este o prefieres otro de los que tengo? Púlsalo y se cambia al momento.")
              : traducir("Todavía no lo tengo traducido. Elige el que prefieras de los que hay: se cambia al momento.")}
          </p>
          {regiones.map((r) => (
            <section key={r.titulo} className="region-idiomas">
              <h3 style={{ color: r.color }}>{traducir(r.titulo)}</h3>
              <div className="fila-chips">
                {r.idiomas.map((i) => {
                  const valor = i.codigo === sistema.codigo ? "auto" : i.codigo;
                  return (
                    <Chip key={i.codigo} color={r.color} activo={ajustes.idioma === valor} onClick={() => cambiarAjustes({ idioma: valor })}>
                      {i.nombre}
                    </Chip>
                  );
                })}
              </div>
            </section>
          ))}
          <FilaOpcion titulo={traducir("¿No tengo tu idioma?")} descripcion={traducir("Dime cuál es y, si puedo, lo añado.")}>
            <BotonFantasma onClick={() => setPedirIdioma(true)}>{traducir("Pide tu idioma")}</BotonFantasma>
          </FilaOpcion>
        </>
      ),
      pie: (
        <BotonNeon color={color} onClick={() => setPrevio(sinNube ? null : "pregunta")}>
          {traducir("Continuar")}
        </BotonNeon>
      ),
      dialogo,
    };
  }

  if ((previo === "pregunta" || previo === "nubes") && !sinNube) {
    return {
      cuerpo: (
        <>
          <Marca />
          <h2>{traducir("¿Ya has usado Kestrun antes?")}</h2>
          <p>
            {traducir(
              "Si lo tenías en otro PC (o antes de formatear) con tu nube conectada, conéctala de nuevo y Kestrun recuperará tu configuración automáticamente: todo quedará como lo tenías.",
            )}
          </p>
          <div className="caja-info">
            <strong>{traducir("Qué se recupera")}</strong>
            <p>
              {traducir(
                "Las opciones que elegiste: tema, idioma, Savevyr, HUD y mirilla, Replayvyr, chat, privacidad… Tus partidas siguen en tu nube y puedes restaurarlas cuando quieras desde Savevyr.",
              )}
            </p>
            <p className="texto-tenue">
              {traducir("Solo se usa la carpeta de Kestrun de tu nube: el resto no se toca. Si es tu primera vez, sigue con la bienvenida normal.")}
            </p>
          </div>
          {previo === "nubes" && (
            <>
              <h3>{traducir("¿Qué nube usabas?")}</h3>
              <div className="fila-botones">
                {(nubes ?? []).map((n) => (
                  <BotonNeon key={n.id} color={n.color} disabled={conectando !== null} onClick={() => void conectarNube(n.id)}>
                    {conectando === n.id && <Girador tamano={12} color={n.color} />} {n.nombre}
                  </BotonNeon>
                ))}
              </div>
              {conectando && (
                <div className="fila-botones">
                  <span className="texto-tenue">{traducir("Termina de iniciar sesión en el navegador y vuelve aquí.")}</span>
                  <BotonFantasma onClick={() => void invocar("nube_cancelar_conectar").catch(() => {})}>{traducir("Cancelar")}</BotonFantasma>
                </div>
              )}
            </>
          )}
          {errorPrevio && <p className="texto-error">{errorPrevio}</p>}
        </>
      ),
      pie: (
        <>
          <BotonFantasma disabled={conectando !== null} onClick={() => setPrevio(null)}>
            {traducir("Es mi primera vez")}
          </BotonFantasma>
          {previo === "pregunta" && (
            <BotonNeon color={color} onClick={() => setPrevio("nubes")}>
              {traducir("Conectar mi nube")}
            </BotonNeon>
          )}
        </>
      ),
      dialogo,
    };
  }

  return { cuerpo: null, pie: null, dialogo };
}
