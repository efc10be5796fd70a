// The recorder page: instant replay, clips and manual recordings set up and driven from one place.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Chip } from "../../componentes/Chip";
import { Eleccion, FilaOpcion, Interruptor } from "../../componentes/Controles";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { DialogoSugerencias } from "../BarraTitulo";
import { ACENTO, type Tecla } from "./grabador";
import PaginaProvisional from "./PaginaProvisional";
import { type Ajustes, type Calculo, type EstadoGrabador, type Pestana, type SubPestana, type CampoTeclaId, CAMPOS_TECLA, GUARDAR_MS, esEstado, teclaOr } from "./replay/tipos";
import { Seccion, CampoTecla, CampoTiempo, CampoMando, DialogoJuegos } from "./replay/Campos";
import { TarjetaGrabar, TarjetaLoUltimo, Estimacion, TarjetaRegistro, TarjetaNubeClips } from "./replay/Tarjetas";
import { SeccionImagen, SeccionSonido, SeccionHud, PorJuego } from "./replay/Secciones";
import "./PaginaReplayvyr.css";

const BibliotecaClips = lazy(() => import("./BibliotecaClips"));

export default function PaginaReplayvyr() {
  const [estado, setEstado] = useState<EstadoGrabador | null>(null);
  const [ajustes, setAjustes] = useState<Ajustes | null>(null);
  const [calculo, setCalculo] = useState<Calculo | null>(null);
  const [pestana, setPestana] = useState<Pestana>("ajustes");
  const [sub, setSub] = useState<SubPestana>("generales");
  const [avisoDirectos, setAvisoDirectos] = useState(false);
  const [informar, setInformar] = useState(false);
  const [abrirRuta, setAbrirRuta] = useState<string | null>(null);
  const [mensajeRegistro, setMensajeRegistro] = useState<string | null>(null);
  const [dialogo, setDialogo] = useState<"juegos" | "siempre" | null>(null);
  const [errorAccion, setErrorAccion] = useState<string | null>(null);
  const guardado = useRef<number | null>(null);
  const vivo = useRef(true);

  const leer = useCallback(() => {
    invocar("replay_estado")
      .then((e) => {
        if (!vivo.current || !esEstado(e)) return;
        setEstado(e);
        setAjustes((a) => a ?? (e.ajustes as Ajustes));
      })
      .catch(() => {});
  }, []);

  useEffect(() => {
    vivo.current = true;
    leer();
    return () => {
      vivo.current = false;
      if (guardado.current !== null) window.clearTimeout(guardado.current);
    };
  }, [leer]);

  const grabandoAhora = !!estado?.grabacion;
  useEffect(() => {
    const id = window.setInterval(leer, grabandoAhora ? 1000 : 2000);
    return () => window.clearInterval(id);
  }, [leer, grabandoAhora]);

  useEffect(() => {
    if (!ajustes) return;
    let vigente = true;
    invocar("replay_calcular", { ajustes, segundos: ajustes.segundos })
      .then((c) => {
        if (vigente && vivo.current && c) setCalculo(c as Calculo);
      })
      .catch(() => {});
    return () => {
      vigente = false;
    };
  }, [ajustes]);

  const cambiar = useCallback((parche: Partial<Ajustes>) => {
    setAjustes((a) => {
      if (!a) return a;
      const nuevos = { ...a, ...parche };
      if (guardado.current !== null) window.clearTimeout(guardado.current);
      guardado.current = window.setTimeout(() => {
        guardado.current = null;
        invocar("replay_guardar", { ajustes: nuevos })
          .then((e) => {
            if (vivo.current && esEstado(e)) setEstado(e);
          })
          .catch((e) => vivo.current && setErrorAccion(textoDeError(e)));
      }, GUARDAR_MS);
      return nuevos;
    });
  }, []);

  const refrescarTras = (ms: number) => window.setTimeout(leer, ms);
  const accion = (p: Promise<unknown>, ms: number) =>
    p.then(
      () => {
        setErrorAccion(null);
        refrescarTras(ms);
      },
      (e) => setErrorAccion(textoDeError(e)),
    );

  useEffect(() => {
    if (!mensajeRegistro) return;
    const id = window.setTimeout(() => setMensajeRegistro(null), 4000);
    return () => window.clearTimeout(id);
  }, [mensajeRegistro]);

  if (!estado || !ajustes) {
    return (
      <div className="centrado">
        <Girador color={ACENTO} />
      </div>
    );
  }
  const calc = calculo ?? estado.calculo;
  const teclaClip = teclaOr(ajustes.tecla, "Alt + F10");
  const teclaGrabar = teclaOr(ajustes.tecla_grabar, "Alt + F9");
  const teclaPausa = teclaOr(ajustes.tecla_pausa, "Alt + F8");
  const otrasDe = (campo: CampoTeclaId) => CAMPOS_TECLA.filter((c) => c !== campo).map((c) => ajustes[c]);
  const ponTecla = (campo: CampoTeclaId) => (t: Tecla) => cambiar({ [campo]: t } as Partial<Ajustes>);

  const irA = (p: Pestana) => {
    if (p === "directos" && pestana !== "directos") setAvisoDirectos(true);
    setPestana(p);
  };

  return (
    <div className="pagina-replay" data-pagina="replay" style={{ ["--acento" as string]: ACENTO }}>
      <div className="replay-cabecera">
        <nav className="replay-pestanas" role="tablist">
          {(
            [
              ["ajustes", traducir("Ajustes de grabación y clips")],
              ["clips", traducir("Clips y grabaciones")],
              ["directos", traducir("Directos")],
            ] as [Pestana, string][]
          ).map(([p, t]) => (
            <Chip key={p} role="tab" aria-selected={pestana === p} activo={pestana === p} color={ACENTO} data-pestana={p} onClick={() => irA(p)}>
              {t}
              {p === "directos" && <span className="insignia">{traducir("En pruebas")}</span>}
            </Chip>
          ))}
        </nav>
        <TarjetaGrabar estado={estado} teclaGrabar={teclaGrabar} teclaPausa={teclaPausa} accion={accion} />
      </div>
      {errorAccion && <div className="texto-error replay-error-accion">{errorAccion}</div>}

      {pestana === "clips" && (
        <Suspense fallback={<Girador color={ACENTO} />}>
          <BibliotecaClips teclaClip={teclaClip} teclaGrabar={teclaGrabar} abrirRuta={abrirRuta} alAbierta={() => setAbrirRuta(null)} />
        </Suspense>
      )}
      {pestana === "directos" && <PaginaProvisional clave="directos" titulo={traducir("Directos")} />}
      {avisoDirectos && (
        <Dialogo
          titulo={traducir("Directos está en pruebas")}
          color={ACENTO}
          alCerrar={() => setAvisoDirectos(false)}
          pie={
            <>
              <BotonFantasma
                onClick={() => {
                  setAvisoDirectos(false);
                  setInformar(true);
                }}
              >
                {traducir("Avisar de un fallo")}
              </BotonFantasma>
              <BotonNeon color={ACENTO} onClick={() => setAvisoDirectos(false)}>
                {traducir("Entendido")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Emitir en directo aún está en pruebas: puede fallar o cambiar. Si algo no va bien, avísanos.")}</p>
        </Dialogo>
      )}

      {informar && <DialogoSugerencias tipo="problema" alCerrar={() => setInformar(false)} />}

      {pestana === "ajustes" && (
        <div className="replay-ajustes">
          <TarjetaLoUltimo
            estado={estado}
            ajustes={ajustes}
            teclaClip={teclaClip}
            accion={accion}
            verYEditar={(ruta) => {
              setAbrirRuta(ruta);
              setPestana("clips");
            }}
          />
          <nav className="replay-subpestanas">
            {(
              [
                ["generales", traducir("Ajustes generales")],
                ["grabacion", traducir("Ajustes de grabación")],
                ["clips", traducir("Ajustes de clips")],
              ] as [SubPestana, string][]
            ).map(([s, t]) => (
              <Chip key={s} activo={sub === s} color={ACENTO} data-subpestana={s} onClick={() => setSub(s)}>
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
                        .catch((e) => setErrorAccion(textoDeError(e)))
                    }
                  >
                    {traducir("Cambiar")}
                  </BotonFantasma>
                  <BotonFantasma onClick={() => cambiar({ carpeta: null })}>{traducir("La de siempre")}</BotonFantasma>
                  <BotonFantasma onClick={() => invocar("replay_abrir_carpeta").catch((e) => setErrorAccion(textoDeError(e)))}>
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
      )}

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
    </div>
  );
}
