// One game's own graphics settings, as its files hold them: each editable setting drawn by its
// kind, grouped as the native side groups them. Only the settings the user changed are sent,
// always as texts; a refusal (the game running, a read-only file, a value out of range) is shown
// as the native side words it, and nothing on the page pretends it was saved.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Interruptor } from "../../componentes/Controles";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import type { AjusteEditable, VistaAjustesGraficos } from "../../formas.gen";
import { localeFormato, traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { PerfilesGraficos } from "./PerfilesGraficos";
import "./GraficosJuego.css";

export interface Grupo {
  nombre: string;
  pantalla: boolean;
  ajustes: AjusteEditable[];
}

/** Groups in the order they first appear; inside each, the main settings first, the rest in order. */
export function agrupar(ajustes: AjusteEditable[]): Grupo[] {
  const grupos: Grupo[] = [];
  for (const a of ajustes) {
    let g = grupos.find((x) => x.nombre === a.grupo);
    if (!g) {
      g = { nombre: a.grupo, pantalla: a.pantalla, ajustes: [] };
      grupos.push(g);
    }
    g.ajustes.push(a);
  }
  for (const g of grupos) g.ajustes = [...g.ajustes.filter((a) => a.principal), ...g.ajustes.filter((a) => !a.principal)];
  return grupos;
}

/** The edits that differ from what the file holds now: the only keys a save sends. */
export function cambiosPendientes(ajustes: AjusteEditable[], editados: Record<string, string>): Record<string, string> {
  const r: Record<string, string> = {};
  for (const a of ajustes) {
    const v = editados[a.clave];
    if (v !== undefined && v !== a.valor) r[a.clave] = v;
  }
  return r;
}

/** How a number setting is drawn: a slider when both bounds are known, else a number field. */
export function controlNumero(a: AjusteEditable): "deslizador" | "campo" {
  return a.min !== null && a.max !== null ? "deslizador" : "campo";
}

function Control({ a, valor, alCambiar }: { a: AjusteEditable; valor: string; alCambiar: (v: string) => void }) {
  if (a.tipo === "si_no")
    return <Interruptor activo={valor === "1"} titulo={a.nombre} alCambiar={(activo) => alCambiar(activo ? "1" : "0")} />;
  if (a.tipo === "lista")
    return (
      <select className="campo-texto" aria-label={a.nombre} value={valor} onChange={(e) => alCambiar(e.target.value)}>
        {a.opciones.map(([v, etiqueta]) => (
          <option key={v} value={v}>
            {etiqueta}
          </option>
        ))}
      </select>
    );
  if (controlNumero(a) === "deslizador")
    return (
      <span className="graficos-deslizador">
        <input
          type="range"
          aria-label={a.nombre}
          min={a.min ?? undefined}
          max={a.max ?? undefined}
          step={a.paso ?? "any"}
          value={valor}
          onChange={(e) => alCambiar(e.target.value)}
        />
        <span className="texto-tenue">{valor}</span>
      </span>
    );
  return (
    <input
      type="number"
      className="campo-texto"
      aria-label={a.nombre}
      min={a.min ?? undefined}
      max={a.max ?? undefined}
      step={a.paso ?? "any"}
      value={valor}
      onChange={(e) => alCambiar(e.target.value)}
    />
  );
}

function fechaCopia(segundos: number): string {
  return new Intl.DateTimeFormat(localeFormato(), { dateStyle: "long" }).format(new Date(segundos * 1000));
}

export function GraficosJuego({ id, nombre, alCerrar }: { id: string; nombre: string; alCerrar: () => void }) {
  const [vista, setVista] = useState<VistaAjustesGraficos | null | undefined>(undefined);
  const [editados, setEditados] = useState<Record<string, string>>({});
  const [error, setError] = useState<string | null>(null);
  const [aviso, setAviso] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const vivo = useRef(true);

  const mostrar = useCallback((v: VistaAjustesGraficos | null) => {
    setVista(v);
    setEditados({});
  }, []);

  // Only the latest request's answer is shown: a reading that comes back after a newer one (a
  // preset put in twice in a row) would show settings the game no longer holds.
  const vez = useRef(0);
  const cargar = useCallback(() => {
    const n = ++vez.current;
    invocar("graficos_ajustes", { id })
      .then((v) => vivo.current && n === vez.current && mostrar(v))
      .catch((e) => {
        if (!vivo.current || n !== vez.current) return;
        setVista(null);
        setError(textoDeError(e));
      });
  }, [id, mostrar]);

  useEffect(() => {
    vivo.current = true;
    cargar();
    return () => {
      vivo.current = false;
    };
  }, [cargar]);

  const ajustes = vista?.ajustes ?? [];
  const grupos = useMemo(() => agrupar(ajustes), [ajustes]);
  const cambios = cambiosPendientes(ajustes, editados);
  const hayCambios = Object.keys(cambios).length > 0;

  async function guardar(restaurar: boolean) {
    setOcupado(true);
    setError(null);
    setAviso(null);
    const n = ++vez.current;
    try {
      const v = await invocar("graficos_guardar", { id, cambios: restaurar ? {} : cambios, restaurar });
      if (!vivo.current) return;
      if (n === vez.current) mostrar(v);
      const sin = v?.no_cambiados ?? [];
      setAviso(
        sin.length > 0
          ? traducir("No se han cambiado: {claves}", { claves: sin.join(", ") })
          : restaurar
            ? traducir("Vuelven a estar los ajustes originales")
            : traducir("Ajustes guardados"),
      );
    } catch (e) {
      if (vivo.current) setError(textoDeError(e));
    } finally {
      if (vivo.current) setOcupado(false);
    }
  }

  return (
    <Dialogo
      titulo={nombre}
      subtitulo={traducir("Ajustes gráficos")}
      alCerrar={alCerrar}
      ancho="ancho"
      pie={
        vista ? (
          <>
            {vista.copia && (
              <BotonFantasma data-accion="originales" disabled={ocupado} onClick={() => void guardar(true)}>
                {traducir("Volver a los originales")}
              </BotonFantasma>
            )}
            <BotonNeon color={VERDE} data-accion="guardar" disabled={ocupado || !hayCambios} onClick={() => void guardar(false)}>
              {traducir("Guardar")}
            </BotonNeon>
          </>
        ) : undefined
      }
    >
      <div className="graficos-juego" data-graficos={id}>
        {error !== null && (
          <p className="graficos-error" role="alert">
            {error}
          </p>
        )}
        {aviso !== null && <p className="graficos-aviso">{aviso}</p>}
        {vista === undefined ? (
          <div className="centrado">
            <Girador />
          </div>
        ) : vista === null ? (
          error === null && <p className="texto-tenue">{traducir("No se encuentran los ajustes gráficos de este juego")}</p>
        ) : (
          <>
            <p className="texto-tenue graficos-origen">
              {vista.graficos.motor} · {vista.graficos.origen}
            </p>
            {vista.copia && vista.copia_fecha !== null && (
              <p className="texto-tenue graficos-copia">
                {traducir("Tus ajustes originales están guardados desde el {fecha}", { fecha: fechaCopia(vista.copia_fecha) })}
              </p>
            )}
            <PerfilesGraficos id={id} ajustes={vista} alPoner={cargar} />
            {grupos.length === 0 && <p className="texto-tenue">{traducir("Este juego no tiene ajustes que se puedan cambiar desde aquí")}</p>}
            {grupos.map((g) => (
              <section key={g.nombre} className={g.pantalla ? "graficos-grupo graficos-grupo-pantalla" : "graficos-grupo"} data-pantalla={g.pantalla}>
                <h3>{g.nombre}</h3>
                {g.ajustes.map((a) => (
                  <div
                    key={a.clave}
                    className={a.principal ? "fila-opcion graficos-principal" : "fila-opcion"}
                    data-clave={a.clave}
                    data-tipo={a.tipo}
                  >
                    <div className="fila-opcion-texto">
                      <div className="fila-opcion-titulo">{a.nombre}</div>
                    </div>
                    <div className="fila-opcion-control">
                      <Control
                        a={a}
                        valor={editados[a.clave] ?? a.valor}
                        alCambiar={(v) => setEditados((e) => ({ ...e, [a.clave]: v }))}
                      />
                    </div>
                  </div>
                ))}
              </section>
            ))}
          </>
        )}
      </div>
    </Dialogo>
  );
}
