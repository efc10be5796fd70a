// The save page: every library game with saves, its copies, and what works on all games at once.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AMARILLO, NARANJA, ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Interruptor } from "../../componentes/Controles";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import { traducir, traducirPlural } from "../../idioma";
import { escuchar, invocar, textoDeError } from "../../puente";
import { tiendaInfo } from "../../tiendas";
import { formatoTamano, haceCuanto, iniciales } from "../../util";
import {
  OPCIONES_COPIAS,
  automaticas,
  conCopiasDelJuego,
  copiasDelJuego,
  juegosConPartidas,
  juegosParaExportar,
  leerResumen,
  paraRecordar,
  paraRespaldar,
  puedeExportar,
  sinCopia,
  type ConPartidas,
  type EstadoPartidas,
  type Exportar,
  type JuegoPartidas,
  type ModoExportar,
  type Resumen,
} from "./savevyr";
import { TarjetaNube } from "./TarjetaNube";
import "./TarjetasSavevyr.css";
import "./PaginaSavevyr.css";

export interface PropsPaginaSavevyr {
  juegos: JuegoPartidas[];
  alAbrir: (id: string) => void;
  alAvisar: (texto: string, color: string) => void;
}

const COMO_EN_OPCIONES = "";

const MODOS: ModoExportar[] = ["todas", "ultimas", "sueltos", "juego"];

function textosModo(modo: ModoExportar): [string, string] {
  // Each text is written out so the table check finds it.
  switch (modo) {
    case "todas":
      return [traducir("Todas las copias"), traducir("Todas las copias de todos los juegos.")];
    case "ultimas":
      return [traducir("La última de cada juego"), traducir("Solo la copia más reciente de cada juego: ocupa mucho menos.")];
    case "sueltos":
      return [traducir("Juegos sin launcher"), traducir("Todas las copias de los juegos que añadiste a mano.")];
    default:
      return [traducir("Un juego en concreto"), traducir("Todas las copias del juego que elijas.")];
  }
}

function esEstado(v: unknown): v is EstadoPartidas {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function ahora(): number {
  return Date.now() / 1000;
}

export default function PaginaSavevyr({ juegos, alAbrir, alAvisar }: PropsPaginaSavevyr) {
  const [estado, setEstado] = useState<EstadoPartidas | null>(null);
  const [resumen, setResumen] = useState<Record<string, Resumen> | null>(null);
  const [progreso, setProgreso] = useState<{ hechas: number; total: number } | null>(null);
  const [exportar, setExportar] = useState<Exportar | null>(null);
  const [exportando, setExportando] = useState(false);
  const [respaldando, setRespaldando] = useState<string[]>([]);
  const vivo = useRef(true);

  const refrescar = useCallback(() => {
    invocar("savevyr_estado")
      .then((e) => {
        if (vivo.current && esEstado(e)) setEstado(e);
      })
      .catch(() => {});
    invocar("savevyr_resumen")
      .then((r) => vivo.current && setResumen(leerResumen(r)))
      .catch(() => vivo.current && setResumen({}));
  }, []);

  useEffect(() => {
    vivo.current = true;
    refrescar();
    const escuchas = [
      escuchar("savevyr", () => refrescar()),
      escuchar("savevyr_resumen", (r) => setResumen(leerResumen(r))),
    ];
    return () => {
      vivo.current = false;
      for (const q of escuchas) void q.then((f) => f());
    };
  }, [refrescar]);

  const conPartidas = useMemo(() => juegosConPartidas(juegos, resumen), [juegos, resumen]);
  const sinNinguna = sinCopia(conPartidas);
  const recordar = paraRecordar(conPartidas, ahora());
  const totalCopias = conPartidas.reduce((s, c) => s + c.resumen.copias, 0);
  const enMarcha = progreso !== null;
  const porJuego = estado?.copias_por_juego ?? 0;

  async function respaldarVarios(lista: readonly ConPartidas[]) {
    const elegidos = paraRespaldar(lista);
    setProgreso({ hechas: 0, total: elegidos.length });
    let fallos = 0;
    for (let i = 0; i < elegidos.length; i++) {
      try {
        await invocar("savevyr_respaldar", { id: elegidos[i].juego.id });
      } catch {
        fallos++;
      }
      if (vivo.current) setProgreso({ hechas: i + 1, total: elegidos.length });
    }
    if (!vivo.current) return;
    setProgreso(null);
    if (fallos > 0) alAvisar(traducir("Copias hechas, {n} con errores", { n: fallos }), AMARILLO);
    else alAvisar(traducirPlural("{n, plural, one {Copia de # juego hecha} many {Copia de # de juegos hecha} other {Copia de # juegos hecha}}", elegidos.length), VERDE);
    refrescar();
  }

  async function respaldarUno(juego: JuegoPartidas) {
    setRespaldando((l) => [...l, juego.id]);
    try {
      await invocar("savevyr_respaldar", { id: juego.id });
      alAvisar(traducir("Copia de {nombre} guardada", { nombre: juego.nombre }), VERDE);
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    } finally {
      if (vivo.current) {
        setRespaldando((l) => l.filter((id) => id !== juego.id));
        refrescar();
      }
    }
  }

  function cambiarPrincipal(cambio: { alCerrar?: boolean; config?: boolean }) {
    const args = { alCerrar: cambio.alCerrar ?? estado?.al_cerrar === true, config: cambio.config ?? estado?.config === true };
    invocar("savevyr_cambiar", args)
      .catch(() => {})
      .finally(() => vivo.current && refrescar());
  }

  async function cambiarAuto(juego: JuegoPartidas, auto: boolean) {
    let bien = true;
    try {
      await invocar("savevyr_extra", { cambio: { id: juego.id, auto } });
    } catch {
      bien = false;
    }
    if (!vivo.current) return;
    refrescar();
    if (!bien) return;
    if (auto) alAvisar(traducir("{nombre}: copias automáticas activadas", { nombre: juego.nombre }), VERDE);
    else alAvisar(traducir("{nombre}: sin copias automáticas", { nombre: juego.nombre }), NARANJA);
  }

  function cambiarCopias(id: string, valor: number | null) {
    setEstado((e) => (e ? { ...e, copias_juego: conCopiasDelJuego(e.copias_juego, id, valor) } : e));
    void invocar("savevyr_extra", { cambio: { id, copias: valor } }).catch(() => {});
  }

  async function confirmarExportar() {
    if (!exportar || !puedeExportar(exportar, exportando)) return;
    setExportando(true);
    try {
      const r = await invocar("savevyr_exportar", {
        modo: exportar.modo,
        id: exportar.id ?? null,
      });
      if (r !== null && r !== undefined && vivo.current) {
        setExportar(null);
        alAvisar(
          traducirPlural("{n, plural, one {# copia ({tam}) copiada a {carpeta}} many {# de copias ({tam}) copiadas a {carpeta}} other {# copias ({tam}) copiadas a {carpeta}}}", r.copias ?? 0, {
            tam: formatoTamano(r.bytes ?? 0),
            carpeta: r.carpeta ?? "",
          }),
          VERDE,
        );
      }
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    } finally {
      if (vivo.current) setExportando(false);
    }
  }

  return (
    <div className="pagina-savevyr" data-estado={resumen === null ? "cargando" : "listo"}>
      <div className="savevyr-tarjetas">
        <section className="savevyr-tarjeta" data-tarjeta="juegos">
          <h3>{traducir("Juegos con partidas")}</h3>
          <div className="savevyr-cifra">{resumen === null ? "…" : conPartidas.length}</div>
          <p className="texto-tenue">
            {resumen === null
              ? traducir("Buscando partidas…")
              : sinNinguna.length > 0
                ? traducir("{n} sin ninguna copia", { n: sinNinguna.length })
                : traducir("Todos con copia")}
          </p>
        </section>
        <section className="savevyr-tarjeta" data-tarjeta="copias">
          <h3>{traducir("Copias guardadas")}</h3>
          <div className="savevyr-cifra">{resumen === null ? "…" : totalCopias}</div>
          {estado && (
            <p className="texto-tenue">
              {estado.poda_en_pausa
                ? traducir("Hasta {n} por juego · ahora no se borra ninguna (mira el aviso de abajo)", { n: porJuego })
                : traducir("Hasta {n} por juego · las más viejas se sustituyen solas", { n: porJuego })}
            </p>
          )}
        </section>
        <TarjetaNube />
        <section className="savevyr-tarjeta" data-tarjeta="interruptores">
          {estado && (
            <>
              <div className="savevyr-interruptor" data-interruptor="al_cerrar">
                <div>
                  <div className="savevyr-interruptor-titulo">{traducir("Copia al cerrar el juego")}</div>
                  <div className="texto-tenue">{traducir("Kestrun guarda tu partida sola cada vez que cierras un juego.")}</div>
                </div>
                <Interruptor activo={estado.al_cerrar === true} alCambiar={(v) => cambiarPrincipal({ alCerrar: v })} />
              </div>
              <div className="savevyr-interruptor" data-interruptor="config">
                <div>
                  <div className="savevyr-interruptor-titulo">{traducir("Incluir la configuración")}</div>
                  <div className="texto-tenue">{traducir("Gráficos, controles y teclas del juego. Nunca registros ni cachés.")}</div>
                </div>
                <Interruptor activo={estado.config === true} alCambiar={(v) => cambiarPrincipal({ config: v })} />
              </div>
            </>
          )}
        </section>
      </div>

      <div className="savevyr-acciones">
        <BotonNeon
          color={VERDE}
          data-accion="respaldar-todo"
          disabled={conPartidas.length === 0 || enMarcha}
          onClick={() => void respaldarVarios(conPartidas)}
        >
          {progreso
            ? traducir("Respaldando {n} de {total}…", { n: progreso.hechas, total: progreso.total })
            : traducir("Respaldar todo")}
        </BotonNeon>
        <BotonFantasma data-accion="carpeta" onClick={() => void invocar("savevyr_abrir_copias", {}).catch(() => {})}>
          {traducir("Carpeta de copias")}
        </BotonFantasma>
        <BotonFantasma
          data-accion="copiar-a"
          title={traducir("Copiar las copias a otra carpeta o a un pendrive")}
          onClick={() => setExportar({ modo: "todas", id: null })}
        >
          {traducir("Copiar a…")}
        </BotonFantasma>
        {estado?.carpeta && <span className="savevyr-carpeta texto-tenue">{estado.carpeta}</span>}
        {typeof estado?.bd_vornelle === "number" && (
          <span className="chip savevyr-bd" title={traducir("Rutas de partidas que aporta la comunidad con «Ayuda a mejorar Vornelle»")}>
            {traducir("Base de Vornelle: {n} juegos", { n: estado.bd_vornelle })}
          </span>
        )}
        <span className="espaciador" />
        {estado && (
          <span className="texto-tenue">{traducirPlural("{n, plural, one {Hasta # copia por juego (la más vieja se sustituye)} many {Hasta # de copias por juego (la más vieja se sustituye)} other {Hasta # copias por juego (la más vieja se sustituye)}}", porJuego)}</span>
        )}
      </div>

      {estado?.poda_en_pausa && (
        <p className="texto-aviso" role="note" data-aviso="poda-en-pausa">
          {traducir(
            "Los ajustes de copias estaban dañados y se han apartado: se usan los de fábrica y, hasta que cambies alguno, no se borra ninguna copia antigua, para no perder las que tenías fijadas.",
          )}
        </p>
      )}

      {recordar.length > 0 && (
        <div className="savevyr-recordatorio" role="note">
          <div>
            <strong>
              {recordar.length === 1
                ? traducir("1 juego jugado este mes no tiene copia de su última partida")
                : traducir("{n} juegos jugados este mes no tienen copia de su última partida", { n: recordar.length })}
            </strong>
            <div className="texto-tenue">{recordar.map((c) => c.juego.nombre).join(" · ")}</div>
          </div>
          <BotonNeon color={AMARILLO} data-accion="respaldar-ahora" disabled={enMarcha} onClick={() => void respaldarVarios(recordar)}>
            {traducir("Respaldar ahora")}
          </BotonNeon>
        </div>
      )}

      {resumen === null ? (
        <div className="centrado">
          <Girador />
          <p className="texto-tenue">{traducir("Buscando las partidas de tus juegos…")}</p>
        </div>
      ) : conPartidas.length === 0 ? (
        <p className="centrado texto-tenue">{traducir("No se han encontrado partidas todavía.")}</p>
      ) : (
        <ul className="savevyr-lista">
          {conPartidas.map(({ juego, resumen: r }) => {
            const info = tiendaInfo(juego.tienda);
            const copias = copiasDelJuego(estado, juego.id);
            const opciones = copias === null || OPCIONES_COPIAS.includes(copias) ? OPCIONES_COPIAS : [...OPCIONES_COPIAS, copias];
            const auto = automaticas(estado, juego.id);
            return (
              <li key={juego.id} className="savevyr-fila" data-juego={juego.id} onClick={() => alAbrir(juego.id)}>
                <span className="savevyr-portada" style={{ ["--acento" as string]: info.color }} aria-hidden="true">
                  {iniciales(juego.nombre)}
                </span>
                <div className="savevyr-fila-texto">
                  <div className="savevyr-fila-nombre">{juego.nombre}</div>
                  <div className="savevyr-fila-detalle">
                    <span style={{ color: info.color }}>{info.nombre}</span>
                    <span className="texto-tenue">{traducir("{tamano} de partidas", { tamano: formatoTamano(r.tamano) })}</span>
                  </div>
                </div>
                <div className="savevyr-fila-copias">
                  {r.copias > 0 ? (
                    <span style={{ color: VERDE }}>{traducirPlural("{n, plural, one {# copia} many {# de copias} other {# copias}}", r.copias)}</span>
                  ) : (
                    <span style={{ color: AMARILLO }}>{traducir("Sin copia")}</span>
                  )}
                  <span className="texto-tenue">
                    {r.ultima !== null ? traducir("Última: {cuando}", { cuando: haceCuanto(r.ultima) }) : "—"}
                  </span>
                </div>
                <div className="savevyr-fila-controles" onClick={(e) => e.stopPropagation()}>
                  <label className="savevyr-auto" title={traducir("Copias automáticas de este juego (al cerrarlo y durante la partida)")}>
                    <span className="texto-tenue">{traducir("Automáticas")}</span>
                    <Interruptor activo={auto} color={VERDE} alCambiar={(v) => void cambiarAuto(juego, v)} />
                  </label>
                  <select
                    className="campo-texto savevyr-selector"
                    title={traducir("Copias que se guardan de este juego")}
                    value={copias === null ? COMO_EN_OPCIONES : String(copias)}
                    onChange={(e) => cambiarCopias(juego.id, e.target.value === COMO_EN_OPCIONES ? null : Number(e.target.value))}
                  >
                    <option value={COMO_EN_OPCIONES}>{traducir("Como en Opciones")}</option>
                    {opciones.map((n) => (
                      <option key={n} value={String(n)}>
                        {n}
                      </option>
                    ))}
                  </select>
                  <BotonNeon
                    color={VERDE}
                    data-accion="respaldar"
                    disabled={r.tamano <= 0 || juego.jugando === true || enMarcha || respaldando.includes(juego.id)}
                    onClick={() => void respaldarUno(juego)}
                  >
                    {traducir("Respaldar")}
                  </BotonNeon>
                </div>
              </li>
            );
          })}
        </ul>
      )}

      {exportar && (
        <Dialogo
          titulo={traducir("Copiar las copias a otra carpeta")}
          subtitulo={traducir("Por ejemplo, a un pendrive o a otro disco. Se crea una carpeta con la fecha de hoy.")}
          color={VERDE}
          alCerrar={exportando ? undefined : () => setExportar(null)}
          pie={
            <>
              <BotonFantasma disabled={exportando} onClick={() => setExportar(null)}>
                {traducir("Cancelar")}
              </BotonFantasma>
              <BotonNeon
                color={VERDE}
                data-accion="exportar"
                disabled={!puedeExportar(exportar, exportando)}
                onClick={() => void confirmarExportar()}
              >
                {exportando ? (
                  <>
                    <Girador tamano={14} color={VERDE} /> {traducir("Copiando…")}
                  </>
                ) : (
                  traducir("Elegir carpeta y copiar")
                )}
              </BotonNeon>
            </>
          }
        >
          <div className="savevyr-modos" role="radiogroup">
            {MODOS.map((modo) => {
              const [titulo, linea] = textosModo(modo);
              return (
                <label key={modo} className="savevyr-modo" data-modo={modo}>
                  <input
                    type="radio"
                    name="savevyr-exportar"
                    checked={exportar.modo === modo}
                    disabled={exportando}
                    onChange={() => setExportar((x) => (x ? { ...x, modo } : x))}
                  />
                  <span>
                    <span className="savevyr-modo-titulo">{titulo}</span>
                    <span className="texto-tenue">{linea}</span>
                  </span>
                </label>
              );
            })}
            {exportar.modo === "juego" && (
              <select
                className="campo-texto"
                data-campo="juego"
                value={exportar.id ?? ""}
                disabled={exportando}
                onChange={(e) => setExportar((x) => (x ? { ...x, id: e.target.value || null } : x))}
              >
                <option value="">{traducir("Elige un juego…")}</option>
                {juegosParaExportar(conPartidas).map((c) => (
                  <option key={c.juego.id} value={c.juego.id}>
                    {c.juego.nombre}
                  </option>
                ))}
              </select>
            )}
          </div>
        </Dialogo>
      )}
    </div>
  );
}
