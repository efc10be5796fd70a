// The chat's settings shared by every scene: which messages stay out, the Twitch channel it reads,
// and the box drawn over the game on the user's own screen.
import { useEffect, useRef, useState } from "react";
import { Interruptor } from "../../../componentes/Controles";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { Deslizador, Muestras, Opcion } from "./CamposEscenas";
import { LineasChat } from "./ChatDirecto";
import { CHAT_PAGINA_MS, colorPlataforma, estirarCaja, moverCaja, type Esquina, type Rect } from "./reglas";
import type { Chat, Escenas, MensajeChat } from "./tipos";
import type { Directo } from "./usarDirecto";

export function FiltroChat({ escenas, d }: { escenas: Escenas; d: Directo }) {
  const f = escenas.chat.filtro;
  const poner = (parche: Partial<typeof f>, mandarYa = true) => {
    const nuevas = { ...escenas, chat: { ...escenas.chat, filtro: { ...f, ...parche } } };
    if (mandarYa) d.enviarEscenas(nuevas);
    else d.verEscenas(nuevas);
  };
  return (
    <div className="directo-filtro" data-filtro>
      <h4>{traducir("Qué mensajes no salen")}</h4>
      <Opcion titulo={traducir("Comandos (los que empiezan por «!»)")}>
        <Interruptor activo={f.comandos} alCambiar={(si) => poner({ comandos: si })} />
      </Opcion>
      <Opcion titulo={traducir("Enlaces")}>
        <Interruptor activo={f.enlaces} alCambiar={(si) => poner({ enlaces: si })} />
      </Opcion>
      <Opcion titulo={traducir("Bots conocidos (Nightbot, StreamElements…)")}>
        <Interruptor activo={f.bots} alCambiar={(si) => poner({ bots: si })} />
      </Opcion>
      <input
        data-campo="personas"
        maxLength={1000}
        placeholder={traducir("Personas que no salen, separadas por comas")}
        value={f.personas}
        onChange={(e) => poner({ personas: e.target.value }, false)}
        onBlur={() => d.enviarEscenas(escenas)}
      />
      <input
        data-campo="palabras"
        maxLength={1000}
        placeholder={traducir("Palabras que no salen, separadas por comas")}
        value={f.palabras}
        onChange={(e) => poner({ palabras: e.target.value }, false)}
        onBlur={() => d.enviarEscenas(escenas)}
      />
      <p className="texto-suave">{traducir("Vale para el chat de todas las escenas. En tu pantalla se siguen viendo todos.")}</p>
    </div>
  );
}

export function ChatEnPantalla({ d, escenas, enviar }: { d: Directo; escenas: Escenas; enviar: (e: Escenas) => void }) {
  const c = escenas.chat;
  const [canal, setCanal] = useState(c.twitch);
  useEffect(() => setCanal(c.twitch), [c.twitch]);
  const [mensajes, setMensajes] = useState<MensajeChat[]>([]);
  const ultima = useRef(escenas);
  ultima.current = escenas;
  const poner = (parche: Partial<Chat>, mandarYa = true) => {
    const nuevas = { ...ultima.current, chat: { ...ultima.current.chat, ...parche } };
    if (mandarYa) enviar(nuevas);
    else d.verEscenas(nuevas);
  };
  const querido = !!c.twitch && (c.en_pantalla || escenas.propias.some((s) => s.elementos.some((e) => e.tipo === "chat" && e.on)));
  useEffect(() => {
    if (!querido) return;
    let vivo = true;
    const leer = () =>
      invocar("replay_directo_chat").then(
        (r) => vivo && setMensajes(r.mensajes),
        () => {},
      );
    void leer();
    const id = window.setInterval(leer, CHAT_PAGINA_MS);
    return () => {
      vivo = false;
      window.clearInterval(id);
    };
  }, [querido]);
  const estadoTwitch = d.estado?.chat.find((x) => x.plataforma === "twitch");
  const lienzo = useRef<HTMLDivElement>(null);
  const arrastrar = (ev: React.PointerEvent, esquina: Esquina | null) => {
    ev.preventDefault();
    ev.stopPropagation();
    const r = lienzo.current?.getBoundingClientRect();
    if (!r) return;
    const inicio: Rect = { x: c.x, y: c.y, ancho: c.ancho, alto: c.alto };
    const x0 = ev.clientX;
    const y0 = ev.clientY;
    let ultimo = inicio;
    const mover = (m: PointerEvent) => {
      const dx = (m.clientX - x0) / r.width;
      const dy = (m.clientY - y0) / r.height;
      ultimo = esquina ? estirarCaja(inicio, esquina, dx, dy) : moverCaja(inicio, dx, dy);
      poner(ultimo, false);
    };
    const soltar = () => {
      window.removeEventListener("pointermove", mover);
      window.removeEventListener("pointerup", soltar);
      poner(ultimo);
    };
    window.addEventListener("pointermove", mover);
    window.addEventListener("pointerup", soltar);
  };
  return (
    <section className="directo-seccion" data-chat-pantalla>
      <h3 className="encabezado-seccion">{traducir("Chat en pantalla")}</h3>
      <p className="texto-suave">
        {traducir(
          "Los mensajes de tu chat de Twitch, con el logo de Twitch o el texto que quieras delante. Se lee sin iniciar sesión: solo se envía a Twitch el nombre de tu canal. YouTube, cuando se pueda iniciar sesión con Google; Kick ha cambiado su chat y TikTok no deja leerlo.",
        )}
      </p>
      <input
        data-campo="canal-twitch"
        placeholder={traducir("Tu canal de Twitch (twitch.tv/…)")}
        value={canal}
        onChange={(e) => setCanal(e.target.value)}
        onBlur={() => canal !== c.twitch && poner({ twitch: canal })}
      />
      <input
        data-campo="etiqueta-twitch"
        maxLength={20}
        placeholder={traducir("En vez del logo, un texto (por ejemplo «la lila»)")}
        value={c.etiquetas.twitch ?? ""}
        onChange={(e) => poner({ etiquetas: { ...c.etiquetas, twitch: e.target.value } }, false)}
        onBlur={() => enviar(ultima.current)}
      />
      {estadoTwitch && (
        <p className={estadoTwitch.error ? "texto-error" : "texto-suave"}>
          {estadoTwitch.error
            ? traducir("El chat de Twitch no conecta: {error}", { error: estadoTwitch.error })
            : estadoTwitch.conectado
              ? traducir("Leyendo el chat de twitch.tv/{canal}", { canal: estadoTwitch.canal })
              : traducir("Conectando con el chat de Twitch…")}
        </p>
      )}
      <p className="texto-suave">{traducir("Para que salga en el directo, añade «Chat» a una escena.")}</p>
      <Opcion titulo={traducir("En tu pantalla, encima del juego (no sale en el directo)")}>
        <Interruptor activo={c.en_pantalla} alCambiar={(si) => poner({ en_pantalla: si })} />
      </Opcion>
      {c.en_pantalla && <p className="texto-suave">{traducir("Sale mientras juegas, encima del juego; no tapa esta ventana.")}</p>}
      {c.en_pantalla && (
        <>
          <div ref={lienzo} className="editor-lienzo" data-lienzo-chat>
            <div
              className="editor-caja elegida"
              style={{ left: `${c.x * 100}%`, top: `${c.y * 100}%`, width: `${c.ancho * 100}%`, height: `${c.alto * 100}%` }}
              onPointerDown={(ev) => arrastrar(ev, null)}
            >
              <LineasChat
                mensajes={mensajes.slice(-8)}
                alto={c.tam * (lienzo.current?.clientHeight ?? 360)}
                aspecto={{ logo: true, color_nombres: true, fondo: c.fondo, burbujas: false, opacidad: 0.45, color: c.color, etiquetas: c.etiquetas }}
              />
              {(["no", "ne", "so", "se"] as Esquina[]).map((q) => (
                <span key={q} className={`editor-asa ${q}`} onPointerDown={(ev) => arrastrar(ev, q)} />
              ))}
            </div>
          </div>
          <p className="texto-suave">{traducir("Arrastra la caja del chat y tira de una esquina para cambiarle el tamaño.")}</p>
          <Opcion titulo={traducir("Tamaño de la letra")}>
            <Deslizador valor={c.tam} min={0.012} max={0.06} paso={0.002} alCambiar={(n) => poner({ tam: n }, false)} alSoltar={() => enviar(ultima.current)} />
          </Opcion>
          <div>{traducir("Color del texto")}</div>
          <Muestras valor={c.color} alElegir={(col) => poner({ color: col })} />
          <Opcion titulo={traducir("Caja oscura detrás")}>
            <Interruptor activo={c.fondo} alCambiar={(si) => poner({ fondo: si })} />
          </Opcion>
        </>
      )}
      {querido && mensajes.length > 0 && (
        <div className="directo-ultimos" data-ultimos-chat>
          {mensajes.slice(-6).map((m, i) => (
            <div key={i}>
              <b style={{ color: m.color || colorPlataforma(m.plataforma) }}>{m.autor}:</b> {m.texto}
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
