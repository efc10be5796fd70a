// The crosshair tab: its shape, colour and place, drawn magnified and at real size as the overlay
// draws it, tried on screen, saved, kept under names, shared as a code and taken to and from
// Counter-Strike 2 and VALORANT.
import { useEffect, useRef, useState } from "react";
import { usarLienzo } from "../../../componentes/lienzo";
import { AMARILLO, ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import type { EstadoMirilla, Mirilla } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { copiarTexto } from "../../../portapapeles";
import { invocar, textoDeError } from "../../../puente";
import { registrarCambiosHud } from "../../cambiosHud";
import type { Juego } from "../../contexto";
import { mirillaDistinta } from "./mirilla";
import { MIRILLA_POR_DEFECTO, codigoCs2, codigoValorant, leerCodigoDeJuego, mirillaDeCs2, pixelesMirilla, type AvisoJuego } from "./mirilla_juegos";
import { fondoVista } from "./PestanaHud";
import { ACENTO, Deslizador, DialogoCodigo, DialogoGuardados, ElegirJuegos, Fila, FilaAtajo, Muestras, Panel } from "./Piezas";

type Avisar = (texto: string, color: string) => void;

const FORMAS = [
  ["cruz", "Cruz"],
  ["t", "T"],
  ["punto", "Punto"],
  ["circulo", "Círculo"],
] as const;
const AVISOS: Record<AvisoJuego, string> = {
  circulo: "el círculo va como cruz",
  t: "la T va como cruz",
  posicion: "el juego la pone en el centro",
};
export const TEXTOS_MIRILLA = [...FORMAS.map((f) => f[1]), ...Object.values(AVISOS)];

const nombreForma = (forma: string) => {
  const f = FORMAS.find(([v]) => v === forma);
  return f ? traducir(f[1]) : traducir("Mirilla");
};

const decima = (v: number) => Math.max(-100, Math.min(100, Math.round(v * 10) / 10));

export function PestanaMirilla({
  visible,
  biblioteca,
  fondo,
  alAvisar,
  entregada = null,
  alProbarEnAimvyr,
}: {
  visible: boolean;
  biblioteca: Juego[];
  fondo: string | null;
  alAvisar: Avisar;
  /** A crosshair the aim trainer handed over: it goes into the editor once the stored one loaded. */
  entregada?: Mirilla | null;
  alProbarEnAimvyr?: (m: Mirilla) => void;
}) {
  const [estado, setEstado] = useState<EstadoMirilla | null>(null);
  const [editada, setEditada] = useState<Mirilla>({ ...MIRILLA_POR_DEFECTO });
  const [activa, setActiva] = useState(false);
  const [juegos, setJuegos] = useState<string[] | null>(null);
  const [probando, setProbando] = useState(false);
  const [paso, setPaso] = useState(1);
  const [grosorCs2, setGrosorCs2] = useState<number | null>(null);
  const [dialogo, setDialogo] = useState<"guardadas" | "anteriores" | "importar" | "juegos" | null>(null);

  const primera = useRef(entregada);
  const cargarEstado = (e: EstadoMirilla) => {
    setEstado(e);
    setEditada(primera.current ? { ...MIRILLA_POR_DEFECTO, ...primera.current } : e.mirilla);
    primera.current = null;
    setActiva(e.activa);
    setJuegos(e.juegos);
  };
  useEffect(() => {
    invocar("mirilla_estado").then(cargarEstado, (e) => alAvisar(textoDeError(e), ROJO));
    invocar("mirilla_de_cs2").then(
      (v) => {
        if (!v || Object.keys(v).length === 0) return;
        const m = mirillaDeCs2(v);
        if (m.forma !== "punto") setGrosorCs2(m.grosor);
      },
      () => {},
    );
    // Read once, when the tab opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const cambiada =
    estado !== null &&
    (activa !== estado.activa ||
      mirillaDistinta(editada, estado.mirilla) ||
      (juegos === null) !== (estado.juegos === null) ||
      (juegos !== null && estado.juegos !== null && (juegos.length !== estado.juegos.length || juegos.some((j, i) => j !== estado.juegos![i]))));
  const guardar = async (): Promise<boolean> => {
    try {
      const e = await invocar("mirilla_guardar", { mirilla: editada, activa, juegos });
      cargarEstado(e);
      alAvisar(traducir(e.activa ? "Mirilla guardada: saldrá al jugar" : "Mirilla guardada (desactivada)"), VERDE);
      return true;
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
      return false;
    }
  };
  const guardarRef = useRef(guardar);
  guardarRef.current = guardar;
  useEffect(() => {
    registrarCambiosHud("mirilla", cambiada ? () => guardarRef.current() : null);
  }, [cambiada]);

  const probandoRef = useRef(false);
  probandoRef.current = probando;
  useEffect(() => {
    if (probando) invocar("mirilla_probar", { mirilla: editada }).catch(() => {});
  }, [probando, editada]);
  useEffect(
    () => () => {
      invocar("mirilla_probar", { mirilla: null }).catch(() => {});
    },
    [],
  );
  const probar = () => {
    if (probando) invocar("mirilla_probar", { mirilla: null }).catch(() => {});
    setProbando(!probando);
  };

  const cambiar = (c: Partial<Mirilla>) => setEditada((m) => ({ ...m, ...c }));
  // Brought in from a code or a card: the user's place stays.
  const cargar = (m: Mirilla, texto: string) => {
    setEditada((actual) => ({ ...m, dx: actual.dx, dy: actual.dy }));
    alAvisar(texto, VERDE);
  };
  const mover = (x: number, y: number) => setEditada((m) => ({ ...m, dx: decima(m.dx + x), dy: decima(m.dy + y) }));

  const importar = async (codigo: string): Promise<boolean> => {
    const juego = leerCodigoDeJuego(codigo);
    if (juego) {
      cargar(juego.mirilla, traducir("Mirilla de {juego} cargada: pulsa Guardar y aplicar para usarla", { juego: juego.juego }));
      setDialogo(null);
      return true;
    }
    try {
      cargar(await invocar("mirilla_importar", { codigo }), traducir("Mirilla cargada: pulsa Guardar y aplicar para usarla"));
      setDialogo(null);
      return true;
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
      return false;
    }
  };
  const deCs2 = () =>
    invocar("mirilla_de_cs2").then(
      (v) => {
        if (!v || Object.keys(v).length === 0) return alAvisar(traducir("No hay ninguna mirilla de CS2 en este PC"), AMARILLO);
        cargar(mirillaDeCs2(v), traducir("Mirilla de {juego} cargada: pulsa Guardar y aplicar para usarla", { juego: "CS2" }));
      },
      (e) => alAvisar(textoDeError(e), ROJO),
    );
  const exportar = () => {
    const codigo = invocar("mirilla_exportar", { mirilla: editada });
    return copiarTexto(codigo).then(
      () => alAvisar(traducir("Código copiado: pégalo donde quieras"), VERDE),
      () => codigo.then(() => alAvisar(traducir("No se pudo copiar al portapapeles"), ROJO), (e) => alAvisar(textoDeError(e), ROJO)),
    );
  };
  const paraJuego = async (juego: "CS2" | "VALORANT") => {
    const { codigo, avisos } = juego === "CS2" ? codigoCs2(editada) : codigoValorant(editada);
    if (!(await copiarTexto(codigo).then(() => true, () => false))) return alAvisar(traducir("No se pudo copiar al portapapeles"), ROJO);
    const texto = traducir("Código de {juego} copiado: pégalo en el juego", { juego });
    alAvisar(avisos.length ? `${texto} (${avisos.map((a) => traducir(AVISOS[a])).join(", ")})` : texto, avisos.length ? AMARILLO : VERDE);
  };

  // Arrow keys move it while the pointer is over the preview.
  const teclas = (e: React.KeyboardEvent) => {
    const d = e.shiftKey ? 10 : paso;
    const dir = { ArrowLeft: [-d, 0], ArrowRight: [d, 0], ArrowUp: [0, -d], ArrowDown: [0, d] }[e.key];
    if (!dir) return;
    e.preventDefault();
    mover(dir[0], dir[1]);
  };

  const m = editada;
  const grosorReal = m.forma === "punto" ? m.punto_tam : m.grosor;
  const r = typeof window !== "undefined" ? window.devicePixelRatio || 1 : 1;
  const pares = Math.round(screen.width * r) % 2 === 0 && Math.round(screen.height * r) % 2 === 0;
  const conFraccion = !Number.isInteger(m.dx) || !Number.isInteger(m.dy);

  return (
    <div className="hud-pestana" hidden={!visible} data-pestana="mirilla" data-prueba="mirilla">
      <div className="hud-columnas">
        <div className="hud-izquierda">
          <Panel titulo={null}>
            <Fila titulo={traducir("Mostrar la mirilla al jugar")} descripcion={traducir("Sale encima del juego cuando está en pantalla completa o ventana sin bordes.")}>
              <Interruptor activo={activa} color={ACENTO} alCambiar={setActiva} />
            </Fila>
            <ElegirJuegos juegos={juegos} biblioteca={biblioteca} titulo={traducir("¿En qué juegos sale la mirilla?")} alCambiar={setJuegos} />
            <FilaAtajo cual="mirilla" />
          </Panel>
          <Panel titulo={traducir("Forma")} prueba="forma">
            <div className="fila-chips" data-campo="forma">
              {FORMAS.map(([v, n]) => (
                <button key={v} type="button" className={`chip${m.forma === v ? " chip-activo" : ""}`} style={{ ["--acento" as string]: ACENTO }} aria-pressed={m.forma === v} onClick={() => cambiar({ forma: v })}>
                  {traducir(n)}
                </button>
              ))}
            </div>
            {m.forma !== "punto" && (
              <Fila titulo={traducir("Grosor")}>
                <Deslizador nombre="grosor" valor={m.grosor} min={1} max={10} alCambiar={(grosor) => cambiar({ grosor })} />
              </Fila>
            )}
            {(m.forma === "cruz" || m.forma === "t") && (
              <>
                <Fila titulo={traducir("Largo")}>
                  <Deslizador nombre="largo" valor={m.largo} min={1} max={40} alCambiar={(largo) => cambiar({ largo })} />
                </Fila>
                <Fila titulo={traducir("Separación")}>
                  <Deslizador nombre="separacion" valor={m.separacion} min={0} max={30} alCambiar={(separacion) => cambiar({ separacion })} />
                </Fila>
              </>
            )}
            {m.forma === "circulo" && (
              <Fila titulo={traducir("Radio")}>
                <Deslizador nombre="radio" valor={m.radio} min={2} max={60} alCambiar={(radio) => cambiar({ radio })} />
              </Fila>
            )}
            {m.forma !== "punto" && (
              <Fila titulo={traducir("Punto central")}>
                <Interruptor activo={m.punto} color={ACENTO} alCambiar={(punto) => cambiar({ punto })} />
              </Fila>
            )}
            {(m.punto || m.forma === "punto") && (
              <Fila titulo={traducir("Tamaño punto")}>
                <Deslizador nombre="punto_tam" valor={m.punto_tam} min={1} max={10} alCambiar={(punto_tam) => cambiar({ punto_tam })} />
              </Fila>
            )}
            <Fila titulo={traducir("Opacidad")}>
              <Deslizador nombre="opacidad" valor={m.opacidad} min={10} max={100} sufijo="%" alCambiar={(opacidad) => cambiar({ opacidad })} />
            </Fila>
          </Panel>
          <Panel titulo={traducir("Color")} prueba="color">
            <Muestras nombre="color" valor={m.color} alCambiar={(color) => cambiar({ color })} />
            <Fila titulo={traducir("Contorno")}>
              <Deslizador nombre="contorno" valor={m.contorno} min={0} max={3} sufijo="px" alCambiar={(contorno) => cambiar({ contorno })} />
            </Fila>
            {m.contorno > 0 && <Muestras nombre="color_contorno" extra={["#000000"]} valor={m.color_contorno} alCambiar={(color_contorno) => cambiar({ color_contorno })} />}
          </Panel>
          <Panel titulo={traducir("Posición")} prueba="posicion">
            <div className="hud-pad">
              <span />
              <BotonFantasma aria-label="↑" onClick={() => mover(0, -paso)}>
                ↑
              </BotonFantasma>
              <span />
              <BotonFantasma aria-label="←" onClick={() => mover(-paso, 0)}>
                ←
              </BotonFantasma>
              <BotonFantasma data-accion="al-centro" onClick={() => cambiar({ dx: 0, dy: 0 })}>
                {traducir("Al centro")}
              </BotonFantasma>
              <BotonFantasma aria-label="→" onClick={() => mover(paso, 0)}>
                →
              </BotonFantasma>
              <span />
              <BotonFantasma aria-label="↓" onClick={() => mover(0, paso)}>
                ↓
              </BotonFantasma>
              <span />
            </div>
            <Fila titulo={traducir("Horizontal")}>
              <input type="number" className="campo-texto" data-campo="dx" step={0.1} value={m.dx} onChange={(e) => cambiar({ dx: decima(Number(e.target.value) || 0) })} />
            </Fila>
            <Fila titulo={traducir("Vertical")}>
              <input type="number" className="campo-texto" data-campo="dy" step={0.1} value={m.dy} onChange={(e) => cambiar({ dy: decima(Number(e.target.value) || 0) })} />
            </Fila>
            <p className="texto-tenue">{m.dx === 0 && m.dy === 0 ? traducir("En el centro de la pantalla") : traducir("Desde el centro de la pantalla")}</p>
            {conFraccion && <p className="texto-tenue">{traducir("Con medio píxel la mirilla se reparte entre dos píxeles y se ve algo menos nítida.")}</p>}
            <Fila titulo={traducir("Cada flecha mueve")}>
              <div className="fila-chips">
                {[
                  [1, "1 px"],
                  [0.1, "0,1 px"],
                ].map(([v, n]) => (
                  <button key={v} type="button" className={`chip${paso === v ? " chip-activo" : ""}`} style={{ ["--acento" as string]: ACENTO }} aria-pressed={paso === v} onClick={() => setPaso(v as number)}>
                    {n}
                  </button>
                ))}
              </div>
            </Fila>
          </Panel>
        </div>
        <div className="hud-derecha">
          <h3 className="hud-panel-titulo">{traducir("Vista previa")}</h3>
          <div className="hud-vista-mirilla" tabIndex={0} onMouseEnter={(e) => e.currentTarget.focus()} onKeyDown={teclas} data-prueba="vista-mirilla">
            <LienzoMirilla mirilla={m} zoom={8} ancho={346} alto={190} rejilla centrada={false} />
            <div className="hud-fondo-vista hud-fondo-mirilla" style={fondoVista(fondo)}>
              <LienzoMirilla mirilla={m} zoom={1} ancho={120} alto={80} centrada={false} />
            </div>
            <p className="texto-tenue">
              {traducir("Arriba, ampliada (cada cuadro es un píxel). Aquí, a tamaño real. Con el ratón encima, las flechas del teclado la mueven (Mayús: 10 px).")}
            </p>
          </div>
          {pares && (grosorReal % 2 === 1 || (grosorCs2 !== null && grosorCs2 % 2 === 1)) && (
            <div className="hud-caja-amarilla" data-aviso="centro">
              <strong>{traducir("El centro de verdad")}</strong>
              {grosorReal % 2 === 1 && (
                <p>
                  {traducir(
                    "Tu pantalla no tiene un píxel justo en medio: con grosor impar ({n}), esta mirilla queda medio píxel abajo a la derecha, justo encima de las líneas de la mira de la AWP de CS2. Con grosor par (2, 4…) queda en el centro exacto.",
                    { n: grosorReal },
                  )}
                </p>
              )}
              {grosorCs2 !== null && grosorCs2 % 2 === 1 && (
                <p>
                  {traducir(
                    "Tu mirilla de CS2 tiene grosor {n}: CS2 la pone medio píxel arriba a la izquierda del centro, y en cambio la mira de la AWP medio píxel abajo a la derecha (1 píxel entre las dos). Con grosor 2 o 4 en los ajustes de mirilla de CS2 queda en el centro de verdad (comprobado en el juego).",
                    { n: grosorCs2 },
                  )}
                </p>
              )}
            </div>
          )}
          <div className="hud-botones">
            <BotonFantasma data-accion="probar-mirilla" aria-pressed={probando} onClick={probar}>
              {probando ? traducir("Quitar de la pantalla") : traducir("Probar en pantalla")}
            </BotonFantasma>
            <BotonNeon color={ACENTO} data-accion="guardar-mirilla" disabled={!cambiada} onClick={() => void guardar()}>
              {traducir("Guardar y aplicar")}
            </BotonNeon>
            {alProbarEnAimvyr && (
              <BotonFantasma data-accion="probar-en-aimvyr" onClick={() => alProbarEnAimvyr(editada)}>
                {traducir("Probar en Aimvyr")}
              </BotonFantasma>
            )}
            <BotonFantasma data-accion="mis-mirillas" onClick={() => setDialogo("guardadas")}>
              {traducir("Mis mirillas ({n})", { n: estado?.guardadas.length ?? 0 })}
            </BotonFantasma>
            <BotonFantasma data-accion="anteriores-mirilla" onClick={() => setDialogo("anteriores")}>
              {traducir("Anteriores ({n})", { n: estado?.anteriores.length ?? 0 })}
            </BotonFantasma>
            <BotonFantasma data-accion="exportar-mirilla" onClick={() => void exportar()}>
              {traducir("Exportar código")}
            </BotonFantasma>
            <BotonFantasma data-accion="importar-mirilla" onClick={() => setDialogo("importar")}>
              {traducir("Importar código")}
            </BotonFantasma>
            <BotonFantasma data-accion="para-juegos" onClick={() => setDialogo("juegos")}>
              {traducir("Copiar para CS2 o VALORANT")}
            </BotonFantasma>
            <BotonFantasma data-accion="mirilla-cs2" onClick={() => void deCs2()}>
              {traducir("Traer la de CS2 de este PC")}
            </BotonFantasma>
          </div>
          <p className="texto-tenue">
            {traducir(
              "No se mete dentro del juego (por eso no da problemas con los anti-trampas), pero en torneos y algunas partidas competitivas las mirillas externas pueden estar prohibidas. No se ve en pantalla completa exclusiva.",
            )}
          </p>
        </div>
      </div>
      {(dialogo === "guardadas" || dialogo === "anteriores") && estado && (
        <DialogoGuardados
          titulo={dialogo === "guardadas" ? traducir("Mis mirillas") : traducir("Mirillas anteriores")}
          subtitulo={
            dialogo === "guardadas"
              ? traducir("Guarda la actual con un nombre para volver a ella cuando quieras.")
              : traducir("Cada vez que guardas una distinta, la de antes se queda aquí (las 20 últimas).")
          }
          entradas={dialogo === "guardadas" ? estado.guardadas : estado.anteriores}
          vacio={dialogo === "guardadas" ? traducir("Todavía no has guardado ninguna.") : traducir("Aún no hay anteriores: aparecen al guardar una mirilla distinta.")}
          nombreVacio={(e) => nombreForma(e.mirilla.forma)}
          placeholder={traducir("Nombre (p. ej. «Valorant verde»)")}
          columnas={3}
          dibujo={(e) => <LienzoMirilla mirilla={e.mirilla} zoom={3} ancho={176} alto={96} centrada />}
          alGuardar={
            dialogo === "guardadas"
              ? (nombre) => invocar("mirilla_guardar_nombre", { nombre, mirilla: editada }).then(setEstado, (e) => alAvisar(textoDeError(e), ROJO))
              : undefined
          }
          alUsar={(e) => {
            cargar(e.mirilla, traducir("Mirilla cargada: pulsa Guardar y aplicar para usarla"));
            setDialogo(null);
          }}
          alRenombrar={(indice, nombre) => invocar("mirilla_renombrar", { lista: dialogo, indice, nombre }).then(setEstado, () => {})}
          alBorrar={(indice) => invocar("mirilla_borrar", { lista: dialogo, indice }).then(setEstado, () => {})}
          alCerrar={() => setDialogo(null)}
        />
      )}
      {dialogo === "importar" && (
        <DialogoCodigo
          titulo={traducir("Importar código de mirilla")}
          subtitulo={traducir("Pega un código de Kestrun (VRNQ-MIRA-…), de CS2 (CSGO-… o CS…) o de VALORANT (0;P;…). Tu posición se mantiene.")}
          placeholder="VRNQ-MIRA-… · CSGO-… · 0;P;…"
          nota={traducir("Las de otros juegos quedan muy parecidas, pero no siempre idénticas al píxel: cada juego dibuja la suya a su manera.")}
          alCargar={importar}
          alCerrar={() => setDialogo(null)}
        />
      )}
      {dialogo === "juegos" && (
        <Dialogo color={ACENTO} titulo={traducir("Copiar la mirilla para un juego")} alCerrar={() => setDialogo(null)}>
          <p className="texto-tenue">{traducir("Queda muy parecida, pero no siempre idéntica al píxel: cada juego dibuja la suya a su manera.")}</p>
          <div className="fila-botones">
            <BotonNeon color={ACENTO} data-accion="copiar-cs2" onClick={() => void paraJuego("CS2")}>
              CS2
            </BotonNeon>
            <BotonNeon color={ACENTO} data-accion="copiar-valorant" onClick={() => void paraJuego("VALORANT")}>
              VALORANT
            </BotonNeon>
          </div>
        </Dialogo>
      )}
    </div>
  );
}

/**
 * The crosshair as the overlay draws it, `zoom` canvas pixels a screen pixel, at the device's
 * pixel ratio. Off centre (`centrada` false) it sits where the offset puts it, whole pixels.
 */
export function LienzoMirilla({
  mirilla,
  zoom,
  ancho,
  alto,
  rejilla = false,
  centrada,
}: {
  mirilla: Mirilla;
  zoom: number;
  ancho: number;
  alto: number;
  rejilla?: boolean;
  centrada: boolean;
}) {
  const ref = usarLienzo();
  const ratio = typeof window !== "undefined" ? window.devicePixelRatio || 1 : 1;
  const clave = JSON.stringify(mirilla);
  useEffect(() => {
    const lienzo = ref.current;
    const ctx = lienzo?.getContext("2d");
    if (!lienzo || !ctx) return;
    lienzo.width = Math.round(ancho * ratio);
    lienzo.height = Math.round(alto * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, ancho, alto);
    if (rejilla) {
      ctx.fillStyle = "#0b0d16";
      ctx.fillRect(0, 0, ancho, alto);
      ctx.strokeStyle = "rgba(255,255,255,0.06)";
      ctx.lineWidth = 1 / ratio;
      ctx.beginPath();
      const cx0 = (ancho / 2) % zoom;
      const cy0 = (alto / 2) % zoom;
      for (let x = cx0; x <= ancho; x += zoom) (ctx.moveTo(x, 0), ctx.lineTo(x, alto));
      for (let y = cy0; y <= alto; y += zoom) (ctx.moveTo(0, y), ctx.lineTo(ancho, y));
      ctx.stroke();
    }
    const { lado, rgba } = pixelesMirilla(mirilla);
    const h = (lado - 1) / 2;
    const dx = centrada ? 0 : Math.floor(mirilla.dx);
    const dy = centrada ? 0 : Math.floor(mirilla.dy);
    // The centre pixel on the right or lower of the two middle ones, as on screen.
    const x0 = Math.floor(ancho / zoom / 2) + dx - h;
    const y0 = Math.floor(alto / zoom / 2) + dy - h;
    for (let y = 0; y < lado; y++)
      for (let x = 0; x < lado; x++) {
        const i = (y * lado + x) * 4;
        if (rgba[i + 3] === 0) continue;
        ctx.fillStyle = `rgba(${rgba[i]}, ${rgba[i + 1]}, ${rgba[i + 2]}, ${rgba[i + 3] / 255})`;
        ctx.fillRect((x0 + x) * zoom, (y0 + y) * zoom, zoom, zoom);
      }
  }, [clave, zoom, ancho, alto, ratio, rejilla, centrada, mirilla]);
  return <canvas ref={ref} style={{ width: ancho, height: alto }} className="hud-lienzo" data-zoom={zoom} />;
}
