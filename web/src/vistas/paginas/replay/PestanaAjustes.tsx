// The recorder page's settings tab: the last clip, then the general, recording and clip settings,
// the log and the cloud for clips.
import { useEffect, useState } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { Chip } from "../../../componentes/Chip";
import { Eleccion, FilaOpcion, Interruptor } from "../../../componentes/Controles";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { ACENTO, type Tecla } from "../grabador";
import { CampoMando, CampoTecla, CampoTiempo, DialogoJuegos, Seccion } from "./Campos";
import { PorJuego, SeccionHud, SeccionImagen, SeccionSonido } from "./Secciones";
import { Estimacion, TarjetaLoUltimo, TarjetaNubeClips, TarjetaRegistro, type Accion } from "./Tarjetas";
import { type Ajustes, type Calculo, type CampoTeclaId, type EstadoGrabador, type SubPestana, CAMPOS_TECLA, teclaOr } from "./tipos";

export function PestanaAjustes({
  estado,
  ajustes,
  calc,
  cambiar,
  accion,
  ponerError,
  sub,
  alSub,
  verYEditar,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  calc: Calculo;
  cambiar: (parche: Partial<Ajustes>) => void;
  accion: Accion;
  ponerError: (e: unknown) => void;
  sub: SubPestana;
  alSub: (s: SubPestana) => void;
  verYEditar: (ruta: string) => void;
}) {
  const [mensajeRegistro, setMensajeRegistro] = useState<string | null>(null);
  const [dialogo, setDialogo] = useState<"juegos" | "siempre" | null>(null);

  useEffect(() => {
    if (!mensajeRegistro) return;
    const id = window.setTimeout(() => setMensajeRegistro(null), 4000);
    return () => window.clearTimeout(id);
  }, [mensajeRegistro]);

  const teclaClip = teclaOr(ajustes.tecla, "Alt + F10");
  const otrasDe = (campo: CampoTeclaId) => CAMPOS_TECLA.filter((c) => c !== campo).map((c) => ajustes[c]);
  const ponTecla = (campo: CampoTeclaId) => (t: Tecla) => cambiar({ [campo]: t } as Partial<Ajustes>);

  return (
    <>
      <div className="replay-ajustes">
        <TarjetaLoUltimo
          estado={estado}
          ajustes={ajustes}
          teclaClip={teclaClip}
          accion={accion}
          verYEditar={verYEditar}
        />
        <nav className="replay-subpestanas">
          {(
            [
              ["generales", traducir("Ajustes generales")],
              ["grabacion", traducir("Ajustes de grabación")],
              ["clips", traducir("Ajustes de clips")],
            ] as [SubPestana, string][]
          ).map(([s, t]) => (
            <Chip key={s} activo={sub === s} color={ACENTO} data-subpestana={s} onClick={() => alSub(s)}>
              {t}
            </Chip>
          ))}
        </nav>

        {sub === "generales" && (
          <>
            <Seccion titulo={traducir("Cuánto guarda")}>
              <FilaOpcion titulo={traducir("Guardar lo último mientras juegas")}>
                <Interruptor activo={ajustes.activo} color={ACENTO} alCambiar={(activo) => cambiar({ activo })} />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Tiempo de cada clip")} descripcion={traducir("Lo que guarda hacia atrás al pulsar la tecla.")}>
                <CampoTiempo nombre={traducir("Tiempo de cada clip")} segundos={ajustes.segundos} alCambiar={(segundos) => cambiar({ segundos })} />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Guardar lo último en el disco en vez de en la RAM")}>
                <Interruptor activo={ajustes.en_disco} color={ACENTO} alCambiar={(en_disco) => cambiar({ en_disco })} />
              </FilaOpcion>
              <Estimacion calculo={calc} ajustes={ajustes} cambiar={cambiar} />
            </Seccion>
            <SeccionImagen estado={estado} ajustes={ajustes} calculo={calc} cambiar={cambiar} />
            <Seccion titulo={traducir("Dónde se guardan")}>
              <FilaOpcion titulo={ajustes.carpeta ?? estado.carpeta}>
                <BotonFantasma
                  onClick={() =>
                    invocar("replay_elegir_carpeta")
                      .then((c) => {
                        if (typeof c === "string" && c) cambiar({ carpeta: c });
                      })
                      .catch(ponerError)
                  }
                >
                  {traducir("Cambiar")}
                </BotonFantasma>
                <BotonFantasma onClick={() => cambiar({ carpeta: null })}>{traducir("La de siempre")}</BotonFantasma>
                <BotonFantasma onClick={() => invocar("replay_abrir_carpeta").catch(ponerError)}>
                  {traducir("Abrir")}
                </BotonFantasma>
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Tipo de archivo")}>
                <Eleccion
                  color={ACENTO}
                  valor={ajustes.contenedor}
                  alElegir={(contenedor) => cambiar({ contenedor })}
                  opciones={[
                    { valor: "mkv", nombre: "MKV", titulo: traducir("Recomendado") },
                    { valor: "mp4", nombre: traducir("MP4 fragmentado"), titulo: traducir("El más compatible") },
                  ]}
                />
              </FilaOpcion>
            </Seccion>
            <SeccionSonido estado={estado} ajustes={ajustes} cambiar={cambiar} otrasDe={otrasDe} ponTecla={ponTecla} />
            <SeccionHud estado={estado} alCambiar={(datos) => accion(invocar("replay_hud", { datos }), 0)} />
          </>
        )}

        {sub === "grabacion" && (
          <>
            <Seccion titulo={traducir("Teclas")}>
              <FilaOpcion titulo={traducir("Grabar")}>
                <CampoTecla nombre="tecla_grabar" valor={ajustes.tecla_grabar} otras={otrasDe("tecla_grabar")} ocupada={estado.tecla_grabar_ocupada} alCambiar={ponTecla("tecla_grabar")} />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Pausar")}>
                <CampoTecla nombre="tecla_pausa" valor={ajustes.tecla_pausa} otras={otrasDe("tecla_pausa")} ocupada={estado.tecla_pausa_ocupada} alCambiar={ponTecla("tecla_pausa")} />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Marcador")}>
                <CampoTecla nombre="tecla_marca" valor={ajustes.tecla_marca} otras={otrasDe("tecla_marca")} ocupada={estado.tecla_marca_ocupada} alCambiar={ponTecla("tecla_marca")} />
              </FilaOpcion>
            </Seccion>
            <Seccion titulo={traducir("Grabar siempre")}>
              <FilaOpcion titulo={traducir("Grabar siempre estos juegos")}>
                <Interruptor activo={ajustes.grabar_siempre} color={ACENTO} alCambiar={(grabar_siempre) => cambiar({ grabar_siempre })} />
                <BotonFantasma onClick={() => setDialogo("siempre")}>{traducir("Elegir")}</BotonFantasma>
              </FilaOpcion>
              {ajustes.grabar_siempre && ajustes.grabar_siempre_juegos.length === 0 && (
                <p className="texto-tenue">{traducir("Aún no has elegido ningún juego: no se grabará nada.")}</p>
              )}
            </Seccion>
          </>
        )}

        {sub === "clips" && (
          <>
            <Seccion titulo={traducir("Teclas")}>
              <FilaOpcion
                titulo={traducir("Guardar lo último")}
                descripcion={traducir("Funciona aunque estés dentro del juego. Te avisa con una notificación al guardarlo.")}
              >
                <CampoTecla nombre="tecla" valor={ajustes.tecla} otras={otrasDe("tecla")} ocupada={estado.tecla_ocupada} alCambiar={ponTecla("tecla")} />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Con un botón del ratón")}>
                <Eleccion
                  color={ACENTO}
                  valor={ajustes.clip_raton}
                  alElegir={(clip_raton) => cambiar({ clip_raton })}
                  opciones={[
                    { valor: 0, nombre: traducir("Ninguno") },
                    { valor: 1, nombre: traducir("Atrás") },
                    { valor: 2, nombre: traducir("Adelante") },
                  ]}
                />
              </FilaOpcion>
              <FilaOpcion titulo={traducir("Con el mando")}>
                <CampoMando bits={ajustes.clip_mando} alCambiar={(clip_mando) => cambiar({ clip_mando })} />
              </FilaOpcion>
            </Seccion>
            <Seccion titulo={traducir("En qué juegos")}>
              <FilaOpcion titulo={traducir("Juegos")}>
                <Eleccion
                  color={ACENTO}
                  valor={ajustes.juegos === null ? "todos" : "elegir"}
                  alElegir={(v) => (v === "todos" ? cambiar({ juegos: null }) : setDialogo("juegos"))}
                  opciones={[
                    { valor: "todos", nombre: traducir("Todos") },
                    { valor: "elegir", nombre: traducir("Elegir") },
                  ]}
                />
              </FilaOpcion>
              <PorJuego ajustes={ajustes} calculo={calc} cambiar={cambiar} />
            </Seccion>
          </>
        )}

        <TarjetaRegistro mensaje={mensajeRegistro} alMensaje={setMensajeRegistro} />
        <TarjetaNubeClips />
      </div>
      {dialogo === "juegos" && (
        <DialogoJuegos
          titulo={traducir("¿En qué juegos se guarda lo último?")}
          elegidos={ajustes.juegos ?? []}
          alCerrar={(lista) => {
            setDialogo(null);
            cambiar({ juegos: lista.length === 0 ? null : lista });
          }}
        />
      )}
      {dialogo === "siempre" && (
        <DialogoJuegos
          titulo={traducir("¿Qué juegos se graban siempre?")}
          elegidos={ajustes.grabar_siempre_juegos}
          alCerrar={(lista) => {
            setDialogo(null);
            cambiar({ grabar_siempre_juegos: lista });
          }}
        />
      )}
    </>
  );
}
