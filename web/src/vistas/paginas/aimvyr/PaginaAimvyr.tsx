// The Aimvyr page: the room and its settings, the crosshair visibility test and the hall of fame.
// It keeps its own settings (local storage and the native side), the history of runs and the
// hall state; the room's GPU compositing is switched on while the page is shown, and without it
// the room is not offered.
import { useCallback, useEffect, useRef, useState } from "react";
import type { HallAimvyr, Mirilla } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import type { Juego } from "../../contexto";
import { tomarMirilla } from "../../entregaMirilla";
import { CLAVE_ALMACEN, esRun, unirAjustes, type AjustesAim, type Run } from "./aimvyr";
import { PestanaEntrenar } from "./PestanaEntrenar";
import { PestanaHall } from "./PestanaHall";
import { ProbarMirilla } from "./ProbarMirilla";
import "./PaginaAimvyr.css";

export const COLOR_AIM = "#b06bff";

function leerLocal(): AjustesAim {
  try {
    const t = localStorage.getItem(CLAVE_ALMACEN);
    return unirAjustes(t ? JSON.parse(t) : {});
  } catch {
    return unirAjustes({});
  }
}

export type SensPc = { juego: string; sens: number; sens_v?: number; fecha: number };
export type Pestana = "entrenar" | "mirilla" | "hall";

export default function PaginaAimvyr({
  juegos = [],
  alIr,
}: {
  clave: string;
  titulo: string;
  juegos?: Juego[];
  alIr?: (pagina: string) => void;
}) {
  const [pestana, setPestana] = useState<Pestana>("entrenar");
  const [ajustes, setAjustesEstado] = useState<AjustesAim>(leerLocal);
  const [historia, setHistoria] = useState<Run[]>([]);
  const [hall, setHall] = useState<HallAimvyr | null>(null);
  const [mirillaUso, setMirillaUso] = useState<Mirilla | null>(null);
  const [guardadas, setGuardadas] = useState<{ nombre: string; mirilla: Mirilla }[]>([]);
  const [sensPc, setSensPc] = useState<SensPc[]>([]);
  const [sala, setSala] = useState<boolean | null>(null);
  const [editada, setEditada] = useState<Mirilla | null>(() => tomarMirilla("aim"));
  const pendiente = useRef<ReturnType<typeof setTimeout> | null>(null);
  const ultimo = useRef(ajustes);

  const enviar = useCallback((a: AjustesAim) => {
    invocar("aimvyr_ajustes_guardar", { ajustes: a }).catch(() => {});
  }, []);

  /** Each change goes to local storage at once and to the native side (the volume a bit later). */
  const cambiar = useCallback(
    (f: (a: AjustesAim) => AjustesAim, tarde = false) => {
      const a = f(ultimo.current);
      ultimo.current = a;
      setAjustesEstado(a);
      try {
        localStorage.setItem(CLAVE_ALMACEN, JSON.stringify(a));
      } catch {
        /* storage full or off */
      }
      if (pendiente.current) clearTimeout(pendiente.current);
      pendiente.current = null;
      if (tarde) pendiente.current = setTimeout(() => ((pendiente.current = null), enviar(ultimo.current)), 400);
      else enviar(a);
    },
    [enviar],
  );

  useEffect(() => {
    let vivo = true;
    invocar("aimvyr_resultados").then((l) => vivo && setHistoria(l.filter(esRun)), () => {});
    invocar("aimvyr_hall").then((h) => vivo && setHall(h), () => {});
    invocar("aimvyr_ajustes").then(
      (a) => {
        if (!vivo) return;
        if (a && typeof a === "object" && !Array.isArray(a) && Object.keys(a).length) {
          const unidos = unirAjustes(a);
          ultimo.current = unidos;
          setAjustesEstado(unidos);
          try {
            localStorage.setItem(CLAVE_ALMACEN, JSON.stringify(unidos));
          } catch {
            /* storage off */
          }
        } else enviar(ultimo.current);
      },
      () => {},
    );
    invocar("mirilla_estado").then(
      (e) => {
        if (!vivo) return;
        setMirillaUso(e.mirilla);
        setGuardadas([...e.guardadas, ...e.anteriores].map((g) => ({ nombre: g.nombre, mirilla: g.mirilla })));
      },
      () => {},
    );
    invocar("aimvyr_sensibilidades").then((s) => vivo && setSensPc(s), () => {});
    const leerHall = () => invocar("aimvyr_hall").then((h) => vivo && setHall(h), () => {});
    window.addEventListener("opciones-cerradas", leerHall);
    // The room needs the view composited on the GPU; the rest of the application does not. A
    // window that cannot composite refuses: the room would freeze it while a run went on unseen.
    invocar("ventana_sala_3d", { activa: true }).then(
      () => vivo && setSala(true),
      () => vivo && setSala(false),
    );
    return () => {
      vivo = false;
      window.removeEventListener("opciones-cerradas", leerHall);
      if (pendiente.current) {
        clearTimeout(pendiente.current);
        enviar(ultimo.current);
      }
      invocar("ventana_sala_3d", { activa: false }).catch(() => {});
    };
  }, [enviar]);

  const pestanas: [Pestana, string][] = [
    ["entrenar", traducir("Entrenar")],
    ["mirilla", traducir("Probar la mirilla")],
    ["hall", "Hall of Fame"],
  ];
  return (
    <div className="pagina-aimvyr" data-pagina="aim" style={{ ["--acento" as string]: COLOR_AIM }}>
      <div className="aim-pestanas" role="tablist">
        {pestanas.map(([p, nombre]) => (
          <button
            key={p}
            type="button"
            role="tab"
            aria-selected={pestana === p}
            data-pestana-boton={p}
            className={`aim-pestana-boton${pestana === p ? " aim-pestana-activa" : ""}`}
            onClick={() => setPestana(p)}
          >
            {nombre}
          </button>
        ))}
      </div>
      {sala !== null && (
        <PestanaEntrenar
          visible={pestana === "entrenar"}
          sala3d={sala}
          ajustes={ajustes}
          cambiar={cambiar}
          historia={historia}
          setHistoria={setHistoria}
          hall={hall}
          setHall={setHall}
          mirillaUso={mirillaUso}
          sensPc={sensPc}
          biblioteca={juegos}
          alEditarMirilla={alIr ? () => alIr("hud") : undefined}
        />
      )}
      {pestana === "mirilla" && <ProbarMirilla editada={editada} enUso={mirillaUso} guardadas={guardadas} alOlvidarEditada={() => setEditada(null)} />}
      {pestana === "hall" && <PestanaHall ajustes={ajustes} cambiar={cambiar} historia={historia} hall={hall} setHall={setHall} alEditarMirilla={alIr ? () => alIr("hud") : undefined} />}
    </div>
  );
}
