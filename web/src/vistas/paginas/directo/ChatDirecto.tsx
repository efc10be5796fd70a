// Chat messages drawn as the stream draws them, and the on-screen chat window's own view.
import { useEffect, useState, type CSSProperties } from "react";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { CHAT_VENTANA_MS, colorPlataforma, insignia } from "./reglas";
import type { Chat, MensajeChat } from "./tipos";

export interface AspectoChat {
  logo: boolean;
  color_nombres: boolean;
  fondo: boolean;
  burbujas: boolean;
  opacidad: number;
  color: string;
  etiquetas: Record<string, string>;
}

/** Messages one per line: the platform's label or badge, the author in bold, the text. */
export function LineasChat({ mensajes, aspecto, alto }: { mensajes: MensajeChat[]; aspecto: AspectoChat; alto: number }) {
  const caja = `rgba(0, 0, 0, ${aspecto.opacidad})`;
  const estilo: CSSProperties = { fontSize: `${alto}px`, color: aspecto.color, background: aspecto.fondo && !aspecto.burbujas ? caja : undefined };
  return (
    <div className="lineas-chat" style={estilo}>
      {mensajes.map((m, i) => {
        const etiqueta = aspecto.etiquetas[m.plataforma];
        const [fondo, signo, colorSigno] = insignia(m.plataforma);
        return (
          <div key={i} className="linea-chat" style={aspecto.fondo && aspecto.burbujas ? { background: caja } : undefined}>
            {aspecto.logo &&
              (etiqueta ? (
                <span style={{ color: colorPlataforma(m.plataforma) }}>{etiqueta} · </span>
              ) : (
                <span className="insignia-chat" style={{ background: fondo, color: colorSigno }}>
                  {signo}
                </span>
              ))}
            <b style={aspecto.color_nombres ? { color: m.color || colorPlataforma(m.plataforma) } : undefined}>{m.autor}:</b> {m.texto}
          </div>
        );
      })}
    </div>
  );
}

interface ConexionChat {
  plataforma: string;
  canal: string;
  conectado: boolean;
  error?: string | null;
}

interface RespuestaChat {
  mensajes: MensajeChat[];
  chat?: Chat | null;
  conexiones?: ConexionChat[];
}

const NOMBRES_PLATAFORMA: Record<string, string> = { twitch: "Twitch", kick: "Kick" };

/** What the window says of its connections: a line for each one that brings no messages, or why there is none. */
export function lineasEstadoChat(conexiones: ConexionChat[], hayMensajes: boolean): string[] {
  if (conexiones.length === 0) return [traducir("No hay canal de chat: ponlo en Directo → Chat en pantalla.")];
  const r: string[] = [];
  for (const c of conexiones) {
    const plataforma = NOMBRES_PLATAFORMA[c.plataforma] ?? c.plataforma;
    if (c.error) r.push(traducir("El chat de {plataforma} no conecta: {error}", { plataforma, error: c.error }));
    else if (!c.conectado) r.push(traducir("Conectando con el chat de {plataforma}…", { plataforma }));
    else if (!hayMensajes) r.push(traducir("Esperando mensajes del chat de {canal}…", { canal: c.canal }));
  }
  return r;
}

/**
 * The overlay over the game: the window is the chat box itself, placed and sized by the native
 * side, so the box fills it and its letters keep their share of the monitor's height.
 */
export default function VistaChatDirecto() {
  const [r, setR] = useState<RespuestaChat | null>(null);
  const [alto, setAlto] = useState(() => window.innerHeight);
  useEffect(() => {
    document.documentElement.classList.add("fondo-transparente");
    let vivo = true;
    const leer = () =>
      invocar("replay_directo_chat").then(
        (x) => vivo && setR(x as unknown as RespuestaChat),
        () => {},
      );
    void leer();
    const id = window.setInterval(leer, CHAT_VENTANA_MS);
    const tam = () => setAlto(window.innerHeight);
    window.addEventListener("resize", tam);
    return () => {
      vivo = false;
      window.clearInterval(id);
      window.removeEventListener("resize", tam);
      document.documentElement.classList.remove("fondo-transparente");
    };
  }, []);
  const c = r?.chat;
  if (!c) return null;
  const letra = (c.tam * alto) / (c.alto > 0 ? c.alto : 1);
  const estado = lineasEstadoChat(r.conexiones ?? [], r.mensajes.length > 0);
  return (
    <div className="chat-directo-caja" data-chat-directo style={{ left: 0, top: 0, width: "100%", height: "100%" }}>
      {estado.length > 0 && (
        <div
          className="chat-directo-estado"
          data-estado-chat
          data-fallo={(r.conexiones ?? []).some((x) => x.error) || undefined}
          style={{ fontSize: `${letra}px`, color: c.color }}
        >
          {estado.map((l) => (
            <div key={l}>{l}</div>
          ))}
        </div>
      )}
      {r.mensajes.length > 0 && (
        <LineasChat
          mensajes={r.mensajes.slice(-30)}
          alto={letra}
          aspecto={{ logo: true, color_nombres: true, fondo: c.fondo, burbujas: false, opacidad: 0.45, color: c.color, etiquetas: c.etiquetas }}
        />
      )}
    </div>
  );
}
