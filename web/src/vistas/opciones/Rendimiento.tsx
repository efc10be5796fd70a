// Options, Performance: the light mode and POTATO MODE.
import { BotonFantasma } from "../../componentes/Botones";
import { Eleccion, FilaOpcion, Interruptor } from "../../componentes/Controles";
import { traducir } from "../../idioma";
import { invocar } from "../../puente";
import { EXTRAS_PLUS, cambiarExtraPlus, type General, nada, type PropsSeccion, Bloque } from "./comun";

export function SeccionRendimiento(p: PropsSeccion) {
  const { ajustes, cambiarAjustes } = p;
  const g = p.general;
  const color = "#b8e04a";
  const extras = g?.plus_extras ?? EXTRAS_PLUS.map((e) => e.clave);
  const potato = (nuevo: General, llamada: () => Promise<unknown>) => {
    if (!g) return;
    p.setGeneral({ ...g, ...nuevo });
    llamada().catch(() => void p.leerGeneral());
  };
  return (
    <Bloque titulo={traducir("Rendimiento")} color={color}>
      <FilaOpcion
        titulo={traducir("Modo ligero")}
        descripcion={traducir(
          "Para equipos con pocos recursos: quita las animaciones, las transparencias y los brillos. Gasta menos procesador y tarjeta gráfica.",
        )}
      >
        <Interruptor activo={ajustes.ligero === true} color={color} alCambiar={(si) => cambiarAjustes({ ligero: si })} />
      </FilaOpcion>
      {g && (
        <>
          <FilaOpcion
            titulo={traducir("Activar POTATO MODE al abrir un juego")}
            descripcion={traducir(
              "Mientras juegas, Kestrun cierra su ventana para dejarle la memoria y el procesador al juego. Al cerrar el juego vuelve la ventana normal (si lo abriste desde POTATO MODE, sigue en POTATO MODE).",
            )}
          >
            <Interruptor
              activo={g.cerrar_ventana_al_jugar !== false}
              color={color}
              alCambiar={(si) =>
                potato({ cerrar_ventana_al_jugar: si }, () =>
                  invocar("potato_al_jugar", {
                    cerrarVentana: si,
                    cerrarChat: g.cerrar_chat_al_jugar !== false,
                  }),
                )
              }
            />
          </FilaOpcion>
          {g.cerrar_ventana_al_jugar !== false && (
            <Eleccion
              color={color}
              valor={g.plus_al_jugar === true}
              opciones={[
                { valor: false, nombre: "POTATO MODE" },
                {
                  valor: true,
                  nombre: "POTATO MODE+",
                  titulo: traducir("Reinicia Kestrun como solo lanzador mientras juegas y vuelve al cerrar el juego. Lo que sigue funcionando, abajo."),
                },
              ]}
              alElegir={(plus) =>
                potato({ plus_al_jugar: plus }, () =>
                  invocar("potato_al_jugar", {
                    cerrarVentana: true,
                    cerrarChat: g.cerrar_chat_al_jugar !== false,
                    plus,
                  }),
                )
              }
            />
          )}
          <FilaOpcion
            titulo={`${traducir("Iniciar siempre en")} POTATO MODE`}
            descripcion={
              g.potato_plus
                ? traducir("Al abrir Kestrun, entra directamente en el lanzador: todo el equipo para el juego. Abajo eliges lo que sigue funcionando.")
                : traducir(
                    "Al abrir Kestrun, entra directamente en la interfaz más sencilla: tus juegos y un botón para abrirlos, sin imágenes, sin efectos y sin chat. Las horas y las copias de tus partidas siguen funcionando. Para entrar ahora, usa el botón POTATO MODE de la barra lateral.",
                  )
            }
          >
            <Interruptor
              activo={g.potato_al_iniciar === true}
              color={color}
              alCambiar={(si) => potato({ potato_al_iniciar: si }, () => invocar("potato_al_iniciar", { activo: si, plus: g.potato_plus === true }))}
            />
          </FilaOpcion>
          {g.potato_al_iniciar && (
            <div className="fila-botones">
              <Eleccion
                color={color}
                valor={g.potato_plus === true}
                opciones={[
                  { valor: false, nombre: "POTATO MODE" },
                  { valor: true, nombre: "POTATO MODE+" },
                ]}
                alElegir={(plus) => potato({ potato_plus: plus }, () => invocar("potato_al_iniciar", { activo: true, plus }))}
              />
              <BotonFantasma
                title={g.potato_plus ? traducir("Reinicia Kestrun ahora en POTATO MODE+") : traducir("Reinicia Kestrun ahora en POTATO MODE")}
                onClick={() => void invocar(g.potato_plus ? "potato_plus_entrar" : "potato_entrar").catch(nada)}
              >
                {traducir("Reiniciar")}
              </BotonFantasma>
            </div>
          )}
          <FilaOpcion
            titulo="POTATO MODE+"
            descripcion={traducir("Solo el lanzador: todo el equipo para el juego. Mientras estés en él, solo funciona lo que elijas abajo.")}
          >
            <BotonFantasma onClick={() => void invocar("potato_plus_entrar").catch(nada)}>{traducir("Entrar")}</BotonFantasma>
          </FilaOpcion>
          <h4>{traducir("Lo que sigue funcionando en")} POTATO MODE+</h4>
          <p className="texto-tenue">
            {traducir(
              "Por defecto, todo sigue funcionando. Apaga lo que no quieras para dejarle más equipo al juego: cada cosa encendida gasta un poco. Se nota la próxima vez que entres.",
            )}
          </p>
          {EXTRAS_PLUS.map((e) => {
            const activo = extras.includes(e.clave) || (e.clave === "horas" && extras.includes("copias"));
            return (
              <FilaOpcion key={e.clave} titulo={e.clave === "replay" ? e.nombre : traducir(e.nombre)}>
                <Interruptor
                  activo={activo}
                  color={color}
                  alCambiar={(si) => {
                    const nuevos = cambiarExtraPlus(extras, e.clave, si);
                    potato({ plus_extras: nuevos }, () => invocar("potato_plus_extras", { extras: nuevos }));
                  }}
                />
              </FilaOpcion>
            );
          })}
        </>
      )}
    </Bloque>
  );
}
