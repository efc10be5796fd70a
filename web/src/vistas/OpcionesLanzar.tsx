// A game's launch options in its card: its own command-line options, each switched on or off,
// and the priority and processors the running game gets. The next launch uses what is saved here.
import { useEffect, useState } from "react";
import { BotonFantasma } from "../componentes/Botones";
import { Casilla, Interruptor } from "../componentes/Controles";
import type { OpcionesLanzar as Respuesta, OpcionLanzar } from "../formas.gen";
import { traducir } from "../idioma";
import { invocar, textoDeError } from "../puente";
import "./OpcionesLanzar.css";

const PRIORIDADES: { valor: string; sube?: boolean }[] = [
  { valor: "" },
  { valor: "alta", sube: true },
  { valor: "sobre_normal", sube: true },
  { valor: "normal" },
  { valor: "bajo_normal" },
  { valor: "baja" },
];

function nombrePrioridad(valor: string): string {
  // Each text is written out so the table check finds it.
  switch (valor) {
    case "alta":
      return traducir("Alta");
    case "sobre_normal":
      return traducir("Por encima de lo normal");
    case "normal":
      return traducir("Normal");
    case "bajo_normal":
      return traducir("Por debajo de lo normal");
    case "baja":
      return traducir("Baja");
    default:
      return traducir("La que tenga al empezar");
  }
}

export function OpcionesLanzar({ id }: { id: string }) {
  const [datos, setDatos] = useState<Respuesta | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [nueva, setNueva] = useState("");

  useEffect(() => {
    let vivo = true;
    setDatos(null);
    invocar("opciones_lanzar", { id }).then(
      (r) => vivo && setDatos(r),
      (e) => vivo && setError(textoDeError(e)),
    );
    return () => {
      vivo = false;
    };
  }, [id]);

  const guardar = (opciones: OpcionLanzar[]) => {
    setError(null);
    invocar("opciones_lanzar_guardar", { id, opciones }).then(setDatos, (e) => setError(textoDeError(e)));
  };
  const guardarCpu = (cpu: Respuesta["cpu"]) => {
    setError(null);
    invocar("opciones_lanzar_cpu", { id, cpu }).then(setDatos, (e) => setError(textoDeError(e)));
  };

  if (datos === null) return error ? <p className="texto-tenue">{error}</p> : null;
  const { opciones, cpu, hilos_pc, sube, admite } = datos;
  const anadir = () => {
    const texto = nueva.trim();
    if (!texto) return;
    setNueva("");
    guardar([...opciones, { texto, activa: true }]);
  };
  const todos = cpu.hilos.length === 0;
  const cambiarHilo = (n: number) => {
    const actuales = todos ? Array.from({ length: hilos_pc }, (_, i) => i) : cpu.hilos;
    const hilos = actuales.includes(n) ? actuales.filter((h) => h !== n) : [...actuales, n].sort((a, b) => a - b);
    // None or every one both mean the game keeps every processor.
    guardarCpu({ ...cpu, hilos: hilos.length === hilos_pc ? [] : hilos });
  };

  return (
    <section className="opciones-lanzar" data-seccion="opciones-lanzar">
      <h3>{traducir("Opciones de lanzamiento")}</h3>
      {!admite && <p className="texto-tenue">{traducir("Este juego se abre con un enlace que no admite opciones.")}</p>}
      <ul className="lanzar-lista">
        {opciones.map((o, i) => (
          <li key={`${i}-${o.texto}`} className="lanzar-opcion">
            <Interruptor
              activo={o.activa}
              alCambiar={(activa) => guardar(opciones.map((x, j) => (j === i ? { ...x, activa } : x)))}
            />
            <code>{o.texto}</code>
            <BotonFantasma onClick={() => guardar(opciones.filter((_, j) => j !== i))}>{traducir("Quitar")}</BotonFantasma>
          </li>
        ))}
      </ul>
      <form
        className="lanzar-nueva"
        onSubmit={(e) => {
          e.preventDefault();
          anadir();
        }}
      >
        <input
          className="campo-texto"
          value={nueva}
          maxLength={200}
          placeholder={traducir("Por ejemplo: -novid -dx11")}
          aria-label={traducir("Opciones de lanzamiento")}
          onChange={(e) => setNueva(e.target.value)}
        />
        <BotonFantasma type="submit" disabled={!nueva.trim()}>
          {traducir("Añadir")}
        </BotonFantasma>
      </form>
      <p className="texto-tenue lanzar-nota">{traducir("Se usan la próxima vez que abras el juego desde Kestrun.")}</p>
      <div className="lanzar-cpu">
        <label>
          {traducir("Prioridad")}
          <select className="campo-texto" value={cpu.prioridad} onChange={(e) => guardarCpu({ ...cpu, prioridad: e.target.value })}>
            {PRIORIDADES.filter((p) => !p.sube || sube).map((p) => (
              <option key={p.valor} value={p.valor}>
                {nombrePrioridad(p.valor)}
              </option>
            ))}
          </select>
        </label>
        <div className="lanzar-hilos">
          <span>{traducir("Procesadores que puede usar")}</span>
          <BotonFantasma className={todos ? "activo" : ""} onClick={() => guardarCpu({ ...cpu, hilos: [] })}>
            {traducir("Todos")}
          </BotonFantasma>
          {Array.from({ length: hilos_pc }, (_, n) => (
            <Casilla key={n} className="lanzar-hilo" marcada={todos || cpu.hilos.includes(n)} alCambiar={() => cambiarHilo(n)}>
              {n}
            </Casilla>
          ))}
        </div>
      </div>
      {error && <p className="lanzar-error">{error}</p>}
    </section>
  );
}
