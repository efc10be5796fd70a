// The scene's canvas: each visible element as a box moved by dragging and resized by its corner
// handles, drawn over the live preview when there is one and as a sketch otherwise.
import { useEffect, useRef, useState } from "react";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { LineasChat } from "./ChatDirecto";
import { ETIQUETA_TIPO, ICONO_TIPO, encajeImagen, estirarCaja, moverCaja, type Esquina, type Rect } from "./reglas";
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

/**
 * The chosen pictures as the native side reads them (the page cannot open the user's files): each
 * path asked once; a path the stream cannot draw either maps to null and keeps its icon.
 */
function usarMiniaturas(rutas: string[]): Record<string, string | null> {
  const [hechas, setHechas] = useState<Record<string, string | null>>({});
  const pedidas = useRef(new Set<string>());
  const clave = [...new Set(rutas.filter(Boolean))].sort().join("\n");
  useEffect(() => {
    let vivo = true;
    for (const ruta of clave ? clave.split("\n") : []) {
      if (pedidas.current.has(ruta)) continue;
      pedidas.current.add(ruta);
      const poner = (url: string | null) => vivo && setHechas((h) => ({ ...h, [ruta]: url }));
      invocar("replay_directo_miniatura", { ruta }).then(
        (url) => poner(typeof url === "string" && url.startsWith("data:image/") ? url : null),
        () => poner(null),
      );
    }
    return () => {
      vivo = false;
      // Asked again by the next mount: an answer that came after this one left was dropped.
      pedidas.current.clear();
    };
  }, [clave]);
  return hechas;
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
  const miniaturas = usarMiniaturas([p.vista.fondo_imagen, ...p.vista.elementos.filter((e) => e.on && e.tipo === "imagen").map((e) => e.imagen)]);
  const fondoFoto = p.vista.fondo_imagen ? miniaturas[p.vista.fondo_imagen] : null;
  const orden = p.vista.elementos.map((e, i) => ({ e, i })).filter(({ e }) => e.on);
  // The selected box is drawn above all.
  orden.sort((a, b) => (a.i === p.elegido ? 1 : 0) - (b.i === p.elegido ? 1 : 0));
  return (
    <div
      ref={caja}
      className={`editor-lienzo${vertical ? " vertical" : ""}`}
      data-lienzo
      data-fondo-foto={!p.previa && fondoFoto ? "" : undefined}
      style={{
        background: p.previa
          ? `center / cover no-repeat url("${p.previa}")`
          : fondoFoto
            ? `center / cover no-repeat url("${fondoFoto}"), ${p.vista.fondo}`
            : p.vista.fondo,
      }}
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
          {!p.previa && <Boceto e={e} altoLienzo={caja.current?.clientHeight ?? 360} vertical={vertical} foto={e.tipo === "imagen" ? (miniaturas[e.imagen] ?? null) : null} />}
          {i === p.elegido &&
            (["no", "ne", "so", "se"] as Esquina[]).map((q) => <span key={q} className={`editor-asa ${q}`} data-asa={q} onPointerDown={(ev) => empezar(ev, i, q)} />)}
        </div>
      ))}
    </div>
  );
}

function Boceto({ e, altoLienzo, vertical, foto }: { e: Elemento; altoLienzo: number; vertical: boolean; foto: string | null }) {
  if (e.tipo === "imagen" && foto) return <FotoEncajada e={e} url={foto} vertical={vertical} />;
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

/** A chosen picture placed as the stream places it: whole after its crop, centred, its corners rounded alike. */
function FotoEncajada({ e, url, vertical }: { e: Elemento; url: string; vertical: boolean }) {
  const [medida, setMedida] = useState<{ url: string; w: number; h: number } | null>(null);
  const tomar = (ev: React.SyntheticEvent<HTMLImageElement>) => {
    const im = ev.currentTarget;
    if (im.naturalWidth > 0 && im.naturalHeight > 0) setMedida({ url, w: im.naturalWidth, h: im.naturalHeight });
  };
  // The box in the canvas's own units: 16 by 9 wide, 9 by 16 upright.
  const [W, H] = vertical ? [9, 16] : [16, 9];
  const encaje = medida?.url === url ? encajeImagen(medida.w, medida.h, e.ancho * W, e.alto * H, e.recorte) : null;
  if (!encaje) return <img className="boceto-foto-carga" src={url} alt="" draggable={false} onLoad={tomar} />;
  const { forma, foto } = encaje;
  const lado = Math.min(forma.ancho * e.ancho * W, forma.alto * e.alto * H);
  const radio = e.redonda ? `${((0.12 * lado) / (forma.ancho * e.ancho * W)) * 100}% / ${((0.12 * lado) / (forma.alto * e.alto * H)) * 100}%` : undefined;
  const pc = (v: number) => `${v * 100}%`;
  return (
    <div
      className="boceto-foto"
      data-foto
      style={{ left: pc(forma.x), top: pc(forma.y), width: pc(forma.ancho), height: pc(forma.alto), borderRadius: radio, boxShadow: e.marco ? `0 0 0 2px ${e.marco}` : undefined }}
    >
      <img src={url} alt="" draggable={false} onLoad={tomar} style={{ left: pc(foto.x), top: pc(foto.y), width: pc(foto.ancho), height: pc(foto.alto) }} />
    </div>
  );
}
