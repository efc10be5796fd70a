// The recorder page's fields: keys, times, the bit rate, controller buttons, the meters and the
// choice of games.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { Chip } from "../../../componentes/Chip";
import { Casilla } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import { traducir } from "../../../idioma";
import { invocar } from "../../../puente";
import {
  ACENTO,
  capturarTecla,
  convertirUnidad,
  largoMedidor,
  mbpsDeCampo,
  mbpsMostrado,
  mismaTecla,
  nombreCombinacion,
  numeroLocal,
  pasoMando,
  picoMedidor,
  segundosDeCampo,
  textoTiempo,
  unidadInicial,
  type Tecla,
  type Unidad,
} from "../grabador";
import { type Ajustes, type Calculo } from "./tipos";

export function Seccion({ titulo, children }: { titulo: string; children: ReactNode }) {
  return (
    <section className="replay-seccion">
      <h3 className="encabezado-seccion" style={{ color: ACENTO }}>
        {titulo}
      </h3>
      {children}
    </section>
  );
}

// ---- fields ---------------------------------------------------------------------------------------

export function CampoTecla({
  valor,
  otras,
  ocupada,
  alCambiar,
  nombre,
}: {
  valor: Tecla;
  otras: Tecla[];
  ocupada?: boolean;
  alCambiar: (t: Tecla) => void;
  nombre: string;
}) {
  const [armado, setArmado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const datos = useRef({ otras, alCambiar });
  datos.current = { otras, alCambiar };

  useEffect(() => {
    if (!armado) return;
    const alPulsar = (e: KeyboardEvent) => {
      // Taken before anything else on the page, so a shortcut of the page never fires on it.
      e.preventDefault();
      e.stopImmediatePropagation();
      const r = capturarTecla(e, datos.current.otras);
      if (r.tipo === "ignorar") return;
      setArmado(false);
      if (r.tipo === "cancelar") return;
      if (r.tipo === "error") setError(r.mensaje);
      else {
        setError(null);
        datos.current.alCambiar(r.tecla);
      }
    };
    window.addEventListener("keydown", alPulsar, true);
    return () => window.removeEventListener("keydown", alPulsar, true);
  }, [armado]);

  const repetida = otras.some((o) => mismaTecla(o, valor));
  return (
    <div className="campo-tecla" data-tecla={nombre}>
      <Chip activo={armado} color={ACENTO} onClick={() => setArmado((a) => !a)} aria-label={nombre}>
        {armado ? traducir("Pulsa la combinación…") : valor.vk === 0 ? traducir("Sin tecla") : valor.texto}
      </Chip>
      {error && <div className="texto-error">{traducir(error)}</div>}
      {!error && repetida && <div className="texto-error">{traducir("Esa ya es otra tecla de Replayvyr: elige otra.")}</div>}
      {!error && !repetida && ocupada && (
        <div className="texto-error">{traducir("Otro programa ya usa esta tecla (¿la grabación de AMD o NVIDIA?). Elige otra.")}</div>
      )}
    </div>
  );
}

export function CampoTiempo({ segundos, alCambiar, nombre }: { segundos: number; alCambiar: (s: number) => void; nombre: string }) {
  const [unidad, setUnidad] = useState<Unidad>(() => unidadInicial(segundos));
  const [texto, setTexto] = useState(() => textoTiempo(segundos, unidadInicial(segundos)));
  return (
    <span className="campo-tiempo" data-campo={nombre}>
      <input
        type="text"
        inputMode="decimal"
        aria-label={nombre}
        value={texto}
        onChange={(e) => {
          setTexto(e.target.value);
          const s = segundosDeCampo(e.target.value, unidad);
          if (s !== null) alCambiar(s);
        }}
      />
      <select
        aria-label={traducir("Unidad")}
        value={unidad}
        onChange={(e) => {
          const nueva = e.target.value as Unidad;
          setTexto(convertirUnidad(texto, unidad, nueva));
          setUnidad(nueva);
        }}
      >
        <option value="segundos">{traducir("segundos")}</option>
        <option value="minutos">{traducir("minutos")}</option>
      </select>
    </span>
  );
}

export function CampoMbps({ calculo, ajustes, alCambiar }: { calculo: Calculo; ajustes: Ajustes; alCambiar: (m: number) => void }) {
  const mostrado = mbpsMostrado(ajustes.mbps, calculo.max_mbps, calculo.mbps_normal);
  const textoMostrado = mostrado === null ? "" : numeroLocal(mostrado, 1);
  const [texto, setTexto] = useState(textoMostrado);
  useEffect(() => setTexto(textoMostrado), [textoMostrado]);
  const tomar = () => {
    const v = mbpsDeCampo(texto, calculo.max_mbps);
    if (v === null) setTexto(textoMostrado);
    else {
      setTexto(numeroLocal(v, 1));
      alCambiar(v);
    }
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      data-campo="mbps"
      aria-label={traducir("Mbps del vídeo")}
      value={texto}
      onChange={(e) => setTexto(e.target.value)}
      onBlur={tomar}
      onKeyDown={(e) => {
        if (e.key === "Enter") tomar();
      }}
    />
  );
}

export function CampoMando({ bits, alCambiar }: { bits: number; alCambiar: (b: number) => void }) {
  const [armado, setArmado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const acumulado = useRef(0);
  const cambio = useRef(alCambiar);
  cambio.current = alCambiar;
  useEffect(() => {
    if (!armado) return;
    acumulado.current = 0;
    let vivo = true;
    const id = window.setInterval(() => {
      invocar("replay_mando_botones")
        .then((b) => {
          if (!vivo) return;
          const paso = pasoMando(acumulado.current, typeof b === "number" ? b : 0);
          if (paso.tipo === "sigue") acumulado.current = paso.bits;
          else {
            setArmado(false);
            if (paso.tipo === "corta") setError(traducir("Un solo botón se pulsaría jugando: aprieta dos a la vez."));
            else {
              setError(null);
              cambio.current(paso.bits);
            }
          }
        })
        .catch(() => {});
    }, 60);
    return () => {
      vivo = false;
      window.clearInterval(id);
    };
  }, [armado]);
  return (
    <div className="campo-mando" data-campo="clip_mando">
      <Chip activo={armado} color={ACENTO} onClick={() => setArmado((a) => !a)}>
        {armado ? traducir("Aprieta en el mando…") : (nombreCombinacion(bits) ?? traducir("Sin combinación"))}
      </Chip>
      {bits !== 0 && (
        <BotonFantasma onClick={() => alCambiar(0)}>{traducir("Quitar")}</BotonFantasma>
      )}
      {error && <div className="texto-error">{error}</div>}
    </div>
  );
}

export function Medidores({ ajustes, cambiar }: { ajustes: Ajustes; cambiar: (p: Partial<Ajustes>) => void }) {
  const [picos, setPicos] = useState([0, 0, 0, 0]);
  useEffect(() => {
    let vivo = true;
    const id = window.setInterval(() => {
      if (document.visibilityState !== "visible") return;
      invocar("replay_niveles")
        .then((n) => {
          if (vivo && Array.isArray(n)) setPicos((antes) => antes.map((p, i) => picoMedidor(Number(n[i]) || 0, p)));
        })
        .catch(() => {});
    }, 80);
    return () => {
      vivo = false;
      window.clearInterval(id);
    };
  }, []);
  const nombres = [traducir("Juego"), "Discord", traducir("Micro"), traducir("Resto del PC")];
  return (
    <div className="replay-volumenes">
      {nombres.map((n, i) => (
        <div key={i} className="replay-volumen" data-fuente={i}>
          <span>{n}</span>
          <input
            type="range"
            min={0}
            max={200}
            step={5}
            aria-label={n}
            value={ajustes.volumen[i] ?? 100}
            onChange={(e) => {
              const porcentaje = Number(e.target.value);
              const volumen = [...ajustes.volumen];
              volumen[i] = porcentaje;
              cambiar({ volumen });
              invocar("replay_volumen", { fuente: i, porcentaje }).catch(() => {});
            }}
          />
          <span>{ajustes.volumen[i] ?? 100} %</span>
          <span className="medidor">
            <span className="medidor-barra" style={{ width: `${largoMedidor(picos[i]) * 100}%` }} />
          </span>
        </div>
      ))}
    </div>
  );
}

// ---- games dialog ---------------------------------------------------------------------------------

export function DialogoJuegos({
  titulo,
  elegidos,
  alCerrar,
}: {
  titulo: string;
  elegidos: string[];
  alCerrar: (lista: string[]) => void;
}) {
  const [juegos, setJuegos] = useState<{ id: string; nombre: string }[] | null>(null);
  const [lista, setLista] = useState(elegidos);
  useEffect(() => {
    invocar("listar_juegos")
      .then((j) => setJuegos(Array.isArray(j) ? j.map((x) => ({ id: x.id, nombre: x.nombre })) : []))
      .catch(() => setJuegos([]));
  }, []);
  return (
    <Dialogo titulo={titulo} color={ACENTO} alCerrar={() => alCerrar(lista)}>
      {juegos === null ? (
        <Girador color={ACENTO} />
      ) : (
        <ul className="replay-juegos">
          {juegos.map((j) => (
            <li key={j.id}>
              <Casilla
                marcada={lista.includes(j.id)}
                color={ACENTO}
                data-juego={j.id}
                alCambiar={(si) => setLista((l) => (si ? [...l.filter((x) => x !== j.id), j.id] : l.filter((x) => x !== j.id)))}
              >
                {j.nombre}
              </Casilla>
            </li>
          ))}
        </ul>
      )}
    </Dialogo>
  );
}

// ---- the page -------------------------------------------------------------------------------------
