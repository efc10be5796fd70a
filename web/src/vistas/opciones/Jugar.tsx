// Options, While playing: what happens when a game starts and ends.
import { FilaOpcion, Interruptor } from "../../componentes/Controles";
import { traducir } from "../../idioma";
import { invocar, type ArgumentosDe } from "../../puente";
import { type General, type PropsSeccion, Bloque } from "./comun";

export function SeccionJugar(p: PropsSeccion) {
  const g = p.general;
  if (!g) return null;
  const cerrarVentana = g.cerrar_ventana_al_jugar !== false;
  const cerrarChat = g.cerrar_chat_al_jugar !== false;
  const cambiar = (nuevo: General, args: ArgumentosDe<"potato_al_jugar">) => {
    p.setGeneral({ ...g, ...nuevo });
    invocar("potato_al_jugar", args).catch(() => void p.leerGeneral());
  };
  return (
    <Bloque titulo={traducir("Al jugar")} color="#2ee6a0">
      <p className="texto-tenue">
        {traducir(
          "Mientras juegas, Kestrun cierra su ventana para dejarle toda la memoria y el procesador al juego (las horas, las copias, el HUD y la mirilla siguen funcionando) y vuelve tal como estaba al cerrarlo. Si lo necesitas mientras juegas, ábrelo desde el icono de la bandeja.",
        )}
      </p>
      <FilaOpcion
        titulo={traducir("Cerrar la ventana de Kestrun")}
        descripcion={traducir("Recomendado: así el juego tiene más memoria y procesador. Si lo apagas, Kestrun se queda abierto como estaba.")}
      >
        <Interruptor
          activo={cerrarVentana}
          color="#2ee6a0"
          alCambiar={(si) => cambiar({ cerrar_ventana_al_jugar: si }, { cerrarVentana: si, cerrarChat })}
        />
      </FilaOpcion>
      {cerrarVentana && (
        <FilaOpcion
          titulo={traducir("Desconectar el chat (Discord y Steam)")}
          descripcion={traducir(
            "Si lo apagas, el chat sigue conectado mientras juegas (también las llamadas de voz). Con el chat dentro de la ventana de Kestrun, la ventana se queda abierta mientras haya un chat conectado; con el chat en su propia ventana, solo se cierra la de Kestrun.",
          )}
        >
          <Interruptor
            activo={cerrarChat}
            color="#2ee6a0"
            alCambiar={(si) => cambiar({ cerrar_chat_al_jugar: si }, { cerrarVentana: true, cerrarChat: si })}
          />
        </FilaOpcion>
      )}
      {cerrarVentana && cerrarChat && (
        <FilaOpcion
          titulo={traducir("Volver a conectar el chat al cerrar el juego")}
          descripcion={traducir(
            "Al cerrar el juego, Discord y Steam vuelven a conectarse solos, en segundo plano y sin abrir el chat, si estaban conectados. Apagado, se quedan desconectados hasta que los conectes tú.",
          )}
        >
          <Interruptor
            activo={g.reconectar_chat === true}
            color="#2ee6a0"
            alCambiar={(si) => cambiar({ reconectar_chat: si }, { cerrarVentana: true, cerrarChat: true, reconectar: si })}
          />
        </FilaOpcion>
      )}
      <FilaOpcion
        titulo={traducir("Mostrar en Discord a qué juegas")}
        descripcion={traducir(
          "Solo mientras juegas: tu estado de Discord pone el juego (por ejemplo «CS2 en Vornelle Kestrun») y el tiempo que llevas. Sin ningún juego abierto no sale nada.",
        )}
      >
        <Interruptor
          activo={g.discord !== false}
          color="#2ee6a0"
          alCambiar={(si) => {
            p.setGeneral({ ...g, discord: si });
            invocar("discord_cambiar", { activo: si }).catch(() => void p.leerGeneral());
          }}
        />
      </FilaOpcion>
    </Bloque>
  );
}
