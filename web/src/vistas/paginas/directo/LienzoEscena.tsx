// The scene's canvas: each visible element as a box moved by dragging and resized by its corner
// handles, drawn over the live preview when there is one and as a sketch otherwise.
import { useRef } from "react";
import { traducir } from "../../../idioma";
import { LineasChat } from "./ChatDirecto";
import { ETIQUETA_TIPO, ICONO_TIPO, estirarCaja, moverCaja, type Esquina, type Rect } from "./reglas";
import type { Elemento, EscenaPropia, MensajeChat } from "./tipos";

const MUESTRA_CHAT: MensajeChat[] = [
  { plataforma: "twitch", autor: "Ana", color: "#ff7ab6", texto: "¡Hola a todos!" },
  { plataforma: "twitch", autor: "Leo", color: "#5fd4ff", texto: "¡Qué buena partida!" },
];

export function nombreElemento(e: Elemento, camaras: { id: string; nombre: string }[]): string {
  if (e.tipo === "camara") return camaras.find((c) => c.id === e.camara)?.nombre ?? traducir("Cámara");
  if (e.tipo === "texto" && e.texto) return `${traducir("Texto")}: ${e.texto}`;
  return traducir(ETIQUETA_TIPO[e.tipo]);
}

export function Lienzo(p: {
  vista: EscenaPropia;
  elegido: number;
  acento: string;
  previa: string | null;
  camaras: { id: string; nombre: string }[];
  alElegir: (i: number) => void;
  alMover: (i: number, r: Rect, soltar: boolean) => void;
}) {
  const caja = useRef<HTMLDivElement>(null);
  const vertical = p.vista.vertical;
  const empezar = (ev: React.PointerEvent, i: number, esquina: Esquina | null) => {
    ev.preventDefault();
    ev.stopPropagation();
    const lienzo = caja.current?.getBoundingClientRect();
    const e = p.vista.elementos[i];
    if (!lienzo || !e) return;
    p.alElegir(i);
    const inicio: Rect = { x: e.x, y: e.y, ancho: e.ancho, alto: e.alto };
    const x0 = ev.clientX;
    const y0 = ev.clientY;
    let ultimo = inicio;
    const mover = (m: PointerEvent) => {
      const dx = (m.clientX - x0) / lienzo.width;
      const dy = (m.clientY - y0) / lienzo.height;
      ultimo = esquina ? estirarCaja(inicio, esquina, dx, dy) : moverCaja(inicio, dx, dy);
      p.alMover(i, ultimo, false);
    };
    const soltar = () => {
      window.removeEventListener("pointermove", mover);
      window.removeEventListener("pointerup", soltar);
      p.alMover(i, ultimo, true);
    };
    window.addEventListener("pointermove", mover);
    window.addEventListener("pointerup", soltar);
  };
  const orden = p.vista.elementos.map((e, i) => ({ e, i })).filter(({ e }) => e.on);
  // The selected box is drawn above all.
  orden.sort((a, b) => (a.i === p.elegido ? 1 : 0) - (b.i === p.elegido ? 1 : 0));
  return (
    <div
      ref={caja}
      className={`editor-lienzo${vertical ? " vertical" : ""}`}
      data-lienzo
      style={{ background: p.previa ? `center / cover no-repeat url("${p.previa}")` : p.vista.fondo }}
    >
      {orden.map(({ e, i }) => (
        <div
          key={i}
          className={`editor-caja${i === p.elegido ? " elegida" : ""}${p.previa ? " translucida" : ""}`}
          data-caja={i}
          data-tipo={e.tipo}
          style={{
            left: `${e.x * 100}%`,
            top: `${e.y * 100}%`,
            width: `${e.ancho * 100}%`,
            height: `${e.alto * 100}%`,
            borderRadius: e.redonda ? "12%" : undefined,
            outlineColor: i === p.elegido ? p.acento : undefined,
          }}
          onPointerDown={(ev) => empezar(ev, i, null)}
        >
          <span className="editor-caja-nombre">{nombreElemento(e, p.camaras)}</span>
          {!p.previa && <Boceto e={e} altoLienzo={caja.current?.clientHeight ?? 360} />}
          {i === p.elegido &&
            (["no", "ne", "so", "se"] as Esquina[]).map((q) => <span key={q} className={`editor-asa ${q}`} data-asa={q} onPointerDown={(ev) => empezar(ev, i, q)} />)}
        </div>
      ))}
    </div>
  );
}

function Boceto({ e, altoLienzo }: { e: Elemento; altoLienzo: number }) {
  if (e.tipo === "texto")
    return (
      <div className="boceto-texto" style={{ color: e.color, fontWeight: e.negrita ? 800 : 600, textAlign: (["left", "center", "right"] as const)[e.alinear] ?? "center", fontSize: `${e.tam * altoLienzo}px` }}>
        {e.texto}
      </div>
    );
  if (e.tipo === "chat")
    return (
      <LineasChat
        mensajes={MUESTRA_CHAT}
        alto={e.tam * altoLienzo}
        aspecto={{ logo: e.logo !== false, color_nombres: e.color_nombres !== false, fondo: e.fondo, burbujas: !!e.burbujas, opacidad: e.opacidad ?? 0.45, color: e.color, etiquetas: {} }}
      />
    );
  if (e.tipo === "vuelvo")
    return (
      <div className="boceto-vuelvo">
        <div className="boceto-vuelvo-panel">
          <div style={{ fontSize: "9cqh" }}>{e.texto || traducir("Ahora vuelvo")}</div>
          {(e.minutos ?? 0) > 0 && <div style={{ color: "#facc15", fontSize: "6cqh" }}>{String(e.minutos).padStart(2, "0")}:00</div>}
          {e.mensaje && <div style={{ color: "#c9c6e0", fontSize: "3.8cqh" }}>{e.mensaje}</div>}
        </div>
        {e.marca !== false && <div className="boceto-marca">Directo hecho con Vornelle Kestrun</div>}
      </div>
    );
  return <div className="boceto-icono">{ICONO_TIPO[e.tipo]}</div>;
}
