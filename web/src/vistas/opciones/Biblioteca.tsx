// Options, Library: which games show and which folders are searched.
import { useState } from "react";
import { ROJO } from "../../avisos";
import { BotonFantasma } from "../../componentes/Botones";
import { FilaOpcion, Interruptor } from "../../componentes/Controles";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { ordenarTiendas, tiendaInfo } from "../../tiendas";
import { moverTienda, nada, Resultado, type PropsSeccion, Bloque } from "./comun";

export function SeccionBiblioteca(p: PropsSeccion) {
  const { ajustes, cambiarAjustes } = p;
  const [errorPendiente, setErrorPendiente] = useState<string | null>(null);
  const ocultas = ajustes.tiendasOcultas ?? [];
  const todas = ordenarTiendas(ajustes.ordenTiendas, p.instalados, p.totales);
  const conJuegos = todas.filter((t) => (p.totales[t] ?? 0) > 0);
  const cambioSueltos = () => {
    p.marcarRecarga();
    void p.leerSueltos();
  };

  return (
    <>
      <Bloque titulo={traducir("Biblioteca")} color="#ffd23f">
        <FilaOpcion
          titulo={traducir("Mostrar juegos sin instalar")}
          descripcion={traducir("Los que tienes en tus tiendas pero no están instalados, en gris y con el botón Instalar.")}
        >
          <Interruptor activo={ajustes.noInstalados === true} color="#ffd23f" alCambiar={(si) => cambiarAjustes({ noInstalados: si })} />
        </FilaOpcion>
        <FilaOpcion
          titulo={traducir("Ocultar los juegos de consola")}
          descripcion={traducir(
            "Los de PlayStation y Nintendo que traes con GOG Galaxy no salen en la biblioteca entera; siguen en su apartado de la barra lateral.",
          )}
        >
          <Interruptor activo={ajustes.ocultarConsolas !== false} color="#ffd23f" alCambiar={(si) => cambiarAjustes({ ocultarConsolas: si })} />
        </FilaOpcion>
        <FilaOpcion
          titulo={traducir("Velocidad de descarga en Mb/s")}
          descripcion={traducir(
            "Al instalar o actualizar juegos, en megabits por segundo, como la velocidad de tu conexión. Apagado, en MB/s, como Steam (1 MB/s = 8 Mb/s).",
          )}
        >
          <Interruptor activo={ajustes.velocidadMb === true} color="#ffd23f" alCambiar={(si) => cambiarAjustes({ velocidadMb: si })} />
        </FilaOpcion>
      </Bloque>
      <Bloque titulo={traducir("Tiendas")} color="#ffd23f">
        <p className="texto-tenue">
          {traducir("Las que quites no salen en la biblioteca ni en la barra lateral. Sus horas siguen contando en Mi resumen.")}{" "}
          {traducir("Con las flechas cambias el orden en que salen en la barra lateral.")}
        </p>
        {ajustes.ordenTiendas && (
          <button type="button" className="enlace" onClick={() => cambiarAjustes({ ordenTiendas: undefined })}>
            {traducir("Orden automático")}
          </button>
        )}
        {conJuegos.length === 0 ? (
          <p className="texto-tenue">{traducir("Todavía no se ha encontrado ningún juego en tus tiendas.")}</p>
        ) : (
          <ol className="lista-tiendas-opciones rejilla-dos">
            {conJuegos.map((t, i) => {
              const info = tiendaInfo(t);
              return (
                <li key={t} data-tienda={t} className="fila-tienda">
                  <span className="editor-lista-numero">{i + 1}</span>
                  <span className="entrada-nombre">{info.nombre}</span>
                  <span className="texto-tenue">{p.totales[t]}</span>
                  <button
                    type="button"
                    className="boton-flecha"
                    title={traducir("Subir")}
                    disabled={i === 0}
                    onClick={() => cambiarAjustes({ ordenTiendas: moverTienda(conJuegos, todas, i, -1) })}
                  >
                    ↑
                  </button>
                  <button
                    type="button"
                    className="boton-flecha"
                    title={traducir("Bajar")}
                    disabled={i === conJuegos.length - 1}
                    onClick={() => cambiarAjustes({ ordenTiendas: moverTienda(conJuegos, todas, i, 1) })}
                  >
                    ↓
                  </button>
                  <Interruptor
                    activo={!ocultas.includes(t)}
                    color={info.color}
                    alCambiar={(si) =>
                      cambiarAjustes({ tiendasOcultas: si ? ocultas.filter((x) => x !== t) : [...ocultas, t] })
                    }
                  />
                </li>
              );
            })}
          </ol>
        )}
      </Bloque>
      {p.sueltos && (
        <Bloque titulo={traducir("Juegos sin launcher")} color="#ffd23f">
          <p className="texto-tenue">
            {traducir("Carpetas donde tienes juegos sueltos: cada subcarpeta con su ejecutable aparece en tu biblioteca.")}
          </p>
          {p.sueltos.carpetas.length === 0 ? (
            <p className="texto-tenue">{traducir("Ninguna todavía.")}</p>
          ) : (
            <ul className="lista-carpetas">
              {p.sueltos.carpetas.map((c) => (
                <li key={c}>
                  <code>{c}</code>
                  <BotonFantasma onClick={() => void invocar("sueltos_quitar_carpeta", { ruta: c }).then(cambioSueltos, nada)}>
                    {traducir("Quitar")}
                  </BotonFantasma>
                </li>
              ))}
            </ul>
          )}
          <BotonFantasma
            onClick={() =>
              void invocar("sueltos_anadir_carpeta").then((r) => {
                if (r) cambioSueltos();
              }, nada)
            }
          >
            + {traducir("Añadir carpeta de juegos")}
          </BotonFantasma>
          {p.sueltos.pendientes.length > 0 && (
            <>
              <p className="texto-aviso">
                {traducir("De tu otro equipo: por seguridad no se añaden solos. Añade solo los que reconozcas como tuyos.")}
              </p>
              <ul className="lista-carpetas">
                {p.sueltos.pendientes.map((c) => (
                  <li key={c}>
                    <code>{c}</code>
                    <BotonFantasma
                      onClick={() =>
                        void invocar("sueltos_pendiente", { ruta: c, anadir: true }).then(
                          () => {
                            setErrorPendiente(null);
                            cambioSueltos();
                          },
                          (e) => setErrorPendiente(textoDeError(e)),
                        )
                      }
                    >
                      {traducir("Añadir")}
                    </BotonFantasma>
                    <BotonFantasma onClick={() => void invocar("sueltos_pendiente", { ruta: c, anadir: false }).then(cambioSueltos, nada)}>
                      {traducir("Quitar")}
                    </BotonFantasma>
                  </li>
                ))}
              </ul>
              <Resultado texto={errorPendiente} color={ROJO} />
            </>
          )}
        </Bloque>
      )}
      {p.ocultos && (
        <Bloque titulo={traducir("Ocultos ({n})", { n: p.ocultos.length })} color="#ffd23f">
          {p.ocultos.length === 0 ? (
            <p className="texto-tenue">{traducir("Nada oculto. Lo que quites de la biblioteca aparecerá aquí.")}</p>
          ) : (
            <ul className="lista-ocultos">
              {p.ocultos.map((o) => (
                <li key={o.id} data-oculto={o.id}>
                  <span>{o.nombre}</span>
                  <span style={{ color: o.es_juego ? "#2ee6a0" : "#ff9000" }}>
                    {o.es_juego ? traducir("Juego") : traducir("No es un juego")}
                  </span>
                  <BotonFantasma
                    onClick={() =>
                      void invocar("clasificar_devolver", { id: o.id }).then(() => {
                        p.setOcultos(p.ocultos!.filter((x) => x.id !== o.id));
                        p.marcarRecarga();
                      }, nada)
                    }
                  >
                    {traducir("Devolver")}
                  </BotonFantasma>
                </li>
              ))}
            </ul>
          )}
        </Bloque>
      )}
    </>
  );
}
