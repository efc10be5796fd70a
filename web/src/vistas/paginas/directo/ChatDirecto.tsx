// Chat messages drawn as the stream draws them, and the on-screen chat window's own view.
import { useEffect, useState, type CSSProperties } from "react";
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

interface RespuestaChat {
  mensajes: MensajeChat[];
  chat?: Chat | null;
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
  return (
    <div className="chat-directo-caja" data-chat-directo style={{ left: 0, top: 0, width: "100%", height: "100%" }}>
      <LineasChat
        mensajes={r.mensajes.slice(-30)}
        alto={(c.tam * alto) / (c.alto > 0 ? c.alto : 1)}
        aspecto={{ logo: true, color_nombres: true, fondo: c.fondo, burbujas: false, opacidad: 0.45, color: c.color, etiquetas: c.etiquetas }}
      />
    </div>
  );
}
