// Options, Controller and Playvyr: the pad's buttons and the couch mode.
import { EditorLista, Eleccion, FilaOpcion, Interruptor } from "../../componentes/Controles";
import { traducir } from "../../idioma";
import { ESTILOS_PERSONALES, FILAS_PLAYVYR, NOMBRES_FAMILIA, OPCIONES_MANDO, ORDENES_PLAYVYR, apartadosPlayvyr } from "../../mando";
import { type PropsSeccion, Bloque } from "./comun";

export function SeccionMando(p: PropsSeccion) {
  const { ajustes, cambiarAjustes } = p;
  const color = "#ff9000";
  const personal: { estilo: string; intercambiar: boolean } = {
    estilo: ajustes.mandoPersonal?.estilo ?? "xbox",
    intercambiar: ajustes.mandoPersonal?.intercambiar === true,
  };
  const pv = (ajustes.playVyr ?? {}) as Record<string, unknown>;
  const cambiarPv = (cambio: Record<string, unknown>) => cambiarAjustes({ playVyr: { ...pv, ...cambio } });
  const lista = (v: unknown) => (Array.isArray(v) ? (v as string[]) : []);
  const apartados = apartadosPlayvyr();
  return (
    <>
      <Bloque titulo={traducir("Mando")} color={color}>
        <FilaOpcion
          titulo={traducir("Botones que se muestran")}
          descripcion={traducir("En Playvyr. En automático, Kestrun detecta lo que estás usando (teclado, mando de Xbox, PlayStation o Switch).")}
        >
          <Eleccion
            color={color}
            valor={ajustes.mando}
            opciones={OPCIONES_MANDO.map((o) => ({ valor: o.valor, nombre: traducir(o.nombre) }))}
            alElegir={(mando) => cambiarAjustes({ mando })}
          />
        </FilaOpcion>
        {ajustes.mando === "personalizado" && (
          <>
            <FilaOpcion titulo={traducir("Dibujo de los botones")} descripcion={traducir("Cómo se ven los botones en pantalla (A/B, ✕/○…).")}>
              <Eleccion
                color={color}
                valor={personal.estilo}
                opciones={ESTILOS_PERSONALES.map((f) => ({ valor: f as string, nombre: NOMBRES_FAMILIA[f] }))}
                alElegir={(estilo) => cambiarAjustes({ mandoPersonal: { ...personal, estilo } })}
              />
            </FilaOpcion>
            <FilaOpcion
              titulo={traducir("Intercambiar aceptar y volver")}
              descripcion={traducir("Para jugar con el botón de la derecha como aceptar (como en Switch o en Japón) o al revés.")}
            >
              <Interruptor
                activo={personal.intercambiar === true}
                color={color}
                alCambiar={(si) => cambiarAjustes({ mandoPersonal: { ...personal, intercambiar: si } })}
              />
            </FilaOpcion>
          </>
        )}
      </Bloque>
      <Bloque titulo="Playvyr" color={color}>
        <FilaOpcion titulo={traducir("Mostrar")} descripcion={traducir("Qué juegos salen en Playvyr.")}>
          <Eleccion
            color={color}
            valor={pv.todos === true}
            opciones={[
              { valor: false, nombre: traducir("Solo instalados") },
              { valor: true, nombre: traducir("Todos los juegos") },
            ]}
            alElegir={(todos) => cambiarPv({ todos })}
          />
        </FilaOpcion>
        <FilaOpcion titulo={traducir("Ordenar la biblioteca")}>
          <Eleccion
            color={color}
            valor={typeof pv.orden === "string" ? pv.orden : "nombre"}
            opciones={ORDENES_PLAYVYR.map((o) => ({ valor: o.valor, nombre: traducir(o.nombre) }))}
            alElegir={(orden) => cambiarPv({ orden })}
          />
        </FilaOpcion>
        <FilaOpcion
          titulo={traducir("Una pestaña por tienda")}
          descripcion={traducir("Además de «Todos», una pestaña para cada tienda en la que tengas juegos.")}
        >
          <Interruptor activo={pv.porTiendas !== false} color={color} alCambiar={(si) => cambiarPv({ porTiendas: si })} />
        </FilaOpcion>
      </Bloque>
      <Bloque titulo={traducir("Filas de Playvyr")} color={color}>
        <p className="texto-tenue">{traducir("Quita las filas que no quieras y cambia su orden con las flechas. La biblioteca entera siempre sale.")}</p>
        {(pv.filasOrden !== undefined || pv.filasOcultas !== undefined) && (
          <button type="button" className="enlace" onClick={() => cambiarPv({ filasOrden: undefined, filasOcultas: undefined })}>
            {traducir("Como al principio")}
          </button>
        )}
        <EditorLista
          elementos={FILAS_PLAYVYR}
          orden={lista(pv.filasOrden)}
          ocultos={lista(pv.filasOcultas)}
          alCambiar={(filasOrden, filasOcultas) => cambiarPv({ filasOrden, filasOcultas })}
        />
      </Bloque>
      <Bloque titulo={traducir("Menú «Ir a…» de Playvyr")} color={color}>
        <p className="texto-tenue">
          {traducir("Los apartados a los que puedes saltar desde el menú de Playvyr (botón Menú/Start): quita los que no uses y ordénalos.")}
        </p>
        {(pv.apartadosOrden !== undefined || pv.apartadosOcultos !== undefined) && (
          <button type="button" className="enlace" onClick={() => cambiarPv({ apartadosOrden: undefined, apartadosOcultos: undefined })}>
            {traducir("Como al principio")}
          </button>
        )}
        <EditorLista
          elementos={apartados.map((a) => ({ ...a, sinTraducir: /vyr$/.test(a.nombre) || a.nombre === "Chat" }))}
          orden={lista(pv.apartadosOrden)}
          ocultos={lista(pv.apartadosOcultos)}
          alCambiar={(apartadosOrden, apartadosOcultos) => cambiarPv({ apartadosOrden, apartadosOcultos })}
        />
      </Bloque>
    </>
  );
}
