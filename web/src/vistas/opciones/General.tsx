// Options, General: language, look, the side menu, sounds, updates, start and close.
import { useState } from "react";
import { TEMAS } from "../../ajustes";
import { BotonFantasma } from "../../componentes/Botones";
import { EditorLista, Eleccion, FilaOpcion, Interruptor } from "../../componentes/Controles";
import { PAGINA_STORE } from "../../direcciones";
import { nombresIdioma, opcionesIdioma, resolverIdioma, traducir } from "../../idioma";
import { OCULTABLES, vyrsDePlataforma } from "../../menu";
import { esWindows, tiendaMs } from "../../plataforma";
import { invocar } from "../../puente";
import { versionVisible } from "../../util";
import { ocultosConVyrs, nada, objeto, Resultado, type PropsSeccion, Bloque } from "./comun";

export function SeccionGeneral(p: PropsSeccion) {
  const { ajustes, cambiarAjustes, general } = p;
  const [buscando, setBuscando] = useState(false);
  const [resultado, setResultado] = useState<string | null>(null);
  const automatico = nombresIdioma[resolverIdioma("auto")] ?? resolverIdioma("auto");
  const menuOculto = ajustes.menuOculto ?? [];
  const vyrs = vyrsDePlataforma();
  const clavesVyrs = vyrs.map((v) => v.clave);

  const informar = async (llamada: Promise<unknown>) => {
    setBuscando(true);
    try {
      const r = await llamada;
      const v = objeto<{ version?: string }>(r);
      if (v?.version) {
        setResultado(traducir("Hay una versión nueva: {version}.", { version: versionVisible(v.version) }));
        window.dispatchEvent(new CustomEvent("vornelle-actualizar", { detail: v }));
      } else setResultado(traducir("Tienes la última versión."));
    } catch {
      setResultado(traducir("No se ha podido comprobar (¿sin internet?)."));
    } finally {
      setBuscando(false);
    }
  };

  const cambiarGeneral = (cambio: { bandeja?: boolean; conWindows?: boolean }) => {
    if (!general) return;
    const args = { bandeja: general.bandeja === true, conWindows: general.con_windows === true, ...cambio };
    p.setGeneral({ ...general, bandeja: args.bandeja, con_windows: args.conWindows });
    invocar("general_cambiar", args).catch(() => void p.leerGeneral());
  };

  return (
    <>
      <Bloque titulo={traducir("Idioma")} color="#1de9d0">
        <Eleccion
          color="#1de9d0"
          valor={ajustes.idioma}
          opciones={opcionesIdioma.map((o) => ({
            valor: o.valor,
            nombre: o.valor === "auto" ? traducir("Automático ({idioma})", { idioma: automatico }) : o.nombre,
          }))}
          alElegir={(idioma) => cambiarAjustes({ idioma })}
        />
        <p className="texto-tenue">
          {esWindows
            ? traducir("En automático se usa el idioma de Windows si está disponible; si no, inglés.")
            : traducir("En automático se usa el idioma del sistema si está disponible; si no, inglés.")}
        </p>
      </Bloque>
      <Bloque titulo={traducir("Tema")} color="#1de9d0">
        <div className="rejilla-temas">
          {Object.entries(TEMAS).map(([clave, t]) => (
            <button
              key={clave}
              type="button"
              data-tema-opcion={clave}
              className={`tarjeta-tema${ajustes.tema === clave ? " tarjeta-tema-activa" : ""}`}
              onClick={() => cambiarAjustes({ tema: clave })}
            >
              <span
                className="tema-muestra"
                style={{
                  background: `radial-gradient(circle at 25% 30%, ${t.colores[0]}${t.tenue ? "55" : "aa"}, transparent 60%), radial-gradient(circle at 75% 60%, ${t.colores[1]}${t.tenue ? "55" : "aa"}, transparent 60%), ${t.fondo}`,
                }}
              />
              <strong>
                {traducir(t.nombre)} {ajustes.tema === clave && "✓"}
              </strong>
              <span className="texto-tenue">{traducir(t.descripcion)}</span>
            </button>
          ))}
        </div>
      </Bloque>
      <Bloque titulo={traducir("Menú lateral")} color="#1de9d0">
        <p className="texto-tenue">
          {traducir(
            "Quita del menú de la izquierda lo que no uses. Solo se esconde: lo que hace por detrás sigue igual (copias al cerrar, HUD al jugar, aviso del conector…) y Playvyr se sigue abriendo con F11.",
          )}
        </p>
        <FilaOpcion titulo={traducir("Vyrs arriba, justo debajo de la biblioteca")}>
          <Interruptor activo={ajustes.vyrsArriba === true} alCambiar={(si) => cambiarAjustes({ vyrsArriba: si })} />
        </FilaOpcion>
        {OCULTABLES.map((o) => (
          <FilaOpcion key={o.clave} titulo={o.clave === "chat" || o.clave === "potato" ? o.nombre : traducir(o.nombre)}>
            <Interruptor
              activo={!menuOculto.includes(o.clave)}
              alCambiar={(si) =>
                cambiarAjustes({ menuOculto: si ? menuOculto.filter((c) => c !== o.clave) : [...menuOculto, o.clave] })
              }
            />
          </FilaOpcion>
        ))}
        <div className="fila-titulo">
          <h4>{traducir("Orden de los Vyrs")}</h4>
          {ajustes.ordenVyrs && (
            <button type="button" className="enlace" onClick={() => cambiarAjustes({ ordenVyrs: undefined })}>
              {traducir("Orden de serie")}
            </button>
          )}
        </div>
        <EditorLista
          elementos={vyrs.map((v) => ({ clave: v.clave, nombre: v.nombre, color: v.color, sinTraducir: true }))}
          orden={ajustes.ordenVyrs}
          ocultos={menuOculto.filter((c) => clavesVyrs.includes(c))}
          alCambiar={(orden, vyrsOcultos) =>
            cambiarAjustes({ ordenVyrs: orden, menuOculto: ocultosConVyrs(menuOculto, vyrsOcultos, clavesVyrs) })
          }
        />
      </Bloque>
      <Bloque titulo={traducir("Tour de Kestrun")} color="#1de9d0">
        <FilaOpcion
          titulo={traducir("Hacer el tour")}
          descripcion={traducir("Te enseño cada apartado y eliges cuáles salen en la barra lateral.")}
        >
          <button type="button" className="enlace" onClick={() => window.dispatchEvent(new Event("vornelle-tour"))}>
            {traducir("Empezar")}
          </button>
        </FilaOpcion>
      </Bloque>
      {general && (
        <Bloque titulo={traducir("Inicio y cierre")} color="#1de9d0">
          <FilaOpcion
            titulo={esWindows ? traducir("Iniciar con Windows") : traducir("Iniciar con el sistema")}
            descripcion={traducir("Kestrun arranca escondido en la bandeja, listo para contar horas y guardar tus partidas.")}
          >
            <Interruptor activo={general.con_windows === true} alCambiar={(si) => cambiarGeneral({ conWindows: si })} />
          </FilaOpcion>
          <FilaOpcion
            titulo={traducir("Al cerrar, quedarse en la bandeja")}
            descripcion={traducir(
              "Sigue contando horas y haciendo la copia al cerrar cada juego. Para salir del todo: clic derecho en el icono → Salir.",
            )}
          >
            <Interruptor activo={general.bandeja === true} alCambiar={(si) => cambiarGeneral({ bandeja: si })} />
          </FilaOpcion>
        </Bloque>
      )}
      <Bloque titulo={traducir("Sonidos")} color="#1de9d0">
        <FilaOpcion
          titulo={traducir("Efectos de sonido")}
          descripcion={traducir("Los efectos de sonido de Kestrun (el giro y el premio de la Caja de la suerte).")}
        >
          <Interruptor activo={ajustes.sonidos !== false} alCambiar={(si) => cambiarAjustes({ sonidos: si })} />
        </FilaOpcion>
      </Bloque>
      {p.version !== null && (
        <Bloque titulo={traducir("Actualizaciones")} color="#1de9d0">
          <FilaOpcion
            titulo={`Vornelle Kestrun ${versionVisible(p.version)}`}
            descripcion={tiendaMs ? traducir("Esta versión la actualiza la Microsoft Store.") : undefined}
          >
            {tiendaMs ? (
              <BotonFantasma onClick={() => void invocar("abrir_web", { url: PAGINA_STORE }).catch(nada)}>
                {traducir("Abrir en la Store")}
              </BotonFantasma>
            ) : (
              <BotonFantasma disabled={buscando} onClick={() => void informar(invocar("actualizacion_buscar"))}>
                {buscando ? traducir("Buscando…") : traducir("Buscar ahora")}
              </BotonFantasma>
            )}
          </FilaOpcion>
          <Resultado texto={resultado} />
          {!tiendaMs && p.canal !== null && (
            <FilaOpcion
              titulo={traducir("Solo versiones estables")}
              descripcion={traducir(
                "Sin las betas: Kestrun se actualiza solo cuando sale una estable (menos novedades, pero más probadas).",
              )}
            >
              <Interruptor
                activo={p.canal}
                alCambiar={(si) => {
                  p.setCanal(si);
                  void informar(invocar("actualizacion_canal_cambiar", { estables: si }));
                }}
              />
            </FilaOpcion>
          )}
          {!tiendaMs && esWindows && general && (
            <FilaOpcion
              titulo={traducir("Avisar en pantalla de versiones nuevas")}
              descripcion={traducir(
                "Cuando hay versión nueva, Kestrun sale en pantalla con sus novedades (también si estaba en la bandeja) y se actualiza al pulsar «Actualizar ahora». Nunca con un juego abierto.",
              )}
            >
              <Interruptor
                activo={general.actualizar_solo !== false}
                alCambiar={(si) => {
                  p.setGeneral({ ...general, actualizar_solo: si });
                  invocar("actualizacion_auto", { si }).catch(() => void p.leerGeneral());
                }}
              />
            </FilaOpcion>
          )}
        </Bloque>
      )}
    </>
  );
}
