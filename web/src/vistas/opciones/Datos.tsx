// Options, Privacy and data: what anonymous data is sent and where the user's own is kept.
import { useEffect, useState } from "react";
import { AMARILLO, VERDE } from "../../avisos";
import { BotonFantasma } from "../../componentes/Botones";
import { FilaOpcion, Interruptor } from "../../componentes/Controles";
import { POLITICA_PRIVACIDAD } from "../../direcciones";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { DialogoSugerencias } from "../BarraTitulo";
import { usarNubesDisponibles } from "../paginas/nube";
import { motivoContribucion, type Contribucion, nada, objeto, Resultado, type PropsSeccion, Bloque } from "./comun";

export function SeccionDatos(p: PropsSeccion) {
  const c = p.contribucion;
  const [activado, setActivado] = useState(c?.activado === true);
  const [sugerencias, setSugerencias] = useState(false);
  const [mensaje, setMensaje] = useState<{ texto: string; color: string } | null>(null);
  const nubes = usarNubesDisponibles();
  useEffect(() => setActivado(c?.activado === true), [c]);
  const color = "#ff3d8b";

  const importar = async () => {
    try {
      const r = await invocar("configuracion_importar");
      if (!r) return;
      const interfaz = objeto<Record<string, unknown>>(r.interfaz);
      if (interfaz) p.reemplazarAjustes(interfaz);
      const omitidos = r.omitidos ?? [];
      if (omitidos.length > 0) {
        setMensaje({
          texto: traducir("Copia recuperada, menos estos archivos, que no se podían leer y se han dejado como estaban: {lista}. Kestrun se reinicia…", {
            lista: omitidos.join(", "),
          }),
          color: AMARILLO,
        });
      } else {
        setMensaje({ texto: traducir("Copia recuperada. Kestrun se reinicia…"), color: VERDE });
      }
      // Long enough to read which files stayed as they were.
      setTimeout(() => void invocar("reiniciar_kestrun").catch(nada), omitidos.length > 0 ? 8000 : 2000);
    } catch (e) {
      setMensaje({ texto: textoDeError(e), color: AMARILLO });
    }
  };

  return (
    <>
      {c && (
        <Bloque titulo={traducir("Ayuda a mejorar Vornelle")} color={color}>
          <FilaOpcion titulo={traducir("Enviar rutas aprendidas, el hardware y los FPS medidos")}>
            <Interruptor
              activo={activado}
              color={color}
              alCambiar={(si) => {
                // The dialog's other sections (what is shared) follow the switch at once; a
                // refusal puts it back, as the choice was not stored.
                setActivado(si);
                p.setContribucion({ ...c, activado: si });
                void invocar("contribuir_cambiar", { activado: si }).catch(() => p.setContribucion({ ...c, activado: c.activado }));
              }}
            />
          </FilaOpcion>
          <p className="texto-tenue">
            {traducir(
              "Anónimo: el nombre del juego, rutas tipo Documentos/My Games/Juego, los componentes del PC y, si mides FPS, el resumen de cada partida (FPS y ajustes gráficos). Nunca tus partidas, tu usuario ni números de serie.",
            )}
          </p>
          <p className="texto-tenue">{traducir("Con cada ruta nueva, también qué hay dentro: solo nombres de archivo anónimos y tamaños, nunca su contenido.")}</p>
          <p className="texto-tenue">{traducir("Si Kestrun falla, también el error (sin tu usuario ni tus carpetas).")}</p>
          {c.ultimo_envio && <p className="texto-tenue">{traducir("Último envío: {fecha}.", { fecha: c.ultimo_envio })}</p>}
          {c.error && (
            <p className="texto-aviso">
              {traducir("No se pudo enviar ({fecha}): {motivo}", { fecha: c.error_fecha ?? "", motivo: motivoContribucion(c.error) })}
            </p>
          )}
        </Bloque>
      )}
      <Bloque titulo={traducir("Sugerencias y problemas")} color={color}>
        <FilaOpcion titulo={traducir("Escribir al creador de Vornelle")} descripcion={traducir("Una idea, algo que echas en falta o algo que va mal.")}>
          <BotonFantasma onClick={() => setSugerencias(true)}>{traducir("Escribir")}</BotonFantasma>
        </FilaOpcion>
      </Bloque>
      <Bloque titulo={traducir("Tus datos")} color={color}>
        <FilaOpcion
          titulo={traducir("Copia de Kestrun")}
          descripcion={
            nubes !== null && nubes.length === 0
              ? traducir("Tus opciones, horas jugadas y resultados de Aimvyr y Benchvyr en un archivo, para pasarlos a otro PC o tras formatear.")
              : traducir(
                  "Tus opciones, horas jugadas y resultados de Aimvyr y Benchvyr en un archivo, para pasarlos a otro PC o tras formatear. Con la nube conectada se guardan también solos en ella.",
                )
          }
        >
          <BotonFantasma
            onClick={() =>
              void invocar("configuracion_exportar").then(
                (r) => {
                  if (typeof r === "string" && r) setMensaje({ texto: traducir("Copia guardada en {ruta}", { ruta: r }), color: VERDE });
                },
                (e) => setMensaje({ texto: textoDeError(e), color: AMARILLO }),
              )
            }
          >
            {traducir("Guardar")}
          </BotonFantasma>
          <BotonFantasma onClick={() => void importar()}>{traducir("Recuperar")}</BotonFantasma>
          {nubes !== null && nubes.length > 0 && (
            <BotonFantasma
              onClick={() =>
                void invocar("configuracion_volver_a_elegir").then(
                  () => window.dispatchEvent(new Event("nube-elegir")),
                  (e) => setMensaje({ texto: textoDeError(e), color: AMARILLO }),
                )
              }
            >
              {traducir("Elegir de la nube")}
            </BotonFantasma>
          )}
        </FilaOpcion>
        {mensaje && <Resultado texto={mensaje.texto} color={mensaje.color} />}
        <FilaOpcion
          titulo={traducir("Carpeta de datos de Kestrun")}
          descripcion={traducir("Ajustes, horas jugadas y registros. Útil si alguien te ayuda con un problema.")}
        >
          <BotonFantasma onClick={() => void invocar("abrir_datos").catch(nada)}>{traducir("Abrir")}</BotonFantasma>
        </FilaOpcion>
        <FilaOpcion titulo={traducir("Política de privacidad")} descripcion={traducir("Qué datos usa Kestrun y para qué.")}>
          <BotonFantasma onClick={() => void invocar("abrir_web", { url: POLITICA_PRIVACIDAD }).catch(nada)}>{traducir("Ver")}</BotonFantasma>
        </FilaOpcion>
      </Bloque>
      {sugerencias && <DialogoSugerencias alCerrar={() => setSugerencias(false)} />}
    </>
  );
}

/** The outcome line of "Enviar datos ahora". */
export function textoEnvio(r: unknown, estado: Contribucion | null): string {
  if (r === "enviado") return traducir("enviado");
  if (r === "nada nuevo") return traducir("nada nuevo que enviar");
  if (r === "desactivado") return traducir("«Ayuda a mejorar Vornelle» está desactivado");
  if (r === "en curso") return traducir("ya se estaba enviando");
  if (estado?.error) {
    const motivo = motivoContribucion(estado.error);
    return estado.error_detalle ? `${motivo} (${estado.error_detalle})` : motivo;
  }
  return typeof r === "string" ? r : JSON.stringify(r);
}
