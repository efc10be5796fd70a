// Options, Savevyr: when, how many and where save copies are made.
import { useState } from "react";
import { BotonFantasma } from "../../componentes/Botones";
import { Eleccion, FilaOpcion, Interruptor } from "../../componentes/Controles";
import { traducir } from "../../idioma";
import { invocar } from "../../puente";
import { usarNubesDisponibles } from "../paginas/nube";
import { avisoQuedan } from "../paginas/savevyr";
import { type EstadoSavevyr, nada, type PropsSeccion, Bloque } from "./comun";

export function SeccionSavevyr(p: PropsSeccion) {
  const s = p.savevyr;
  const [exclusiones, setExclusiones] = useState(s?.exclusiones ?? "");
  const [quedan, setQuedan] = useState<string | null>(null);
  const nubes = usarNubesDisponibles();
  if (!s) return null;
  const color = "#ff4d5e";
  const extra = (cambio: Partial<EstadoSavevyr>) => {
    p.setSavevyr({ ...s, ...cambio });
    void invocar("savevyr_extra", { cambio }).catch(nada);
  };
  const alCerrarConfig = (cambio: { al_cerrar?: boolean; config?: boolean }) => {
    const nuevo = { ...s, ...cambio };
    p.setSavevyr(nuevo);
    void invocar("savevyr_cambiar", { alCerrar: nuevo.al_cerrar === true, config: nuevo.config === true }).catch(nada);
  };
  const porJuego = s.copias_por_juego ?? 10;
  const nube = s.copias_nube ?? 0;
  const guardarExclusiones = () => {
    if (exclusiones !== (s.exclusiones ?? "")) extra({ exclusiones });
  };
  return (
    <Bloque titulo="Savevyr" color={color}>
      <FilaOpcion titulo={traducir("Carpeta de las copias")} descripcion={<code>{s.carpeta}</code>}>
        <BotonFantasma
          onClick={() =>
            void invocar("savevyr_elegir_carpeta").then((c) => {
              if (!c) return;
              p.setSavevyr({ ...s, carpeta: c.carpeta });
              setQuedan(avisoQuedan(c));
            }, nada)
          }
        >
          {traducir("Cambiar")}
        </BotonFantasma>
        <BotonFantasma onClick={() => void invocar("savevyr_abrir_copias").catch(nada)}>{traducir("Abrir")}</BotonFantasma>
      </FilaOpcion>
      {quedan && (
        <p className="texto-aviso" role="note" data-aviso="quedan">
          {quedan}
        </p>
      )}
      <FilaOpcion titulo={traducir("Copia al cerrar el juego")} descripcion={traducir("Kestrun guarda tu partida sola cada vez que cierras un juego.")}>
        <Interruptor activo={s.al_cerrar === true} color={color} alCambiar={(si) => alCerrarConfig({ al_cerrar: si })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Incluir la configuración")} descripcion={traducir("Gráficos, controles y teclas del juego. Nunca registros ni cachés.")}>
        <Interruptor activo={s.config === true} color={color} alCambiar={(si) => alCerrarConfig({ config: si })} />
      </FilaOpcion>
      <FilaOpcion
        titulo={traducir("Protección contra partidas dañadas")}
        descripcion={traducir("Si una copia automática sale mucho más pequeña, se guardan también las viejas.")}
      >
        <Interruptor activo={s.anti_corrupcion !== false} color={color} alCambiar={(si) => extra({ anti_corrupcion: si })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Copias que se guardan por juego")} tituloAyuda={traducir("Al pasar de ahí, se borra la más vieja.")}>
        <Eleccion
          color={color}
          valor={porJuego}
          opciones={[1, 2, 3, 5, 10].map((n) => ({ valor: n, nombre: String(n) }))}
          alElegir={(n) => extra({ copias_por_juego: n })}
        />
      </FilaOpcion>
      {nubes !== null && nubes.length > 0 && (
        <FilaOpcion
          titulo={traducir("Copias que se guardan en la nube")}
          tituloAyuda={traducir("Nunca más que en el PC. En cada juego se puede cambiar en sus partidas.")}
        >
          <Eleccion
            color={color}
            valor={nube}
            opciones={[
              { valor: 0, nombre: traducir("Como en el PC") },
              ...[1, 2, 3, 5].filter((n) => n < porJuego || n === nube).map((n) => ({ valor: n, nombre: String(n) })),
            ]}
            alElegir={(n) => extra({ copias_nube: n })}
          />
        </FilaOpcion>
      )}
      <FilaOpcion
        titulo={traducir("Copia durante la partida")}
        tituloAyuda={traducir("Para juegos que dejas abiertos horas (MMO, supervivencia...).")}
      >
        <Eleccion
          color={color}
          valor={s.periodica_min ?? 0}
          opciones={[
            { valor: 0, nombre: traducir("No") },
            { valor: 15, nombre: "15 min" },
            { valor: 30, nombre: "30 min" },
            { valor: 60, nombre: "1 h" },
          ]}
          alElegir={(n) => extra({ periodica_min: n })}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Compresión")} tituloAyuda={traducir("Máxima ocupa menos, pero tarda un poco más.")}>
        <Eleccion
          color={color}
          valor={s.compresion ?? "normal"}
          opciones={[
            { valor: "rapida", nombre: traducir("Rápida") },
            { valor: "normal", nombre: traducir("Normal") },
            { valor: "maxima", nombre: traducir("Máxima") },
          ]}
          alElegir={(c) => extra({ compresion: c })}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("No copiar nunca")} descripcion={traducir("Separado por comas. * vale por cualquier texto.")}>
        <input
          className="campo-texto"
          value={exclusiones}
          placeholder="*.bak, Screenshots, *.mp4"
          onChange={(e) => setExclusiones(e.target.value)}
          onBlur={guardarExclusiones}
          onKeyDown={(e) => {
            if (e.key === "Enter") guardarExclusiones();
          }}
        />
      </FilaOpcion>
      <BotonFantasma
        onClick={() => {
          p.cerrar();
          p.irA("savevyr");
        }}
      >
        {traducir("Ir a Savevyr")}
      </BotonFantasma>
    </Bloque>
  );
}
