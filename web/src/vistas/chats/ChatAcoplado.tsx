// The docked chat's place in the main window: the native chat view is laid over its zone.
import { Suspense, lazy, useLayoutEffect, useRef } from "react";
import { invocar } from "../../puente";
import { usarEstadoChat } from "./estadoChat";
import "./ChatAcoplado.css";

const ServicioApagado = lazy(() => import("./VistasChat").then((m) => ({ default: m.ServicioApagado })));

export function ChatAcoplado() {
  const { activo, cargados } = usarEstadoChat();
  const zona = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = zona.current;
    if (!el) return;
    const medir = () => {
      const r = el.getBoundingClientRect();
      void invocar("chat_zona", {
        x: Math.round(r.left + window.scrollX),
        y: Math.round(r.top + window.scrollY),
        ancho: Math.round(r.width),
        alto: Math.round(r.height),
      }).catch(() => {});
    };
    medir();
    const observador = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(medir);
    observador?.observe(el);
    window.addEventListener("resize", medir);
    return () => {
      observador?.disconnect();
      window.removeEventListener("resize", medir);
    };
  }, []);
  return (
    <div className="chat-acoplado">
      <div className="chat-acoplado-banda" />
      <div className="chat-acoplado-zona" ref={zona}>
        <Suspense fallback={null}>
          <ServicioApagado activo={activo} cargados={cargados} />
        </Suspense>
      </div>
    </div>
  );
}

