// The crosshair over games: its shape and colour, tried on screen, saved and applied, kept under
// a name, shared as a code and brought in from Counter-Strike 2's own settings on this PC.
import { useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Eleccion, Encabezado, FilaOpcion, Interruptor } from "../../../componentes/Controles";
import type { EstadoMirilla, Mirilla, MirillaGuardada } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { mirillaDistinta } from "./mirilla";

const COLOR = "#2ee6a0";

/** The fields the section edits, with the page's own ranges. */
const MEDIDAS = [
  { clave: "grosor", nombre: "Grosor", max: 10 },
  { clave: "largo", nombre: "Largo", max: 30 },
  { clave: "separacion", nombre: "Separación", max: 20 },
] as const;

export function SeccionMirilla() {
  const [estado, setEstado] = useState<EstadoMirilla | null>(null);
  const [editada, setEditada] = useState<Mirilla | null>(null);
  const [activa, setActiva] = useState(false);
  const [probando, setProbando] = useState(false);
  const [mensaje, setMensaje] = useState<string | null>(null);
  const [atajo, setAtajo] = useState<string | null>(null);

  useEffect(() => {
    invocar("mirilla_estado")
      .then((e) => {
        setEstado(e);
        setEditada(e.mirilla);
        setActiva(e.activa);
      })
      .catch((e) => setMensaje(textoDeError(e)));
    invocar("atajos_estado")
      .then((a) => setAtajo(a.mirilla.texto))
      .catch(() => {});
  }, []);

  // While trying it, every change shows on screen; leaving the page takes it away.
  const probandoRef = useRef(false);
  probandoRef.current = probando;
  useEffect(() => {
    if (probando && editada) void invocar("mirilla_probar", { mirilla: editada }).catch(() => {});
  }, [probando, editada]);
  useEffect(
    () => () => {
      if (probandoRef.current) void invocar("mirilla_probar", { mirilla: null }).catch(() => {});
    },
    [],
  );

  if (!estado || !editada) {
    return (
      <section className="pagina-hud-bloque" data-prueba="mirilla">
        <Encabezado titulo={traducir("Mirilla")} color={COLOR} />
        <p className="texto-tenue">{mensaje ?? traducir("Leyendo…")}</p>
      </section>
    );
  }

  const cambiar = (c: Partial<Mirilla>) => setEditada({ ...editada, ...c });
  const cambiada = activa !== estado.activa || mirillaDistinta(editada, estado.mirilla);
  const guardar = () =>
    invocar("mirilla_guardar", { mirilla: editada, activa, juegos: estado.juegos ?? undefined })
      .then((e) => {
        setEstado(e);
        setMensaje(traducir(e.activa ? "Mirilla guardada: saldrá al jugar" : "Mirilla guardada (desactivada)"));
      })
      .catch((e) => setMensaje(textoDeError(e)));
  const probar = () => {
    if (probando) void invocar("mirilla_probar", { mirilla: null }).catch(() => {});
    setProbando(!probando);
  };
  // A crosshair brought in keeps where the user put it.
  const cargar = (m: Mirilla, texto: string) => {
    setEditada({ ...m, dx: editada.dx, dy: editada.dy });
    setMensaje(texto);
  };

  return (
    <section className="pagina-hud-bloque pagina-hud-mirilla" data-prueba="mirilla">
      <Encabezado titulo={traducir("Mirilla")} color={COLOR} />
      <FilaOpcion titulo={traducir("Mostrar la mirilla al jugar")}>
        <Interruptor activo={activa} color={COLOR} alCambiar={setActiva} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Forma")}>
        <Eleccion
          color={COLOR}
          valor={editada.forma}
          alElegir={(forma) => cambiar({ forma })}
          opciones={[
            { valor: "cruz", nombre: traducir("Cruz") },
            { valor: "t", nombre: "T" },
            { valor: "punto", nombre: traducir("Punto") },
            { valor: "circulo", nombre: traducir("Círculo") },
          ]}
        />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Color")}>
        <input type="color" data-campo="color" value={/^#[0-9a-f]{6}$/i.test(editada.color) ? editada.color : "#ffffff"} onChange={(e) => cambiar({ color: e.target.value })} />
      </FilaOpcion>
      {MEDIDAS.map((m) => (
        <FilaOpcion key={m.clave} titulo={`${traducir(m.nombre)}: ${editada[m.clave]} px`}>
          <input
            type="range"
            data-campo={m.clave}
            min={0}
            max={m.max}
            value={Math.min(editada[m.clave], m.max)}
            onChange={(e) => cambiar({ [m.clave]: Number(e.target.value) })}
          />
        </FilaOpcion>
      ))}
      {atajo && <p className="texto-tenue">{traducir("{atajo} la oculta o la muestra mientras juegas.", { atajo })}</p>}
      <div className="pagina-hud-registro">
        <BotonNeon color={COLOR} data-accion="guardar-mirilla" disabled={!cambiada} onClick={() => void guardar()}>
          {traducir("Guardar y aplicar")}
        </BotonNeon>
        <BotonFantasma data-accion="probar-mirilla" aria-pressed={probando} onClick={probar}>
          {traducir(probando ? "Quitar de la pantalla" : "Probar en pantalla")}
        </BotonFantasma>
      </div>
      {mensaje && (
        <p className="texto-tenue" role="status" data-prueba="mensaje-mirilla">
          {mensaje}
        </p>
      )}
      <CodigosMirilla editada={editada} alCargar={cargar} alAvisar={setMensaje} />
      <ListaMirillas
        titulo={traducir("Mis mirillas ({n})", { n: estado.guardadas.length })}
        lista="guardadas"
        entradas={estado.guardadas}
        editada={editada}
        alCambiar={setEstado}
        alCargar={cargar}
        alAvisar={setMensaje}
      />
      {estado.anteriores.length > 0 && (
        <ListaMirillas
          titulo={traducir("Mirillas anteriores")}
          explicacion={traducir("Cada vez que guardas una distinta, la de antes se queda aquí (las 20 últimas).")}
          lista="anteriores"
          entradas={estado.anteriores}
          editada={editada}
          alCambiar={setEstado}
          alCargar={cargar}
          alAvisar={setMensaje}
        />
      )}
    </section>
  );
}

/** Share codes, and Counter-Strike 2's crosshair values read from this PC. */
function CodigosMirilla({
  editada,
  alCargar,
  alAvisar,
}: {
  editada: Mirilla;
  alCargar: (m: Mirilla, texto: string) => void;
  alAvisar: (texto: string) => void;
}) {
  const [codigo, setCodigo] = useState("");
  const [cs2, setCs2] = useState<[string, string][] | null>(null);
  const exportar = () =>
    invocar("mirilla_exportar", { mirilla: editada })
      .then(async (c) => {
        setCodigo(c);
        await navigator.clipboard?.writeText(c).catch(() => {});
        alAvisar(traducir("Código copiado: pégalo donde quieras"));
      })
      .catch((e) => alAvisar(textoDeError(e)));
  const importar = () =>
    invocar("mirilla_importar", { codigo })
      .then((m) => alCargar(m, traducir("Mirilla cargada: pulsa Guardar y aplicar para usarla")))
      .catch((e) => alAvisar(textoDeError(e)));
  const deCs2 = () =>
    invocar("mirilla_de_cs2")
      .then((v) => {
        const pares = Object.entries(v ?? {}).sort(([a], [b]) => a.localeCompare(b));
        setCs2(pares);
        if (pares.length === 0) alAvisar(traducir("No hay ninguna mirilla de CS2 en este PC"));
      })
      .catch((e) => alAvisar(textoDeError(e)));
  return (
    <div className="pagina-hud-codigos">
      <div className="pagina-hud-registro">
        <input
          className="campo-texto"
          data-campo="codigo-mirilla"
          value={codigo}
          placeholder="VRNQ-MIRA-…"
          aria-label={traducir("Código de mirilla")}
          onChange={(e) => setCodigo(e.target.value)}
        />
        <BotonFantasma data-accion="importar-mirilla" disabled={codigo.trim() === ""} onClick={() => void importar()}>
          {traducir("Importar")}
        </BotonFantasma>
        <BotonFantasma data-accion="exportar-mirilla" onClick={() => void exportar()}>
          {traducir("Exportar código")}
        </BotonFantasma>
        <BotonFantasma data-accion="mirilla-cs2" onClick={() => void deCs2()}>
          {traducir("Traer la de CS2 de este PC")}
        </BotonFantasma>
      </div>
      {cs2 && cs2.length > 0 && (
        <>
          <p className="texto-tenue">{traducir("Valores de la mirilla de CS2 en este PC:")}</p>
          <ul className="pagina-hud-lista" data-prueba="valores-cs2">
            {cs2.map(([clave, valor]) => (
              <li key={clave}>
                <span>{clave}</span>
                <strong>{valor}</strong>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}

/** The crosshairs saved by name, or those later saves replaced: use, rename, delete. */
function ListaMirillas({
  titulo,
  explicacion,
  lista,
  entradas,
  editada,
  alCambiar,
  alCargar,
  alAvisar,
}: {
  titulo: string;
  explicacion?: string;
  lista: "guardadas" | "anteriores";
  entradas: MirillaGuardada[];
  editada: Mirilla;
  alCambiar: (e: EstadoMirilla) => void;
  alCargar: (m: Mirilla, texto: string) => void;
  alAvisar: (texto: string) => void;
}) {
  const [nombre, setNombre] = useState("");
  const responder = (p: Promise<EstadoMirilla>) => p.then(alCambiar).catch((e) => alAvisar(textoDeError(e)));
  return (
    <div className="pagina-hud-mirillas" data-lista={lista}>
      <h4>{titulo}</h4>
      {explicacion && <p className="texto-tenue">{explicacion}</p>}
      {lista === "guardadas" && (
        <div className="pagina-hud-registro">
          <input
            className="campo-texto"
            data-campo="nombre-mirilla"
            maxLength={40}
            value={nombre}
            aria-label={traducir("Nombre")}
            placeholder={traducir("Nombre")}
            onChange={(e) => setNombre(e.target.value)}
          />
          <BotonFantasma
            data-accion="guardar-nombre-mirilla"
            disabled={nombre.trim() === ""}
            onClick={() => void responder(invocar("mirilla_guardar_nombre", { nombre, mirilla: editada }))}
          >
            {traducir("Guardar la actual")}
          </BotonFantasma>
        </div>
      )}
      <ul className="pagina-hud-lista">
        {entradas.map((g, indice) => (
          <li key={`${indice}-${g.nombre}`}>
            <span>{g.nombre || traducir("Sin nombre")}</span>
            <BotonFantasma onClick={() => alCargar(g.mirilla, traducir("Mirilla cargada: pulsa Guardar y aplicar para usarla"))}>
              {traducir("Usar")}
            </BotonFantasma>
            {lista === "guardadas" && (
              <BotonFantasma
                disabled={nombre.trim() === ""}
                onClick={() => void responder(invocar("mirilla_renombrar", { lista, indice, nombre }))}
              >
                {traducir("Renombrar")}
              </BotonFantasma>
            )}
            <BotonFantasma onClick={() => void responder(invocar("mirilla_borrar", { lista, indice }))}>
              {traducir("Borrar")}
            </BotonFantasma>
          </li>
        ))}
      </ul>
    </div>
  );
}
