// The stress test's options: which parts, for how long, how each part is loaded, when to stop and
// what the PC does afterwards. Workload and pattern names come from the native side's answer.
import type { ReactNode } from "react";
import { Chip } from "../../../componentes/Chip";
import { Eleccion, Interruptor } from "../../../componentes/Controles";
import type { RespuestaDe } from "../../../puente";
import { traducir } from "../../../idioma";
import { nombrePruebaEstres, type OpcionesEstres } from "./bench";

export type Capacidades = RespuestaDe<"estres_capacidades">;

const COLOR = "#2ee6a0";

export const PRESETS: { clave: string; nombre: string; cambio: Partial<OpcionesEstres> }[] = [
  { clave: "completa", nombre: "Completa", cambio: { cpu: true, ram: true, gpu: true, potencia: false, minutos: 30, cpu_hilos: "todos" } },
  { clave: "co", nombre: "Núcleo a núcleo", cambio: { cpu: true, ram: false, gpu: false, potencia: false, minutos: 60, cpu_hilos: "nucleo", cpu_salto: 60 } },
  { clave: "oc_ram", nombre: "Memoria a fondo", cambio: { cpu: false, ram: true, gpu: false, potencia: false, minutos: 60, ram_pct: 90 } },
  { clave: "oc_gpu", nombre: "Gráfica a fondo", cambio: { cpu: false, ram: false, gpu: true, potencia: false, minutos: 30, gpu_tipos: ["escena", "calculo", "vram"] } },
  { clave: "potencia", nombre: "Consumo máximo", cambio: { cpu: false, ram: false, gpu: false, potencia: true, minutos: 15 } },
];

export const TEXTOS_OPCIONES = [
  ...PRESETS.map((p) => p.nombre),
  "Todos los hilos",
  "Un número de hilos",
  "Un hilo de núcleo en núcleo",
  "Un hilo de hilo en hilo",
  "Fija",
  "Variable",
  "A saltos",
  "Escena 3D",
  "Cálculo",
  "VRAM",
  "Todos los núcleos",
  "Solo los de rendimiento",
  "Solo los de eficiencia",
];

function Numero({ titulo, valor, min, max, paso = 1, alCambiar, nulo }: { titulo: ReactNode; valor: number | null; min: number; max: number; paso?: number; alCambiar: (v: number | null) => void; nulo?: boolean }) {
  return (
    <label className="bench-campo">
      {titulo}
      <input
        type="number"
        min={min}
        max={max}
        step={paso}
        value={valor ?? ""}
        placeholder={nulo ? traducir("Sin límite") : undefined}
        onChange={(e) => alCambiar(e.target.value === "" ? (nulo ? null : min) : Number(e.target.value))}
      />
    </label>
  );
}

function Varios({ lista, elegidos, alCambiar, nombre = (n) => n }: { lista: string[]; elegidos: string[]; alCambiar: (l: string[]) => void; nombre?: (n: string) => string }) {
  return (
    <div className="fila-chips">
      {lista.map((n) => (
        <Chip key={n} activo={elegidos.length === 0 || elegidos.includes(n)} color={COLOR} onClick={() => {
          const base = elegidos.length === 0 ? lista : elegidos;
          const nueva = base.includes(n) ? base.filter((x) => x !== n) : [...base, n];
          // Every name chosen is the same as none: the native side then takes them all.
          alCambiar(nueva.length === lista.length ? [] : nueva);
        }}>
          {nombre(n)}
        </Chip>
      ))}
    </div>
  );
}

const CARGAS = [
  { valor: "fija" as const, nombre: "Fija" },
  { valor: "variable" as const, nombre: "Variable" },
  { valor: "saltos" as const, nombre: "A saltos" },
];

function Carga({ parte, o, poner }: { parte: "cpu" | "gpu"; o: OpcionesEstres; poner: (c: Partial<OpcionesEstres>) => void }) {
  const carga = parte === "cpu" ? o.cpu_carga : o.gpu_carga;
  return (
    <div className="bench-opciones">
      <span>{traducir("Carga")}</span>
      <Eleccion opciones={CARGAS.map((c) => ({ valor: c.valor, nombre: traducir(c.nombre) }))} valor={carga} color={COLOR} alElegir={(v) => poner({ [`${parte}_carga`]: v })} />
      {carga === "fija" && (
        <Numero titulo="%" valor={parte === "cpu" ? o.cpu_pct : o.gpu_pct} min={10} max={100} paso={10} alCambiar={(v) => poner({ [`${parte}_pct`]: v ?? 100 })} />
      )}
      {carga === "variable" && (
        <>
          <Numero titulo={traducir("Mínimo %")} valor={parte === "cpu" ? o.cpu_min : o.gpu_min} min={5} max={100} alCambiar={(v) => poner({ [`${parte}_min`]: v ?? 30 })} />
          <Numero titulo={traducir("Máximo %")} valor={parte === "cpu" ? o.cpu_max : o.gpu_max} min={5} max={100} alCambiar={(v) => poner({ [`${parte}_max`]: v ?? 100 })} />
        </>
      )}
    </div>
  );
}

export function OpcionesEstresVista({ o, capacidades, poner }: { o: OpcionesEstres; capacidades: Capacidades | null; poner: (c: Partial<OpcionesEstres>) => void }) {
  const partes: { clave: "cpu" | "ram" | "gpu" | "potencia"; nombre: string }[] = [
    { clave: "cpu", nombre: traducir("Procesador") },
    { clave: "ram", nombre: traducir("Memoria") },
    { clave: "gpu", nombre: traducir("Gráfica") },
    { clave: "potencia", nombre: traducir("Consumo máximo") },
  ];
  return (
    <div className="bench-opciones-estres" data-prueba="opciones-estres">
      <div className="bench-opciones">
        <span>{traducir("Plantilla")}</span>
        <Eleccion
          opciones={PRESETS.map((p) => ({ valor: p.clave, nombre: traducir(p.nombre) }))}
          valor={o.preset}
          color={COLOR}
          alElegir={(clave) => poner({ ...PRESETS.find((p) => p.clave === clave)!.cambio, preset: clave })}
        />
      </div>
      <div className="bench-opciones">
        <span>{traducir("Qué probar")}</span>
        <div className="fila-chips">
          {partes.map((p) => (
            <Chip key={p.clave} activo={o[p.clave]} color={COLOR} data-parte={p.clave} onClick={() => poner({ [p.clave]: !o[p.clave], preset: "" })}>
              {p.nombre}
            </Chip>
          ))}
        </div>
        <Numero titulo={traducir("Minutos")} valor={o.minutos} min={1} max={1440} alCambiar={(v) => poner({ minutos: v ?? 30 })} />
      </div>
      <details className="bench-avanzadas">
        <summary>{traducir("Opciones avanzadas")}</summary>
        {capacidades && (o.cpu || o.potencia) && (
          <fieldset>
            <legend>{traducir("Procesador")}</legend>
            <Varios lista={capacidades.pruebas_cpu} elegidos={o.cpu_pruebas} alCambiar={(l) => poner({ cpu_pruebas: l })} nombre={nombrePruebaEstres} />
            <div className="bench-opciones">
              <span>{traducir("Hilos")}</span>
              <Eleccion
                opciones={[
                  { valor: "todos" as const, nombre: traducir("Todos los hilos") },
                  { valor: "n" as const, nombre: traducir("Un número de hilos") },
                  { valor: "nucleo" as const, nombre: traducir("Un hilo de núcleo en núcleo") },
                  { valor: "hilo" as const, nombre: traducir("Un hilo de hilo en hilo") },
                ]}
                valor={o.cpu_hilos}
                color={COLOR}
                alElegir={(v) => poner({ cpu_hilos: v })}
              />
              {o.cpu_hilos === "n" && <Numero titulo={traducir("Hilos")} valor={o.cpu_n} min={1} max={capacidades.hilos} alCambiar={(v) => poner({ cpu_n: v ?? 4 })} />}
              {(o.cpu_hilos === "nucleo" || o.cpu_hilos === "hilo") && (
                <Numero titulo={traducir("Segundos en cada sitio")} valor={o.cpu_salto} min={5} max={3600} alCambiar={(v) => poner({ cpu_salto: v ?? 60 })} />
              )}
            </div>
            {capacidades.hibrido && (
              <div className="bench-opciones">
                <span>{traducir("Núcleos")}</span>
                <Eleccion
                  opciones={[
                    { valor: "todos" as const, nombre: traducir("Todos los núcleos") },
                    { valor: "p" as const, nombre: traducir("Solo los de rendimiento") },
                    { valor: "e" as const, nombre: traducir("Solo los de eficiencia") },
                  ]}
                  valor={o.cpu_tipo}
                  color={COLOR}
                  alElegir={(v) => poner({ cpu_tipo: v })}
                />
              </div>
            )}
            <Carga parte="cpu" o={o} poner={poner} />
            <div className="bench-opciones">
              <span>{traducir("Datos grandes que no caben en la caché")}</span>
              <Interruptor activo={o.cpu_grandes} color={COLOR} alCambiar={(v) => poner({ cpu_grandes: v })} />
              <Numero titulo={traducir("Segundos por carga de trabajo")} valor={o.cpu_tanda} min={5} max={3600} alCambiar={(v) => poner({ cpu_tanda: v ?? 20 })} />
              <Numero titulo={traducir("Parar tras estos errores (0: nunca)")} valor={o.parar_cpu} min={0} max={1000000} alCambiar={(v) => poner({ parar_cpu: v ?? 1 })} />
              <Numero titulo={traducir("Tope de consumo (W)")} valor={o.tope_w_cpu} min={20} max={1000} nulo alCambiar={(v) => poner({ tope_w_cpu: v })} />
            </div>
          </fieldset>
        )}
        {capacidades && o.ram && (
          <fieldset>
            <legend>{traducir("Memoria")}</legend>
            <Varios lista={capacidades.pruebas_ram} elegidos={o.ram_pruebas} alCambiar={(l) => poner({ ram_pruebas: l })} />
            <div className="bench-opciones">
              <Numero titulo={traducir("Memoria libre que se prueba (%)")} valor={o.ram_pct} min={10} max={95} paso={5} alCambiar={(v) => poner({ ram_pct: v ?? 85 })} />
              <Numero titulo={traducir("Parar tras estos errores (0: nunca)")} valor={o.parar_ram} min={0} max={1000000} alCambiar={(v) => poner({ parar_ram: v ?? 1 })} />
            </div>
          </fieldset>
        )}
        {(o.gpu || o.potencia) && (
          <fieldset>
            <legend>{traducir("Gráfica")}</legend>
            <div className="fila-chips">
              {[
                { clave: "escena", nombre: traducir("Escena 3D") },
                { clave: "calculo", nombre: traducir("Cálculo") },
                { clave: "vram", nombre: traducir("VRAM") },
              ].map((t) => (
                <Chip
                  key={t.clave}
                  activo={o.gpu_tipos.includes(t.clave)}
                  color={COLOR}
                  onClick={() => poner({ gpu_tipos: o.gpu_tipos.includes(t.clave) ? o.gpu_tipos.filter((x) => x !== t.clave) : [...o.gpu_tipos, t.clave] })}
                >
                  {t.nombre}
                </Chip>
              ))}
            </div>
            <div className="bench-opciones">
              <span>{traducir("Resolución")}</span>
              <Eleccion opciones={(["1080p", "1440p", "4k"] as const).map((r) => ({ valor: r, nombre: r }))} valor={o.gpu_res} color={COLOR} alElegir={(v) => poner({ gpu_res: v })} />
              <span>{traducir("Pantalla completa")}</span>
              <Interruptor activo={o.gpu_pantalla_completa} color={COLOR} alCambiar={(v) => poner({ gpu_pantalla_completa: v })} />
            </div>
            <Carga parte="gpu" o={o} poner={poner} />
            <div className="bench-opciones">
              <Numero titulo={traducir("VRAM que se prueba (%)")} valor={o.gpu_vram} min={10} max={95} paso={5} alCambiar={(v) => poner({ gpu_vram: v ?? 80 })} />
              <Numero titulo={traducir("Parar tras estos errores (0: nunca)")} valor={o.parar_gpu} min={0} max={1000000} alCambiar={(v) => poner({ parar_gpu: v ?? 1 })} />
              <Numero titulo={traducir("Tope de consumo (W)")} valor={o.tope_w_gpu} min={20} max={1500} nulo alCambiar={(v) => poner({ tope_w_gpu: v })} />
            </div>
          </fieldset>
        )}
        {capacidades?.ventiladores && (
          <div className="bench-opciones">
            <Numero
              titulo={traducir("Ventiladores de la placa fijos (%)")}
              valor={o.ventiladores}
              min={capacidades.ventiladores_min}
              max={100}
              paso={5}
              nulo
              alCambiar={(v) => poner({ ventiladores: v })}
            />
          </div>
        )}
      </details>
      <div className="bench-opciones">
        <span>{traducir("Al acabar")}</span>
        <Eleccion
          opciones={[
            { valor: "nada" as const, nombre: traducir("No hacer nada") },
            { valor: "suspender" as const, nombre: traducir("Suspender el PC") },
            { valor: "apagar" as const, nombre: traducir("Apagar el PC") },
          ]}
          valor={o.al_acabar}
          color={COLOR}
          alElegir={(v) => poner({ al_acabar: v })}
        />
        <span>{traducir("Avisar al acabar")}</span>
        <Interruptor activo={o.aviso} color={COLOR} alCambiar={(v) => poner({ aviso: v })} />
      </div>
      <label className="bench-campo">
        {traducir("Etiqueta")}
        <input value={o.etiqueta} maxLength={40} onChange={(e) => poner({ etiqueta: e.target.value })} />
      </label>
    </div>
  );
}
