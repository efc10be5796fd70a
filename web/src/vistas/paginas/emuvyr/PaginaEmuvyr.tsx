// The emulator page: game folders, the emulated games of the library, the consoles with the
// emulator and core that open them, the installed emulators and the missing ones' download pages,
// and the controller set-up.
import { useCallback, useEffect, useMemo, useReducer, useRef } from "react";
import { AMARILLO, ROJO } from "../../../avisos";
import { anotarAvisado, CLAVE_AVISO_EMUVYR, yaAvisado } from "../../../avisoUnaVez";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Chip } from "../../../componentes/Chip";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import { RegionJuego } from "../../../componentes/RegionJuego";
import { traducir, traducirPlural } from "../../../idioma";
import { urlImagen } from "../../../imagenes";
import { invocar, textoDeError } from "../../../puente";
import { formatoTamano, iniciales } from "../../../util";
import { DialogoSugerencias } from "../../BarraTitulo";
import type { Juego } from "../../contexto";
import { DialogoComunidad } from "./DialogoComunidad";
import { BotonEstados } from "./EstadosJuego";
import { TarjetaMando } from "./TarjetaMando";
import {
  ACENTO,
  AVISO_PRUEBAS,
  INICIAL,
  cambio,
  consolaDe,
  contarPorConsola,
  descargables,
  filaConsola,
  juegosEmulados,
  reducir,
  resumenDe,
  valoracion,
  type Consola,
  type EstadoEmuvyr,
} from "./emuvyr";
import "./PaginaEmuvyr.css";

export interface PropsPaginaEmuvyr {
  juegos: Juego[];
  alAbrir: (id: string) => void;
  alJugar: (id: string) => void;
  alRecargar: () => void;
  alAvisar: (texto: string, color: string) => void;
}

/** A file's name without its folder or extension, as a game's name until one is known. */
function nombreDeArchivo(ruta: string): string {
  const nombre = ruta.split(/[\\/]/).pop() ?? ruta;
  const punto = nombre.lastIndexOf(".");
  return punto > 0 ? nombre.slice(0, punto) : nombre;
}

export default function PaginaEmuvyr({ juegos, alAbrir, alJugar, alRecargar, alAvisar }: PropsPaginaEmuvyr) {
  const [s, cambiar] = useReducer(reducir, INICIAL, (i) => ({ ...i, aviso: !yaAvisado(CLAVE_AVISO_EMUVYR) }));
  const { estado, buscando, filtro, comunidad, dialogo, aviso, comentarios, quitar } = s;
  // However the testing notice is closed, it is not shown on the next visit.
  useEffect(() => {
    if (!aviso) anotarAvisado(CLAVE_AVISO_EMUVYR);
  }, [aviso]);
  const emulados = useMemo(() => juegosEmulados(juegos), [juegos]);
  const hayEmulados = emulados.length > 0;

  // Two changes in a row ask for the state twice, and the answers can cross: only the answer to
  // the latest question is shown, or an older one would put back a choice just changed.
  const pregunta = useRef(0);
  const leerEstado = useCallback(async (buscar: boolean) => {
    const esta = ++pregunta.current;
    const e = (await invocar("emuvyr_estado", { buscar })) as unknown as EstadoEmuvyr;
    if (esta === pregunta.current) cambiar({ estado: e });
  }, []);

  useEffect(() => {
    leerEstado(false).catch((e) => alAvisar(textoDeError(e), ROJO));
  }, [leerEstado, alAvisar]);

  const leerComunidad = useCallback(() => {
    invocar("emuvyr_comunidad_inicio").then(
      (r) => cambiar({ comunidad: r.juegos }),
      () => undefined,
    );
  }, []);
  useEffect(() => {
    if (hayEmulados) leerComunidad();
  }, [hayEmulados, leerComunidad]);

  // Every change goes one way: the command, then the state again and the library.
  const hacer = async (llamada: () => Promise<unknown>) => {
    try {
      const r = await llamada();
      if (!cambio(r)) return;
      await leerEstado(false);
      alRecargar();
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    }
  };

  const buscarOtraVez = async () => {
    cambiar({ buscando: true });
    try {
      await leerEstado(true);
      alRecargar();
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    } finally {
      cambiar({ buscando: false });
    }
  };

  const web = (id: string) => void invocar("emuvyr_web", { id }).catch(() => undefined);

  if (estado === null) {
    return (
      <div className="centrado">
        <Girador />
      </div>
    );
  }

  const nombreConsola = new Map(estado.consolas.map((c) => [c.id, c.nombre]));
  const nombreEmulador = new Map(estado.conocidos.map((c) => [c.id, c.nombre]));
  // The library may still hold a missing game from its last listing: its card is the missing one.
  const faltan = new Set((estado.desaparecidos ?? []).map((d) => d.id));
  const presentes = emulados.filter((j) => !faltan.has(j.id));
  const porConsola = contarPorConsola(presentes);
  for (const s of estado.juegos_sin_emulador ?? []) porConsola.set(s.consola, (porConsola.get(s.consola) ?? 0) + 1);
  for (const d of estado.desaparecidos ?? []) porConsola.set(d.consola, (porConsola.get(d.consola) ?? 0) + 1);
  const conJuegos = estado.consolas.filter((c) => c.juegos > 0);
  const visibles = filtro === null ? presentes : presentes.filter((j) => consolaDe(j.id) === filtro);
  const sinEmulador = (estado.juegos_sin_emulador ?? []).filter((s) => filtro === null || s.consola === filtro);
  const desaparecidos = (estado.desaparecidos ?? []).filter((d) => filtro === null || d.consola === filtro);
  const totalJuegos = presentes.length + (estado.juegos_sin_emulador ?? []).length + (estado.desaparecidos ?? []).length;
  const otros = descargables(estado);
  const consolasDe = (ids: string[]) => ids.map((c) => nombreConsola.get(c) ?? c).join(", ");

  return (
    <div className="pagina-emuvyr" style={{ ["--acento" as string]: ACENTO }}>
      {aviso && (
        <Dialogo titulo={traducir("Emuvyr está en pruebas")} color={AVISO_PRUEBAS} alCerrar={() => cambiar({ aviso: false })}>
          <p>
            {traducir(
              "Emuvyr es nuevo y todavía se está probando con cada emulador, así que puede fallar. Si ves algún error o algo que no va bien, avísame y lo arreglo. Y si se te ocurre una mejora o echas algo en falta, cuéntamelo.",
            )}
          </p>
          <div className="emu-botones">
            <BotonFantasma onClick={() => cambiar({ aviso: false, comentarios: "problema" })}>{traducir("Avisar de un fallo")}</BotonFantasma>
            <BotonFantasma onClick={() => cambiar({ aviso: false, comentarios: "sugerencia" })}>{traducir("Proponer una mejora")}</BotonFantasma>
            <BotonNeon color={AVISO_PRUEBAS} onClick={() => cambiar({ aviso: false })}>
              {traducir("Entendido")}
            </BotonNeon>
          </div>
        </Dialogo>
      )}
      {comentarios && <DialogoSugerencias tipo={comentarios} alCerrar={() => cambiar({ comentarios: null })} />}

      <div className="emu-herramientas">
        <BotonNeon color={ACENTO} onClick={() => void hacer(() => invocar("emuvyr_anadir_carpeta", {}))}>
          {traducir("Añadir carpeta de juegos")}
        </BotonNeon>
        <BotonFantasma onClick={() => void hacer(() => invocar("emuvyr_anadir_emulador", {}))}>{traducir("Añadir un emulador a mano")}</BotonFantasma>
        <BotonFantasma disabled={buscando} onClick={() => void buscarOtraVez()} data-buscando={buscando || undefined}>
          {buscando ? (
            <>
              <span className="emu-girando" aria-hidden="true">
                ⟳
              </span>{" "}
              {traducir("Buscando…")}
            </>
          ) : (
            traducir("Buscar emuladores otra vez")
          )}
        </BotonFantasma>
        <span className="texto-tenue emu-nota">{traducir("Emuvyr usa los juegos que ya tienes: nunca descarga juegos ni BIOS.")}</span>
      </div>

      {estado.carpetas.length === 0 && (
        <section className="emu-tarjeta emu-bienvenida" data-tarjeta="bienvenida">
          <h3>{traducir("Tus juegos de consola, en tu biblioteca")}</h3>
          <p>
            {traducir(
              "Elige la carpeta donde tienes tus juegos de consola. Emuvyr los reconoce, los pone en tu biblioteca y los abre con el emulador que toca.",
            )}
          </p>
          <p className="texto-tenue">{traducir("Consejo: una subcarpeta por consola («PS2», «GameCube», «GBA»…) ayuda a reconocerlos.")}</p>
        </section>
      )}

      {estado.sin_emulador > 0 && (
        <p className="emu-aviso" style={{ color: AMARILLO }}>
          {traducirPlural(
            "{n, plural, one {# juego no tiene un emulador instalado para abrirlo: mira «Consolas».} many {# de juegos no tienen un emulador instalado para abrirlos: mira «Consolas».} other {# juegos no tienen un emulador instalado para abrirlos: mira «Consolas».}}",
            estado.sin_emulador,
          )}
        </p>
      )}

      {totalJuegos > 0 && (
        <section className="emu-tarjeta" data-tarjeta="juegos">
          <h3>{traducir("Tus juegos ({n})", { n: totalJuegos })}</h3>
          <div className="emu-chips">
            <Chip activo={filtro === null} color={ACENTO} onClick={() => cambiar({ filtro: null })}>
              {traducir("Todas")}
            </Chip>
            {[...porConsola.entries()].map(([c, n]) => (
              <Chip key={c} activo={filtro === c} color={ACENTO} data-consola={c} onClick={() => cambiar({ filtro: c })}>
                {`${nombreConsola.get(c) ?? c} · ${n}`}
              </Chip>
            ))}
          </div>
          <ul className="emu-juegos">
            {visibles.map((j) => {
              const r = resumenDe(comunidad ?? undefined, j.id);
              const v = r && r.mejor ? valoracion(r.media) : null;
              const emu = r?.mejor ? nombreEmulador.get(r.mejor) ?? r.mejor : null;
              return (
                <li key={j.id} className="emu-juego" data-juego={j.id}>
                  <button type="button" className="emu-portada" onClick={() => alAbrir(j.id)} aria-label={j.nombre}>
                    {j.portada ? <img src={urlImagen(j.portada, true)} alt="" loading="lazy" /> : <span>{iniciales(j.nombre)}</span>}
                  </button>
                  <button type="button" className="emu-juego-nombre" title={j.id_tienda} onClick={() => alAbrir(j.id)}>
                    {j.nombre}
                  </button>
                  <span className="texto-tenue emu-juego-linea">
                    {nombreConsola.get(consolaDe(j.id)) ?? consolaDe(j.id)}
                    {j.tamano ? ` · ${formatoTamano(j.tamano)}` : ""}
                    <RegionJuego juego={j} />
                  </span>
                  <div className="emu-juego-acciones">
                    {r && v && emu ? (
                      <button
                        type="button"
                        className="emu-comunidad-boton"
                        style={{ color: v.color }}
                        title={traducir("Va mejor con {emu}: {va} ({n} opiniones)", { emu, va: traducir(v.texto), n: r.n })}
                        onClick={() => cambiar({ dialogo: j.id })}
                      >
                        {`${emu} · ${r.n}`}
                      </button>
                    ) : (
                      <button
                        type="button"
                        className="emu-comunidad-boton emu-opiniones"
                        title={traducir("Qué emulador y ajustes van mejor, según la gente")}
                        onClick={() => cambiar({ dialogo: j.id })}
                      >
                        <span aria-hidden="true">☆</span>
                        <span className="emu-al-pasar">{traducir("Opiniones")}</span>
                      </button>
                    )}
                    <BotonEstados id={j.id} nombre={j.nombre} />
                    <BotonNeon color={ACENTO} onClick={() => alJugar(j.id)}>
                      {traducir("Jugar")}
                    </BotonNeon>
                  </div>
                </li>
              );
            })}
            {sinEmulador.map((s) => {
              const nombre = nombreDeArchivo(s.ruta);
              return (
                <li key={s.ruta} className="emu-juego emu-sin-emulador" data-sin-emulador={s.ruta}>
                  <span className="emu-portada" aria-hidden="true">
                    <span>{iniciales(nombre)}</span>
                  </span>
                  <span className="emu-juego-nombre" title={s.ruta}>
                    {nombre}
                  </span>
                  <span className="texto-tenue emu-juego-linea">{nombreConsola.get(s.consola) ?? s.consola}</span>
                  <div className="emu-juego-acciones">
                    <span style={{ color: AMARILLO }}>{traducir("Sin emulador instalado")}</span>
                  </div>
                </li>
              );
            })}
            {desaparecidos.map((d) => (
              <li key={d.id} className="emu-juego emu-desaparecido" data-desaparecido={d.id}>
                <span className="emu-portada" aria-hidden="true">
                  <span>{iniciales(d.nombre)}</span>
                </span>
                <span className="emu-juego-nombre" title={d.ruta}>
                  {d.nombre}
                </span>
                <span className="texto-tenue emu-juego-linea">
                  {nombreConsola.get(d.consola) ?? d.consola}
                  {" · "}
                  <span className="emu-falta" style={{ color: ROJO }}>
                    {traducir("Archivo no encontrado")}
                  </span>
                </span>
                <div className="emu-juego-acciones">
                  <BotonFantasma data-accion="quitar" onClick={() => cambiar({ quitar: d })}>
                    {traducir("Quitar de la lista")}
                  </BotonFantasma>
                  <BotonNeon color={ACENTO} data-accion="localizar" onClick={() => void hacer(() => invocar("emuvyr_localizar_juego", { id: d.id }))}>
                    {traducir("Buscar el archivo")}
                  </BotonNeon>
                </div>
              </li>
            ))}
          </ul>
        </section>
      )}

      {conJuegos.length > 0 && (
        <section className="emu-tarjeta" data-tarjeta="consolas">
          <h3>{traducir("Consolas")}</h3>
          <ul className="emu-filas">
            {conJuegos.map((c) => (
              <FilaConsola key={c.id} consola={c} estado={estado} nombreEmulador={nombreEmulador} hacer={hacer} web={web} />
            ))}
          </ul>
        </section>
      )}

      <section className="emu-tarjeta" data-tarjeta="instalados">
        <h3>{traducir("Emuladores instalados")}</h3>
        {estado.instalados.length === 0 ? (
          <p className="texto-tenue">{traducir("No se ha encontrado ningún emulador. Descarga uno abajo o añádelo a mano.")}</p>
        ) : (
          <ul className="emu-filas">
            {estado.instalados.map((e) => (
              <li key={e.exe} className="emu-fila" data-instalado={e.id}>
                <span className="emu-fila-nombre">{e.nombre}</span>
                <span className="texto-tenue">{e.version ?? "—"}</span>
                <span className="emu-consolas" title={e.exe}>
                  {e.consolas.length > 0
                    ? consolasDe(e.consolas)
                    : e.id === "retroarch"
                      ? traducir("Sin consolas (en RetroArch, instala sus núcleos)")
                      : traducir("Sus juegos aún no se pueden abrir desde Emuvyr")}
                </span>
                {e.a_mano && (
                  <button
                    type="button"
                    className="emu-quitar"
                    title={traducir("Quitar de Emuvyr (no lo desinstala)")}
                    aria-label={traducir("Quitar de Emuvyr (no lo desinstala)")}
                    onClick={() => void hacer(() => invocar("emuvyr_quitar_emulador", { exe: e.exe }))}
                  >
                    ✕
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
        {otros.length > 0 && (
          <>
            <h4>{traducir("Otros emuladores (se descargan de su web oficial)")}</h4>
            <div className="emu-descargas">
              {otros.map((k) => (
                <BotonFantasma key={k.id} data-descarga={k.id} title={consolasDe(k.consolas)} onClick={() => web(k.id)}>
                  {k.nombre}
                </BotonFantasma>
              ))}
            </div>
          </>
        )}
      </section>

      {estado.instalados.length > 0 && <TarjetaMando alAvisar={alAvisar} />}

      {quitar !== null && (
        <Dialogo titulo={traducir("¿Quitar «{nombre}» de la lista?", { nombre: quitar.nombre })} color={ROJO} alCerrar={() => cambiar({ quitar: null })}>
          <p>
            {traducir(
              "Solo se quita de la lista: sus horas de juego, sus partidas guardadas y sus estados no se borran, ni ningún archivo tuyo. Si el archivo vuelve a aparecer, será el mismo juego de antes.",
            )}
          </p>
          <div className="emu-botones">
            <BotonFantasma onClick={() => cambiar({ quitar: null })}>{traducir("Cancelar")}</BotonFantasma>
            <BotonNeon
              color={ROJO}
              data-accion="quitar-si"
              onClick={() => {
                const id = quitar.id;
                cambiar({ quitar: null });
                void hacer(() => invocar("emuvyr_quitar_juego", { id }));
              }}
            >
              {traducir("Quitar")}
            </BotonNeon>
          </div>
        </Dialogo>
      )}

      {dialogo !== null && (
        <DialogoComunidad
          id={dialogo}
          nombre={emulados.find((j) => j.id === dialogo)?.nombre ?? ""}
          nombres={nombreEmulador}
          alCerrar={() => {
            cambiar({ dialogo: null });
            leerComunidad();
          }}
        />
      )}

      {estado.carpetas.length > 0 && (
        <section className="emu-tarjeta" data-tarjeta="carpetas">
          <h3>{traducir("Carpetas de juegos")}</h3>
          <ul className="emu-filas">
            {estado.carpetas.map((c) => (
              <li key={c} className="emu-fila" data-carpeta={c}>
                <span className="emu-ruta" title={c}>
                  {c}
                </span>
                {estado.perdidas?.includes(c) && (
                  <span className="emu-nota emu-perdida" style={{ color: AMARILLO }}>
                    {traducir("No la encuentro: si la has movido o le has cambiado el nombre, añádela otra vez y tus juegos seguirán siendo los mismos")}
                  </span>
                )}
                <button
                  type="button"
                  className="emu-quitar"
                  title={traducir("Quitar la carpeta (no borra nada)")}
                  aria-label={traducir("Quitar la carpeta (no borra nada)")}
                  onClick={() => void hacer(() => invocar("emuvyr_quitar_carpeta", { ruta: c }))}
                >
                  ✕
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

function FilaConsola({
  consola: c,
  estado,
  nombreEmulador,
  hacer,
  web,
}: {
  consola: Consola;
  estado: EstadoEmuvyr;
  nombreEmulador: Map<string, string>;
  hacer: (llamada: () => Promise<unknown>) => Promise<void>;
  web: (id: string) => void;
}) {
  const fila = filaConsola(c, estado);
  return (
    <li className="emu-fila" data-consola={c.id}>
      <span className="emu-fila-nombre">{c.nombre}</span>
      <span className="texto-tenue">{traducirPlural("{n, plural, one {# juego} many {# de juegos} other {# juegos}}", c.juegos)}</span>
      {fila.tipo === "eleccion" ? (
        <span className="emu-eleccion">
          <label>
            {traducir("Se abre con")}{" "}
            <select
              data-elegir="emulador"
              value={c.emulador ?? ""}
              onChange={(e) => void hacer(() => invocar("emuvyr_elegir", { consola: c.id, emulador: e.target.value }))}
            >
              {c.emulador === null && <option value="" />}
              {fila.posibles.map((p) => (
                <option key={p} value={p}>
                  {nombreEmulador.get(p) ?? p}
                </option>
              ))}
            </select>
          </label>
          {fila.nucleos && (
            <select
              data-elegir="nucleo"
              title={traducir("Núcleo de RetroArch")}
              value={c.nucleo ?? ""}
              onChange={(e) => void hacer(() => invocar("emuvyr_elegir_nucleo", { consola: c.id, nucleo: e.target.value }))}
            >
              {c.nucleo === null && <option value="" />}
              {fila.nucleos.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          )}
        </span>
      ) : (
        <span className="emu-eleccion">
          <span style={{ color: AMARILLO }}>
            {fila.tipo === "nucleo"
              ? traducir("Instala en RetroArch el núcleo {nucleo}", { nucleo: fila.nucleo })
              : traducir("Sin emulador instalado")}
          </span>
          {fila.tipo === "sin_emulador" && fila.descarga && (
            <BotonFantasma data-descarga={fila.descarga.id} onClick={() => web(fila.descarga!.id)}>
              {traducir("Descargar {nombre}", { nombre: fila.descarga.nombre })}
            </BotonFantasma>
          )}
        </span>
      )}
    </li>
  );
}
