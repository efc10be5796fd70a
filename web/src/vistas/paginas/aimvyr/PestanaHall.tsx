// The hall of fame: the public ranking of a mode, the user's place in it, each entry's shared
// configuration, and the sharing choices beneath. Nicknames come from other players: they are
// shown as text, never as markup.
import { useEffect, useMemo, useRef, useState } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { Casilla } from "../../../componentes/Controles";
import type { HallAimvyr, Mirilla } from "../../../formas.gen";
import { localeFormato, traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import { entregarMirilla } from "../../entregaMirilla";
import { pixelesMirilla } from "../hud/mirilla_juegos";
import { categoriaDeDocumento, claveHall, copiarConfiguracion, juegoAim, puestoHall, segundaCifra, type AjustesAim, type EntradaHall, type Run } from "./aimvyr";
import { datosModo, MODOS } from "./motor/modos";
import { textosHall } from "./hall";

const COLOR = "#b06bff";
const MEDALLAS = ["#ffd23f", "#c8d0e0", "#d08a4a"];
const MODOS_HALL = MODOS.filter((m) => m.id !== "calentamiento");

function MiniMirilla({ m }: { m: Mirilla }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const c = ref.current;
    if (!c) return;
    try {
      const { lado, rgba } = pixelesMirilla(m);
      c.width = lado;
      c.height = lado;
      c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(rgba), lado, lado), 0, 0);
    } catch {
      /* a crosshair that cannot be drawn shows nothing */
    }
  }, [m]);
  return <canvas ref={ref} className="aim-mini-mirilla" />;
}

function resumenConfig(c: Record<string, unknown>): string {
  const partes: string[] = [];
  const g = typeof c.game === "string" ? juegoAim(c.game) : null;
  if (g && typeof c.sens === "number") partes.push(`${g.nombre.replace(/\s*\(.*$/, "")} ${c.sens}${g.sufijo ?? ""}`);
  else if (typeof c.cm360 === "number") partes.push(`${Math.round(c.cm360 * 10) / 10} cm`);
  if (typeof c.dpi === "number") partes.push(`${Math.round(c.dpi)} DPI`);
  if (typeof c.vertical === "number" && Math.abs(c.vertical - 1) > 0.0005) partes.push(`${traducir("vertical")} ${Math.round(c.vertical * 100)} %`);
  if (c.screen === "43e" || c.screen === "43b") partes.push(c.screen === "43e" ? traducir("4:3 estirada") : traducir("4:3 con bandas"));
  if (typeof c.fov === "number") partes.push(`FOV ${Math.round(c.fov * 10) / 10}`);
  if (typeof c.hz === "number") partes.push(`${c.hz} Hz`);
  if (typeof c.fps === "number") partes.push(`${c.fps} FPS`);
  return partes.join(" · ");
}

function valorTexto(modo: string, v: number | null) {
  if (v === null) return "—";
  if (modo === "reaccion") return `${Math.round(v)} ms`;
  if (modo === "orden") return `${v.toLocaleString(localeFormato(), { minimumFractionDigits: 2, maximumFractionDigits: 2 })} s`;
  return Math.round(v).toLocaleString(localeFormato());
}

export function PestanaHall({
  cambiar,
  historia,
  hall,
  setHall,
  alEditarMirilla,
}: {
  ajustes: AjustesAim;
  cambiar: (f: (a: AjustesAim) => AjustesAim) => void;
  historia: Run[];
  hall: HallAimvyr | null;
  setHall: (h: HallAimvyr) => void;
  alEditarMirilla?: () => void;
}) {
  const [modo, setModo] = useState("rejilla");
  const [duracion, setDuracion] = useState(60);
  const [bolas, setBolas] = useState(16);
  const [conApodo, setConApodo] = useState(false);
  const [ranking, setRanking] = useState<unknown>(null);
  const [leido, setLeido] = useState(false);
  const [apodo, setApodo] = useState(hall?.apodo ?? "");
  useEffect(() => setApodo(hall?.apodo ?? ""), [hall?.apodo]);

  useEffect(() => {
    let vivo = true;
    const leer = () =>
      invocar("aimvyr_ranking").then(
        (r) => vivo && (setRanking(r), setLeido(true)),
        () => vivo && setLeido(true),
      );
    void leer();
    const t = setInterval(leer, 60000);
    return () => {
      vivo = false;
      clearInterval(t);
    };
  }, []);

  const clave = claveHall(modo, modo === "orden" ? bolas : duracion);
  const cat = useMemo(() => categoriaDeDocumento(ranking, clave), [ranking, clave]);
  const puesto = puestoHall(historia, clave, cat, modo);
  const mias = new Set(historia.map((r) => r.fecha));
  const esMia = (e: EntradaHall) => typeof e.clave === "number" && mias.has(e.clave);
  const entradas = (cat?.top ?? []).filter((e) => !conApodo || e.apodo.trim() !== "" || esMia(e));

  return (
    <div className="aim-hall" data-pestana="hall">
      <div className="aim-fila-control">
        {MODOS_HALL.map((m) => (
          <BotonFantasma key={m.id} data-hall-modo={m.id} aria-pressed={modo === m.id} className={modo === m.id ? "aim-elegido" : ""} onClick={() => setModo(m.id)}>
            {traducir(m.nombre)}
          </BotonFantasma>
        ))}
      </div>
      {modo !== "reaccion" && (
        <div className="aim-fila-control">
          {(modo === "orden" ? [9, 16, 25] : [30, 60, 90]).map((n) => {
            const elegido = modo === "orden" ? bolas === n : duracion === n;
            return (
              <BotonFantasma key={n} aria-pressed={elegido} className={elegido ? "aim-elegido" : ""} onClick={() => (modo === "orden" ? setBolas(n) : setDuracion(n))}>
                {modo === "orden" ? String(n) : traducir("{n} s", { n })}
              </BotonFantasma>
            );
          })}
        </div>
      )}
      <p data-prueba="puesto">
        {puesto.tipo === "puesto"
          ? traducir("Tu puesto: {n} de {m}", { n: puesto.n, m: puesto.de })
          : puesto.tipo === "sin_publicar"
            ? traducir("Tu mejor partida aún no está publicada.")
            : traducir("Aún no has enviado ninguna partida de este modo.")}
      </p>
      <div className="aim-fila-control">
        <BotonFantasma aria-pressed={conApodo} className={conApodo ? "aim-elegido" : ""} onClick={() => setConApodo(true)}>
          {traducir("Con apodo")}
        </BotonFantasma>
        <BotonFantasma aria-pressed={!conApodo} className={!conApodo ? "aim-elegido" : ""} onClick={() => setConApodo(false)}>
          {traducir("Todos")}
        </BotonFantasma>
      </div>
      {!leido ? (
        <p className="texto-tenue">{traducir("Leyendo…")}</p>
      ) : !entradas.length ? (
        <p className="texto-tenue">{traducir("Aún no hay nadie en este modo.")}</p>
      ) : (
        <ol className="aim-ranking" data-prueba="ranking">
          {entradas.map((e, i) => {
            const mia = esMia(e);
            const c = e.config && typeof e.config === "object" ? e.config : null;
            const segunda = segundaCifra(modo, e);
            return (
              <li key={i} className={mia ? "aim-ranking-mia" : ""}>
                <span className="aim-puesto" style={i < 3 ? { color: MEDALLAS[i] } : undefined}>
                  {i + 1}
                </span>
                <span className="aim-apodo" data-prueba="apodo">
                  {e.apodo.trim() || traducir("Anónimo")}
                  {mia && <em className="aim-tu">{traducir("Tú")}</em>}
                  {e.creador === true && <em className="aim-creador">★</em>}
                </span>
                <span className="texto-tenue">{typeof e.fecha === "number" || typeof e.fecha === "string" ? new Date(e.fecha).toLocaleDateString(localeFormato()) : ""}</span>
                <strong>{valorTexto(modo, e.valor)}</strong>
                {segunda && (
                  <span className="texto-tenue">
                    {traducir(segunda.etiqueta)} {segunda.valor}
                  </span>
                )}
                <span className="aim-config">
                  {c ? (
                    <>
                      {c.crosshair && typeof c.crosshair === "object" ? <MiniMirilla m={c.crosshair as Mirilla} /> : null}
                      {resumenConfig(c)}
                      <BotonFantasma
                        onClick={() => {
                          cambiar((a) => copiarConfiguracion(a, c));
                          if (c.crosshair && typeof c.crosshair === "object" && alEditarMirilla) {
                            entregarMirilla("hud", c.crosshair as Mirilla);
                            alEditarMirilla();
                          }
                        }}
                      >
                        {traducir("Copiar su configuración")}
                      </BotonFantasma>
                    </>
                  ) : (
                    <span className="texto-tenue">{traducir("No comparte su configuración")}</span>
                  )}
                </span>
              </li>
            );
          })}
        </ol>
      )}
      {hall &&
        (hall.activo ? (
          <div className="aim-bloque" data-prueba="estado-hall">
            <Casilla marcada={hall.compartir} color={COLOR} alCambiar={(si) => void invocar("aimvyr_compartir", { si }).then(setHall, () => {})}>
              {traducir("Compartir mi configuración")}
            </Casilla>
            <div className="aim-fila-control">
              <span>{traducir("Apodo")}</span>
              <input
                className="aim-campo"
                maxLength={20}
                value={apodo}
                data-campo="apodo-hall"
                onChange={(e) => setApodo(e.target.value)}
                onBlur={() => void invocar("bench_apodo_cambiar", { apodo: apodo.trim().slice(0, 20) }).then((a) => setHall({ ...hall, apodo: a.apodo, elegido: true }), () => {})}
              />
            </div>
            <p className="texto-tenue" data-comparte="si">
              {traducir(textosHall(hall).comparte)}
            </p>
          </div>
        ) : (
          <div className="aim-bloque" data-prueba="estado-hall">
            <p className="texto-tenue" data-comparte="no">
              {traducir(textosHall(hall).comparte)}
            </p>
          </div>
        ))}
      <p className="texto-tenue">{traducir(datosModo(modo).linea)}</p>
    </div>
  );
}
