// The recorder settings' sections: picture, sound, the HUD and per-game settings.
import { useEffect, useMemo, useState } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { Chip } from "../../../componentes/Chip";
import { Eleccion, FilaOpcion, Interruptor } from "../../../componentes/Controles";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { esLinux } from "../../../plataforma";
import {
  ACENTO,
  FORMATOS,
  codificadorMostrado,
  codificadorSinServir,
  formatoMostrado,
  formatoRecomendado,
  textoMb,
  type Tecla,
} from "../grabador";
import { type Ajustes, type Calculo, type EstadoGrabador, type CampoTeclaId } from "./tipos";
import { Seccion, CampoTecla, CampoTiempo, CampoMbps, Medidores, DialogoJuegos } from "./Campos";

export function SeccionImagen({
  estado,
  ajustes,
  calculo,
  cambiar,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  calculo: Calculo;
  cambiar: (p: Partial<Ajustes>) => void;
}) {
  const ofrecidos = useMemo(() => estado.formatos.map((f) => f.id), [estado.formatos]);
  const gpus = estado.sitios.filter((s) => s.id.startsWith("gpu:"));
  const cpu = estado.sitios.find((s) => s.id === "cpu");
  const codificador = codificadorMostrado(ajustes.codificador || "grafica", estado.sitios);
  const sinServir = codificadorSinServir(ajustes.codificador, estado.sitios);
  const enCpu = codificador === "cpu";
  const recomendado = formatoRecomendado(ofrecidos);
  const mostrado = formatoMostrado(ajustes.formato, ofrecidos);
  const primero = FORMATOS.find((f) => ofrecidos.includes(f.id))?.id;
  const personalizada = ajustes.calidad === "personalizada";
  const opcionesCodificador = [
    {
      valor: "grafica",
      nombre:
        gpus.length === 1 ? `${traducir("Gráfica")} · ${gpus[0].nombre}` : traducir("Gráfica (la de la pantalla del juego)"),
      titulo: gpus.length === 0 ? traducir("Tu gráfica no tiene codificador") : traducir("Recomendado"),
    },
    ...(gpus.length > 1 ? gpus.map((g) => ({ valor: g.id, nombre: g.nombre, titulo: g.formatos.join(", ") })) : []),
    // The model's full name is long enough to push the chip out of its row: it goes in the tip.
    ...(cpu
      ? [{ valor: "cpu", nombre: traducir("Procesador"), titulo: [cpu.nombre, cpu.formatos.join(", ")].filter(Boolean).join(" · ") }]
      : []),
  ];
  return (
    <Seccion titulo={traducir("Imagen")}>
      <FilaOpcion titulo={traducir("Resolución")}>
        <Eleccion
          color={ACENTO}
          valor={ajustes.resolucion}
          alElegir={(resolucion) => cambiar({ resolucion })}
          opciones={[
            { valor: "nativa", nombre: traducir("La de la pantalla") },
            { valor: "1440", nombre: "1440p" },
            { valor: "1080", nombre: "1080p" },
            { valor: "720", nombre: "720p" },
          ]}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Imágenes por segundo")}>
        <Eleccion color={ACENTO} valor={ajustes.fps} alElegir={(fps) => cambiar({ fps })} opciones={[{ valor: 30, nombre: "30" }, { valor: 60, nombre: "60" }]} />
      </FilaOpcion>
      <FilaOpcion
        titulo={traducir("Quién lo comprime")}
        descripcion={
          sinServir === "sin_grafica"
            ? traducir("Tu gráfica no tiene codificador: lo comprime el procesador")
            : sinServir === "grafica_ausente"
              ? traducir("La gráfica elegida no está en este PC: lo comprime la de la pantalla del juego")
              : undefined
        }
      >
        <div className="fila-chips" data-campo="codificador">
          {opcionesCodificador.map((o) => (
            <Chip
              key={o.valor}
              activo={codificador === o.valor}
              color={ACENTO}
              title={o.titulo}
              disabled={o.valor === "grafica" && gpus.length === 0}
              onClick={() => cambiar({ codificador: o.valor })}
            >
              {o.nombre}
            </Chip>
          ))}
        </div>
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Formato")}>
        <div className="fila-chips" data-campo="formato">
          {FORMATOS.map((f) => {
            const ofrecido = ofrecidos.includes(f.id);
            const titulo = !ofrecido
              ? enCpu
                ? traducir("El procesador no lo tiene")
                : traducir("Tu gráfica no lo tiene")
              : f.id === recomendado
                ? f.id === primero
                  ? enCpu
                    ? traducir("El mejor del procesador")
                    : traducir("El mejor de tu gráfica")
                  : traducir("Recomendado")
                : undefined;
            return (
              <Chip
                key={f.id}
                data-formato={f.id}
                activo={mostrado === f.id}
                color={ACENTO}
                disabled={!ofrecido}
                title={titulo}
                onClick={() => cambiar({ formato: f.id === recomendado ? "auto" : f.id })}
              >
                {f.nombre}
                {titulo && ofrecido && <span className="insignia">{titulo}</span>}
              </Chip>
            );
          })}
        </div>
      </FilaOpcion>
      {mostrado && (
        <p className="texto-tenue">
          {textoFormato(mostrado)} {traducir("Ocupa: {n} %", { n: Math.round((FORMATOS.find((f) => f.id === mostrado)?.factor ?? 1) * 100) })}
        </p>
      )}
      <FilaOpcion titulo={traducir("Calidad")}>
        <Eleccion
          color={ACENTO}
          valor={ajustes.calidad}
          alElegir={(calidad) =>
            cambiar(
              calidad === "personalizada" && !(ajustes.mbps && ajustes.mbps > 0)
                ? { calidad, mbps: calculo.mbps_normal ?? 0 }
                : { calidad },
            )
          }
          opciones={[
            { valor: "baja", nombre: traducir("Baja") },
            { valor: "normal", nombre: traducir("Normal") },
            { valor: "alta", nombre: traducir("Alta") },
            { valor: "ultra", nombre: traducir("Ultra") },
            { valor: "personalizada", nombre: traducir("Personalizada") },
          ]}
        />
      </FilaOpcion>
      {personalizada && (
        <FilaOpcion titulo={traducir("Mbps del vídeo")}>
          <CampoMbps calculo={calculo} ajustes={ajustes} alCambiar={(mbps) => cambiar({ mbps })} />
        </FilaOpcion>
      )}
      <FilaOpcion
        titulo={traducir("Que el HUD y la mirilla salgan en las grabaciones")}
        descripcion={esLinux ? traducir("En Linux, el HUD y la mirilla salen siempre en las grabaciones: el sistema no deja sacarlos de la captura de pantalla.") : undefined}
      >
        <Interruptor activo={ajustes.hud_en_grabacion} color={ACENTO} alCambiar={(hud_en_grabacion) => cambiar({ hud_en_grabacion })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Compresión")}>
        <div className="fila-chips">
          <Chip activo={!personalizada && ajustes.qp_constante} color={ACENTO} disabled={personalizada} onClick={() => cambiar({ qp_constante: true })}>
            {traducir("QP constante")}
          </Chip>
          <Chip activo={personalizada || !ajustes.qp_constante} color={ACENTO} onClick={() => cambiar({ qp_constante: false })}>
            {traducir("Tasa fija")}
          </Chip>
        </div>
      </FilaOpcion>
    </Seccion>
  );
}

export function textoFormato(id: string): string {
  // Each text is written out so the table check finds it.
  if (id === "av1")
    return traducir(
      "El mejor: con la misma calidad ocupa la mitad que H.264. Se ve en VLC, en los navegadores y en los móviles nuevos; en Windows necesita la «Extensión de vídeo AV1» de Microsoft Store y en algunas apps o móviles viejos puede no verse.",
    );
  if (id === "hevc")
    return traducir(
      "Ocupa un 40 % menos que H.264. En Windows necesita la «Extensión de vídeo HEVC» de Microsoft Store y muchos navegadores y webs no lo reproducen.",
    );
  return traducir("El más compatible: se ve en todas partes (móviles, WhatsApp, cualquier web o editor), pero ocupa el doble que AV1.");
}

export function SeccionSonido({
  estado,
  ajustes,
  cambiar,
  otrasDe,
  ponTecla,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  cambiar: (p: Partial<Ajustes>) => void;
  otrasDe: (c: CampoTeclaId) => Tecla[];
  ponTecla: (c: CampoTeclaId) => (t: Tecla) => void;
}) {
  const fuentes: [keyof Ajustes, string][] = [
    ["audio_juego", traducir("Juego")],
    ["audio_discord", "Discord"],
    ["audio_micro", traducir("Micro")],
    ["audio_resto", traducir("Resto del PC")],
  ];
  return (
    <Seccion titulo={traducir("Sonido")}>
      <FilaOpcion titulo={traducir("Pistas")}>
        <Eleccion
          color={ACENTO}
          valor={ajustes.pistas_separadas}
          alElegir={(pistas_separadas) => cambiar({ pistas_separadas })}
          opciones={[
            { valor: true, nombre: traducir("Por separado") },
            { valor: false, nombre: traducir("1 pista") },
          ]}
        />
      </FilaOpcion>
      {fuentes.map(([campo, nombre]) => (
        <FilaOpcion key={campo} titulo={nombre}>
          <Interruptor activo={ajustes[campo] === true} color={ACENTO} alCambiar={(v) => cambiar({ [campo]: v } as Partial<Ajustes>)} />
        </FilaOpcion>
      ))}
      {ajustes.audio_micro && (
        <>
          <FilaOpcion titulo={traducir("Quitar el ruido de fondo del micro")}>
            <Interruptor activo={ajustes.micro_limpio !== false} color={ACENTO} alCambiar={(micro_limpio) => cambiar({ micro_limpio })} />
          </FilaOpcion>
          <FilaOpcion
            titulo={traducir("Silenciar el micro")}
            descripcion={estado.micro_silenciado ? traducir("Ahora está silenciado. Vuelve a pulsar la tecla para encenderlo.") : undefined}
          >
            <CampoTecla nombre="tecla_micro" valor={ajustes.tecla_micro} otras={otrasDe("tecla_micro")} ocupada={estado.tecla_micro_ocupada} alCambiar={ponTecla("tecla_micro")} />
          </FilaOpcion>
        </>
      )}
      <FilaOpcion titulo={traducir("Volumen")} />
      <Medidores ajustes={ajustes} cambiar={cambiar} />
    </Seccion>
  );
}

export function SeccionHud({ estado, alCambiar }: { estado: EstadoGrabador; alCambiar: (datos: string[]) => void }) {
  const [hud, setHud] = useState(estado.hud);
  const elementos: [string, string][] = [
    ["directo", traducir("En directo")],
    ["grabando", traducir("Grabando y su tiempo")],
    ["libre", traducir("Espacio libre")],
    ["clip", traducir("Clip guardado")],
    ["escritorio", traducir("También en el escritorio")],
  ];
  return (
    <Seccion titulo={traducir("En el juego")}>
      {elementos.map(([id, nombre]) => (
        <FilaOpcion key={id} titulo={nombre}>
          <Interruptor
            activo={hud.includes(id)}
            color={ACENTO}
            alCambiar={(si) => {
              const nuevo = si ? [...hud.filter((x) => x !== id), id] : hud.filter((x) => x !== id);
              setHud(nuevo);
              alCambiar(nuevo);
            }}
          />
        </FilaOpcion>
      ))}
    </Seccion>
  );
}

export function PorJuego({ ajustes, calculo, cambiar }: { ajustes: Ajustes; calculo: Calculo; cambiar: (p: Partial<Ajustes>) => void }) {
  const [nombres, setNombres] = useState<Record<string, string>>({});
  const [eligiendo, setEligiendo] = useState(false);
  useEffect(() => {
    invocar("listar_juegos")
      .then((j) => setNombres(Object.fromEntries((Array.isArray(j) ? j : []).map((x) => [x.id, x.nombre]))))
      .catch(() => {});
  }, []);
  const porSegundo = calculo.mb_clip != null && calculo.segundos > 0 ? calculo.mb_clip / calculo.segundos : null;
  const ids = Object.keys(ajustes.por_juego);
  return (
    <div className="replay-por-juego">
      <FilaOpcion titulo={traducir("Tiempo propio de algunos juegos")}>
        <BotonFantasma onClick={() => setEligiendo(true)}>{traducir("Elegir")}</BotonFantasma>
      </FilaOpcion>
      {ids.map((id) => (
        <FilaOpcion key={id} titulo={nombres[id] ?? id} descripcion={porSegundo === null ? undefined : `≈ ${textoMb(porSegundo * ajustes.por_juego[id])}`}>
          <CampoTiempo
            nombre={nombres[id] ?? id}
            segundos={ajustes.por_juego[id]}
            alCambiar={(s) => cambiar({ por_juego: { ...ajustes.por_juego, [id]: s } })}
          />
        </FilaOpcion>
      ))}
      {eligiendo && (
        <DialogoJuegos
          titulo={traducir("Tiempo propio de algunos juegos")}
          elegidos={ids}
          alCerrar={(lista) => {
            setEligiendo(false);
            cambiar({ por_juego: Object.fromEntries(lista.map((id) => [id, ajustes.por_juego[id] ?? ajustes.segundos])) });
          }}
        />
      )}
    </div>
  );
}
