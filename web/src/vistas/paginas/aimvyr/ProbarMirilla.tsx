// "Probar la mirilla": a crosshair, or two side by side, over typical game backgrounds at real
// size and at a game's resolution, with the backgrounds on which it gets lost and what would help.
import { useEffect, useMemo, useState } from "react";
import { VERDE, AMARILLO } from "../../../avisos";
import { BotonFantasma } from "../../../componentes/Botones";
import { soltarLienzo, usarLienzo } from "../../../componentes/lienzo";
import type { Mirilla } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { MIRILLA_POR_DEFECTO, pixelesMirilla } from "../hud/mirilla_juegos";
import { ALTURAS, escalaJuego, FONDOS, pintarFondo, veredicto } from "./visibilidad";

type Opcion = { clave: string; nombre: string; mirilla: Mirilla };

function Lienzo({ fondo, mirilla, alto }: { fondo: number; mirilla: Mirilla; alto: number }) {
  const ref = usarLienzo();
  useEffect(() => {
    const c = ref.current;
    if (!c) return;
    const r = window.devicePixelRatio || 1;
    const ancho = Math.round(c.clientWidth * r);
    const altoPx = Math.round(c.clientHeight * r);
    c.width = ancho;
    c.height = altoPx;
    const g = c.getContext("2d");
    if (!g) return;
    // The background at a modest size, stretched: it is the crosshair that must be sharp.
    const [fa, fh] = [384, 216];
    const img = new ImageData(new Uint8ClampedArray(pintarFondo(fondo, fa, fh)), fa, fh);
    const t = document.createElement("canvas");
    t.width = fa;
    t.height = fh;
    t.getContext("2d")?.putImageData(img, 0, 0);
    g.imageSmoothingEnabled = true;
    g.drawImage(t, 0, 0, ancho, altoPx);
    const f = escalaJuego(alto, Math.round(screen.height * r));
    const m = { ...mirilla, dx: mirilla.dx * f, dy: mirilla.dy * f };
    const { lado, rgba } = pixelesMirilla(m, f);
    const k = document.createElement("canvas");
    k.width = lado;
    k.height = lado;
    k.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(rgba), lado, lado), 0, 0);
    g.imageSmoothingEnabled = false;
    const tam = lado / f;
    g.drawImage(k, Math.round(ancho / 2 - tam / 2 + m.dx / f), Math.round(altoPx / 2 - tam / 2 + m.dy / f), tam, tam);
    soltarLienzo(t);
    soltarLienzo(k);
  }, [fondo, mirilla, alto]);
  return <canvas ref={ref} className="aim-prueba-lienzo" data-prueba="fondo" />;
}

export function ProbarMirilla({
  editada,
  enUso,
  guardadas,
  alOlvidarEditada,
}: {
  editada: Mirilla | null;
  enUso: Mirilla | null;
  guardadas: { nombre: string; mirilla: Mirilla }[];
  alOlvidarEditada: () => void;
}) {
  const opciones: Opcion[] = useMemo(
    () => [
      ...(editada ? [{ clave: "editada", nombre: traducir("La que estás editando"), mirilla: { ...MIRILLA_POR_DEFECTO, ...editada } }] : []),
      { clave: "uso", nombre: traducir("La que usas"), mirilla: enUso ?? MIRILLA_POR_DEFECTO },
      ...guardadas.map((g, i) => ({ clave: `g${i}`, nombre: g.nombre, mirilla: { ...MIRILLA_POR_DEFECTO, ...g.mirilla } })),
    ],
    [editada, enUso, guardadas],
  );
  const [a, setA] = useState(opciones[0].clave);
  const [b, setB] = useState<string>("");
  const [fondo, setFondo] = useState<number | "solo">(0);
  const [giro, setGiro] = useState(0);
  const [alto, setAlto] = useState(0);
  useEffect(() => {
    if (fondo !== "solo") return;
    const t = setInterval(() => setGiro((g) => (g + 1) % FONDOS.length), 1500);
    return () => clearInterval(t);
  }, [fondo]);
  const ma = opciones.find((o) => o.clave === a) ?? opciones[0];
  const mb = b ? opciones.find((o) => o.clave === b) : undefined;
  const indice = fondo === "solo" ? giro : fondo;
  const v = useMemo(() => veredicto(ma.mirilla), [ma]);
  const elegir = (valor: string, poner: (v: string) => void) => poner(valor);

  return (
    <div className="aim-probar" data-pestana="mirilla">
      <div className="aim-fila-control">
        <select className="aim-campo" value={ma.clave} onChange={(e) => elegir(e.target.value, setA)} data-campo="mirilla-a">
          {opciones.map((o) => (
            <option key={o.clave} value={o.clave}>
              {o.nombre}
            </option>
          ))}
        </select>
        <select className="aim-campo" value={b} onChange={(e) => elegir(e.target.value, setB)} data-campo="mirilla-b">
          <option value="">{traducir("Sin comparar")}</option>
          {opciones.map((o) => (
            <option key={o.clave} value={o.clave}>
              {o.nombre}
            </option>
          ))}
        </select>
        <select className="aim-campo" value={alto} onChange={(e) => setAlto(Number(e.target.value))} data-campo="resolucion">
          {ALTURAS.map((h) => (
            <option key={h.alto} value={h.alto}>
              {h.alto ? h.etiqueta : traducir(h.etiqueta)}
            </option>
          ))}
        </select>
        {editada && <BotonFantasma onClick={alOlvidarEditada}>{traducir("Quitar la que estás editando")}</BotonFantasma>}
      </div>
      <div className="aim-fila-control">
        {FONDOS.map((f, i) => (
          <BotonFantasma key={f} data-fondo={i} aria-pressed={fondo === i} className={fondo === i ? "aim-elegido" : ""} onClick={() => setFondo(i)}>
            {traducir(f)}
          </BotonFantasma>
        ))}
        <BotonFantasma aria-pressed={fondo === "solo"} className={fondo === "solo" ? "aim-elegido" : ""} onClick={() => setFondo("solo")}>
          {traducir("Cambia solo")}
        </BotonFantasma>
      </div>
      <div className={`aim-prueba-vistas${mb ? " aim-prueba-dos" : ""}`}>
        <Lienzo fondo={indice} mirilla={ma.mirilla} alto={alto} />
        {mb && <Lienzo fondo={indice} mirilla={mb.mirilla} alto={alto} />}
      </div>
      <div className="aim-veredicto" data-prueba="veredicto">
        {!v.perdida.length ? (
          <p style={{ color: VERDE }}>{traducir("Se ve bien en todos los fondos.")}</p>
        ) : (
          <>
            <p style={{ color: AMARILLO }}>{traducir("Se pierde en: {fondos}", { fondos: v.perdida.map((f) => traducir(f)).join(", ") })}</p>
            {v.contorno && <p>{traducir("Ponle un contorno negro: con él se ve en todos.")}</p>}
            {v.color && (
              <p>
                {traducir("O prueba con este color:")} <span className="aim-muestra" style={{ background: v.color }} /> {v.color}
              </p>
            )}
          </>
        )}
      </div>
    </div>
  );
}
