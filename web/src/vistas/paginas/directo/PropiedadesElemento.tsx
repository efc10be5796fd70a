// The selected element's properties: where it sits, its key, and what each kind of element offers
// (camera, image, text, chat, alerts, the "back soon" screen).
import { useEffect, useState } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import { traducir } from "../../../idioma";
import { esWindows } from "../../../plataforma";
import { invocar } from "../../../puente";
import { Deslizador, Muestras, Opcion } from "./CamposEscenas";
import { FiltroChat } from "./ChatEnPantalla";
import type { EditorTecla } from "./PaginaDirectos";
import { ETIQUETA_TIPO, colocar, minutosDeCampo, type Rincon } from "./reglas";
import type { Elemento, EscenaPropia, Escenas } from "./tipos";
import type { Directo } from "./usarDirecto";

const RINCONES: [Rincon, string][] = [
  ["arriba-izquierda", "Arriba a la izquierda"],
  ["arriba-derecha", "Arriba a la derecha"],
  ["abajo-izquierda", "Abajo a la izquierda"],
  ["abajo-derecha", "Abajo a la derecha"],
  ["todo", "Toda la imagen"],
];
const TAMANOS: Partial<Record<Elemento["tipo"], [number, number]>> = { texto: [0.02, 0.25], chat: [0.012, 0.06], alertas: [0.02, 0.1] };

export function PropiedadesElemento(p: {
  el: Elemento;
  posicion: number;
  escena: EscenaPropia;
  escenas: Escenas;
  comun: boolean;
  d: Directo;
  editorTecla?: EditorTecla;
  chocan: string[];
  cambiar: (parche: Partial<Elemento>, mandar?: boolean) => void;
  mandar: () => void;
  elegirImagen: (alElegir: (ruta: string) => void) => void;
}) {
  const { el, cambiar, mandar, d } = p;
  const [minutos, setMinutos] = useState(String(el.minutos ?? 0));
  useEffect(() => setMinutos(String(el.minutos ?? 0)), [el.minutos]);
  const alertas = p.escenas.alertas ?? { seguidores: true, suscripciones: true, segundos: 6 };
  const enviarAlertas = (parche: Partial<typeof alertas>, mandarYa = true) => {
    const nuevas = { ...p.escenas, alertas: { ...alertas, ...parche } };
    if (mandarYa) d.enviarEscenas(nuevas);
    else d.verEscenas(nuevas);
  };
  const cambiable = !!d.estado?.activo || !!d.estado?.probando;
  const tam = TAMANOS[el.tipo];
  const errorCamara = el.on ? d.estado?.camara_errores.find(([id]) => id === el.camara)?.[1] : undefined;
  const teclasEnUso = [
    ...Object.values(p.escenas.teclas),
    ...p.escenas.propias.flatMap((s) => s.elementos.filter((x, i) => !(s.id === p.escena.id && i === p.posicion) && x.tecla && x.tecla.vk !== 0).map((x) => x.tecla!)),
  ];
  return (
    <div className="editor-elemento-props" data-propiedades={el.tipo}>
      <h4>{traducir(ETIQUETA_TIPO[el.tipo])}</h4>
      <div className="fila-botones">
        {RINCONES.map(([r, t]) => (
          <BotonFantasma key={r} data-colocar={r} onClick={() => cambiar(colocar(el, r))}>
            {traducir(t)}
          </BotonFantasma>
        ))}
      </div>
      {p.editorTecla && p.comun && (
        <Opcion titulo={traducir("Tecla para enseñarla u ocultarla (en directo o con «Ver cómo queda»)")}>
          {p.editorTecla({
            valor: el.tecla ?? null,
            alCambiar: (t) => cambiar({ tecla: t && t.vk !== 0 ? t : null }),
            ocupada: p.chocan.includes(`${p.escena.id}/${p.posicion}`),
            enUso: teclasEnUso,
            nombre: ETIQUETA_TIPO[el.tipo],
          })}
          {el.tecla && <BotonFantasma onClick={() => cambiar({ tecla: null })}>{traducir("Quitar")}</BotonFantasma>}
        </Opcion>
      )}
      {el.recorte.some((n) => n > 0) && (
        <p className="directo-nota" data-recorte>
          {traducir("Lleva el recorte que tenía en OBS")} <BotonFantasma onClick={() => cambiar({ recorte: [0, 0, 0, 0] })}>{traducir("Quitar")}</BotonFantasma>
        </p>
      )}
      {el.tipo === "repeticion" && <p className="texto-suave">{traducir("Colócala donde quieras ver la repetición. Solo se ve mientras se repite un clip; el resto del tiempo no ocupa nada.")}</p>}
      {(el.tipo === "pantalla" || el.tipo === "repeticion") && (
        <Opcion titulo={traducir("Recortarla para llenar el hueco (si no, entera con bandas)")}>
          <Interruptor activo={el.recortar} alCambiar={(si) => cambiar({ recortar: si })} />
        </Opcion>
      )}
      {el.tipo === "camara" && (
        <>
          <div className="fila-botones">
            <select value={el.camara} onChange={(e) => cambiar({ camara: e.target.value })} aria-label={traducir("Cámara")}>
              <option value="">{traducir("Sin cámara")}</option>
              {d.camaras.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.nombre}
                </option>
              ))}
            </select>
            <BotonFantasma onClick={() => void d.leerCamaras()}>{traducir("Buscar otra vez")}</BotonFantasma>
          </div>
          {d.camaras.length === 0 && <p className="texto-suave">{esWindows ? traducir("Windows no ve ninguna cámara. Conéctala y pulsa «Buscar otra vez».") : traducir("No se ve ninguna cámara. Conéctala y pulsa «Buscar otra vez».")}</p>}
          {el.camara && d.camaras.length > 0 && !d.camaras.some((c) => c.id === el.camara) && <p className="texto-aviso">{traducir("Esta cámara no está conectada.")}</p>}
          {errorCamara && <p className="texto-error">{errorCamara}</p>}
          <p className="texto-suave">{traducir("Los clips y las grabaciones siguen sin ella. Si no juegas («Just Chatting», arte, música…), ponla en toda la imagen.")}</p>
        </>
      )}
      {el.tipo === "imagen" && (
        <BotonFantasma onClick={() => p.elegirImagen((r) => cambiar({ imagen: r }))}>{el.imagen ? traducir("Elegir otra imagen") : traducir("Elegir una imagen (PNG o JPG)")}</BotonFantasma>
      )}
      {(el.tipo === "camara" || el.tipo === "imagen") && (
        <>
          <Opcion titulo={traducir("Esquinas redondeadas")}>
            <Interruptor activo={el.redonda} alCambiar={(si) => cambiar({ redonda: si })} />
          </Opcion>
          <div>{traducir("Marco")}</div>
          <Muestras valor={el.marco} sinColor={traducir("Sin marco")} alElegir={(c) => cambiar({ marco: c })} />
        </>
      )}
      {el.tipo === "texto" && (
        <>
          <textarea data-campo="texto" rows={2} maxLength={200} value={el.texto} onChange={(e) => cambiar({ texto: e.target.value }, false)} onBlur={mandar} />
          <Opcion titulo={traducir("Negrita")}>
            <Interruptor activo={el.negrita} alCambiar={(si) => cambiar({ negrita: si })} />
          </Opcion>
          <div className="fila-botones">
            {traducir("Alineado")}
            {["Izquierda", "Centro", "Derecha"].map((t, i) => (
              <BotonFantasma key={t} aria-pressed={el.alinear === i} onClick={() => cambiar({ alinear: i })}>
                {traducir(t)}
              </BotonFantasma>
            ))}
          </div>
        </>
      )}
      {tam && (
        <>
          <Opcion titulo={traducir("Tamaño de la letra")}>
            <Deslizador valor={el.tam} min={tam[0]} max={tam[1]} paso={0.002} alCambiar={(n) => cambiar({ tam: n }, false)} alSoltar={mandar} />
          </Opcion>
          <div>{traducir("Color")}</div>
          <Muestras valor={el.color} alElegir={(c) => cambiar({ color: c })} />
        </>
      )}
      {el.tipo === "chat" && (
        <>
          <Opcion titulo={traducir("Caja oscura detrás")}>
            <Interruptor activo={el.fondo} alCambiar={(si) => cambiar({ fondo: si })} />
          </Opcion>
          {el.fondo && (
            <>
              <Opcion titulo={traducir("Lo oscura que es")}>
                <Deslizador valor={el.opacidad ?? 0.45} min={0.1} max={1} paso={0.05} alCambiar={(n) => cambiar({ opacidad: n }, false)} alSoltar={mandar} />
              </Opcion>
              <Opcion titulo={traducir("Una burbuja por mensaje, en vez de una caja")}>
                <Interruptor activo={!!el.burbujas} alCambiar={(si) => cambiar({ burbujas: si })} />
              </Opcion>
            </>
          )}
          <Opcion titulo={traducir("Logo o texto de la plataforma delante")}>
            <Interruptor activo={el.logo !== false} alCambiar={(si) => cambiar({ logo: si })} />
          </Opcion>
          <Opcion titulo={traducir("Cada nombre con su color")}>
            <Interruptor activo={el.color_nombres !== false} alCambiar={(si) => cambiar({ color_nombres: si })} />
          </Opcion>
          <div className="fila-botones">
            {traducir("Los mensajes se van solos")}
            {(
              [
                [0, "Nunca"],
                [15, "15 s"],
                [30, "30 s"],
                [60, "1 min"],
                [120, "2 min"],
              ] as const
            ).map(([s, t]) => (
              <BotonFantasma key={s} aria-pressed={(el.segundos ?? 0) === s} onClick={() => cambiar({ segundos: s })}>
                {s === 0 ? traducir(t) : t}
              </BotonFantasma>
            ))}
          </div>
          {!p.escenas.chat.twitch && <p className="texto-suave">{traducir("Escribe tu canal de Twitch en «Chat en pantalla» (más abajo) para que salgan los mensajes.")}</p>}
          <FiltroChat escenas={p.escenas} d={d} />
        </>
      )}
      {el.tipo === "alertas" && (
        <div data-alertas>
          <Opcion titulo={traducir("Caja oscura detrás")}>
            <Interruptor activo={el.fondo} alCambiar={(si) => cambiar({ fondo: si })} />
          </Opcion>
          <Opcion titulo={traducir("Seguidores nuevos")}>
            <Interruptor activo={alertas.seguidores} alCambiar={(si) => enviarAlertas({ seguidores: si })} />
          </Opcion>
          <Opcion titulo={traducir("Suscripciones y regalos")}>
            <Interruptor activo={alertas.suscripciones} alCambiar={(si) => enviarAlertas({ suscripciones: si })} />
          </Opcion>
          <Opcion titulo={traducir("Segundos en pantalla")}>
            <Deslizador valor={alertas.segundos} min={3} max={20} paso={1} alCambiar={(n) => enviarAlertas({ segundos: n }, false)} alSoltar={mandar} />{" "}
            {traducir("{n} s", { n: alertas.segundos })}
          </Opcion>
          <BotonFantasma disabled={!cambiable} onClick={() => invocar("replay_directo_alerta_probar").catch((e) => d.ponerError(e))}>
            {traducir("Probar alerta")}
          </BotonFantasma>
          {!cambiable && <span className="texto-suave"> {traducir("Pulsa «Ver cómo queda» para probarla.")}</span>}
          <p className="texto-suave">
            {traducir(
              "Salen mientras emites en Twitch o Kick, con la sesión iniciada en esa plataforma (en Ajustes → Conexiones). Si la iniciaste antes de esta versión, vuelve a iniciarla para dar el permiso.",
            )}
          </p>
          {(d.estado?.alertas ?? []).map((a) => {
            const plataforma = a.plataforma === "kick" ? "Kick" : "Twitch";
            return (
              <p key={a.plataforma} className={a.error ? "texto-error" : "texto-suave"}>
                {a.error
                  ? traducir("Las alertas de {plataforma} no conectan: {error}", { plataforma, error: a.error })
                  : a.conectado
                    ? traducir("Alertas de {plataforma} conectadas.", { plataforma })
                    : traducir("Conectando las alertas de {plataforma}…", { plataforma })}
              </p>
            );
          })}
        </div>
      )}
      {el.tipo === "vuelvo" && (
        <>
          <input maxLength={40} placeholder={traducir("Ahora vuelvo")} value={el.texto} onChange={(e) => cambiar({ texto: e.target.value }, false)} onBlur={mandar} />
          <input
            maxLength={90}
            placeholder={traducir("Algo más, si quieres (por ejemplo: «Vuelvo en 5 minutos»)")}
            value={el.mensaje ?? ""}
            onChange={(e) => cambiar({ mensaje: e.target.value }, false)}
            onBlur={mandar}
          />
          <Opcion titulo={traducir("Cuenta atrás al ponerla (minutos; 0 = sin cuenta atrás)")}>
            <input
              className="directo-numero"
              data-campo="minutos"
              inputMode="numeric"
              value={minutos}
              onChange={(e) => setMinutos(e.target.value)}
              onBlur={() => {
                const n = minutosDeCampo(minutos);
                setMinutos(String(n));
                cambiar({ minutos: n });
              }}
            />
          </Opcion>
          <Opcion titulo={traducir("«Directo hecho con Vornelle Kestrun», pequeño abajo a la derecha")}>
            <Interruptor activo={el.marca !== false} alCambiar={(si) => cambiar({ marca: si })} />
          </Opcion>
        </>
      )}
    </div>
  );
}
