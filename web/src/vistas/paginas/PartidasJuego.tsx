// One game's saves, opened from the save page: where it saves (and which of those places go into
// its copies), its save slots and its copies. Deleting a copy or a slot asks first: both throw
// away a saved game.
import { useState } from "react";
import { ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Dialogo } from "../../componentes/Dialogo";
import { Interruptor } from "../../componentes/Controles";
import { Girador } from "../../componentes/Girador";
import { localeFormato, traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { formatoTamano } from "../../util";
import { huecoLibre, usarPartidasJuego, type Copia, type Hueco, type Ubicacion } from "./usarPartidasJuego";
import "./PartidasJuego.css";

function fecha(segundos: number): string {
  return new Date(segundos * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" });
}

function etiquetaUbicacion(tipo: string): string {
  switch (tipo) {
    case "config":
      return traducir("Configuración");
    case "probable":
      return traducir("Encontrada por su nombre");
    case "manual":
      return traducir("Añadida a mano");
    case "aprendida":
      return traducir("Aprendida en este PC");
    case "registro":
      return traducir("Registro de Windows");
    default:
      return traducir("Partidas");
  }
}

type Confirmar = { tipo: "copia"; copia: Copia } | { tipo: "hueco"; hueco: Hueco };

export function PartidasJuego({
  id,
  nombre,
  alCerrar,
  alAvisar,
}: {
  id: string;
  nombre: string;
  alCerrar: () => void;
  alAvisar: (texto: string, color: string) => void;
}) {
  const { copias, ubicaciones, huecos, remota, auto, cargar, vivo } = usarPartidasJuego(id, alAvisar);
  const [restaurar, setRestaurar] = useState<Copia | null>(null);
  const [restaurarNube, setRestaurarNube] = useState(false);
  const [confirmar, setConfirmar] = useState<Confirmar | null>(null);
  const [renombrando, setRenombrando] = useState<{ n: number; nombre: string } | null>(null);
  const [ocupado, setOcupado] = useState(false);

  async function accion(fn: () => Promise<unknown>, exito?: string) {
    setOcupado(true);
    try {
      await fn();
      if (exito) alAvisar(exito, VERDE);
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    } finally {
      if (vivo.current) {
        setOcupado(false);
        cargar();
      }
    }
  }

  // Opening a folder changes nothing the panel shows, so it neither blocks the panel nor reloads it.
  const avisarFallo = (e: unknown) => alAvisar(textoDeError(e), ROJO);
  const abrirRuta = (ruta: string) => void invocar("savevyr_abrir_ruta", { id, ruta }).catch(avisarFallo);
  const mostrarCopia = (archivo: string) => void invocar("savevyr_mostrar_copia", { id, archivo }).catch(avisarFallo);

  const fijar = (c: Copia) => void accion(() => invocar("savevyr_fijar", { id, archivo: c.archivo, fijar: !c.fijada }));
  const cambiarHueco = (n: number) => void accion(() => invocar("huecos_cambiar", { id, n, modo: "cargar" }));
  const copiarUbicacion = (u: Ubicacion, copiar: boolean) =>
    void accion(() => invocar("savevyr_carpeta_copiar", { id, ruta: u.ruta, copiar }));
  const quitarCarpeta = (u: Ubicacion) => void accion(() => invocar("savevyr_quitar_carpeta", { id, ruta: u.ruta }));
  const anadirCarpeta = () => void accion(() => invocar("savevyr_anadir_carpeta", { id }));
  const noEsDelJuego = (u: Ubicacion) => void accion(() => invocar("savevyr_no_es_del_juego", { id, ruta: u.ruta }));
  const cambiarAuto = (activo: boolean) => void accion(() => invocar("savevyr_extra", { cambio: { id, auto: activo } }));

  function nuevoHueco(modo: "vacio" | "copia") {
    const n = huecos ? huecoLibre(huecos) : null;
    if (n !== null) void accion(() => invocar("huecos_cambiar", { id, n, modo }));
  }

  function guardarNombre() {
    const r = renombrando;
    setRenombrando(null);
    if (r) void accion(() => invocar("huecos_renombrar", { id, n: r.n, nombre: r.nombre }));
  }

  function confirmarRestaurar() {
    const c = restaurar;
    setRestaurar(null);
    if (c) void accion(() => invocar("savevyr_restaurar", { id, archivo: c.archivo }), traducir("Partida de {nombre} restaurada", { nombre }));
  }

  function confirmarRestaurarNube() {
    setRestaurarNube(false);
    void accion(() => invocar("nube_restaurar", { id }), traducir("Partida de {nombre} restaurada", { nombre }));
  }

  function confirmarBorrar() {
    const c = confirmar;
    setConfirmar(null);
    if (c?.tipo === "copia") void accion(() => invocar("savevyr_borrar", { id, archivo: c.copia.archivo }));
    else if (c?.tipo === "hueco") void accion(() => invocar("huecos_borrar", { id, n: c.hueco.n }));
  }

  const libre = huecos ? huecoLibre(huecos) : null;
  const puedeCrear = huecos !== null && libre !== null && huecos.aviso === null && !ocupado;

  return (
    <Dialogo ancho="ancho" color={VERDE} titulo={nombre} subtitulo={traducir("Partidas guardadas")} alCerrar={ocupado ? undefined : alCerrar}>
      <div className="partidas-juego" data-juego={id}>
        {remota && (
          <section className="partidas-nube" data-remota={remota.archivo}>
            <h3>{traducir("En la nube")}</h3>
            <p className="texto-tenue" data-nube="detalle">
              {traducir("Copia del {fecha}, hecha en {equipo} · {tamano}", {
                fecha: fecha(remota.fecha),
                equipo: remota.equipo_nombre,
                tamano: formatoTamano(remota.tamano),
              })}
            </p>
            <BotonNeon color={VERDE} data-accion="restaurar-nube" disabled={ocupado} onClick={() => setRestaurarNube(true)}>
              {traducir("Restaurar de la nube")}
            </BotonNeon>
          </section>
        )}
        {auto !== null && (
          <label className="partidas-auto" data-campo="auto">
            <Interruptor activo={auto} color={VERDE} deshabilitado={ocupado} alCambiar={cambiarAuto} />
            {traducir("Copias automáticas de este juego (al cerrarlo y durante la partida)")}
          </label>
        )}
        <section className="partidas-ubicaciones">
          <h3>{traducir("Dónde guarda")}</h3>
          {ubicaciones === null ? (
            <Girador />
          ) : ubicaciones.length === 0 ? (
            <p className="texto-tenue">{traducir("No se sabe todavía dónde guarda este juego.")}</p>
          ) : (
            <ul>
              {ubicaciones.map((u) => (
                <li key={u.ruta} data-ubicacion={u.ruta} className={u.copiar ? undefined : "partidas-excluida"}>
                  <span className="partidas-ruta" title={u.ruta}>
                    {u.ruta}
                    <small className="texto-tenue">
                      {etiquetaUbicacion(u.tipo)}
                      {u.compartida && ` · ${traducir("La usan también otros juegos")}`}
                      {` · ${formatoTamano(u.tamano)}`}
                    </small>
                  </span>
                  <Interruptor
                    activo={u.copiar}
                    color={VERDE}
                    titulo={traducir("Incluir en las copias")}
                    deshabilitado={ocupado}
                    alCambiar={(v) => copiarUbicacion(u, v)}
                  />
                  <BotonFantasma data-accion="abrir-ruta" onClick={() => abrirRuta(u.ruta)}>
                    {traducir("Abrir")}
                  </BotonFantasma>
                  {u.tipo === "aprendida" && (
                    <BotonFantasma data-accion="no-es-del-juego" disabled={ocupado} onClick={() => noEsDelJuego(u)}>
                      {traducir("No es de este juego")}
                    </BotonFantasma>
                  )}
                  {u.tipo === "manual" && (
                    <BotonFantasma data-accion="quitar-carpeta" disabled={ocupado} onClick={() => quitarCarpeta(u)}>
                      {traducir("Quitar")}
                    </BotonFantasma>
                  )}
                </li>
              ))}
            </ul>
          )}
          <div className="partidas-acciones">
            <BotonFantasma data-accion="anadir-carpeta" disabled={ocupado} onClick={anadirCarpeta}>
              {traducir("Añadir carpeta…")}
            </BotonFantasma>
          </div>
        </section>
        {huecos && (
          <section className="partidas-huecos">
            <h3>{traducir("Huecos")}</h3>
            {huecos.aviso && <p className="texto-tenue">{huecos.aviso}</p>}
            <ul>
              {huecos.lista.map((h) => (
                <li key={h.n} data-hueco={h.n}>
                  {renombrando?.n === h.n ? (
                    <form
                      className="partidas-renombrar"
                      onSubmit={(e) => {
                        e.preventDefault();
                        guardarNombre();
                      }}
                    >
                      <input
                        autoFocus
                        maxLength={40}
                        aria-label={traducir("Nombre del hueco")}
                        value={renombrando.nombre}
                        onChange={(e) => setRenombrando({ n: h.n, nombre: e.target.value })}
                      />
                      <BotonNeon color={VERDE} type="submit" data-accion="guardar-nombre">
                        {traducir("Guardar")}
                      </BotonNeon>
                      <BotonFantasma type="button" onClick={() => setRenombrando(null)}>
                        {traducir("Cancelar")}
                      </BotonFantasma>
                    </form>
                  ) : (
                    <span>{h.nombre}</span>
                  )}
                  <span className="texto-tenue">{formatoTamano(h.tamano)}</span>
                  {renombrando?.n !== h.n && (
                    <BotonFantasma
                      data-accion="renombrar-hueco"
                      disabled={ocupado}
                      onClick={() => setRenombrando({ n: h.n, nombre: h.nombre })}
                    >
                      {traducir("Renombrar")}
                    </BotonFantasma>
                  )}
                  {h.n === huecos.activo ? (
                    <span className="chip chip-activo">{traducir("Puesto")}</span>
                  ) : (
                    <>
                      <BotonFantasma disabled={ocupado || huecos.aviso !== null} onClick={() => cambiarHueco(h.n)}>
                        {traducir("Cambiar a este hueco")}
                      </BotonFantasma>
                      <BotonFantasma
                        data-accion="borrar-hueco"
                        className="boton-peligro"
                        disabled={ocupado}
                        onClick={() => setConfirmar({ tipo: "hueco", hueco: h })}
                      >
                        {traducir("Borrar")}
                      </BotonFantasma>
                    </>
                  )}
                </li>
              ))}
            </ul>
            <div className="partidas-acciones">
              <BotonFantasma data-accion="hueco-vacio" disabled={!puedeCrear} onClick={() => nuevoHueco("vacio")}>
                {traducir("Hueco nuevo vacío")}
              </BotonFantasma>
              <BotonFantasma data-accion="hueco-copia" disabled={!puedeCrear} onClick={() => nuevoHueco("copia")}>
                {traducir("Hueco nuevo con esta partida")}
              </BotonFantasma>
            </div>
          </section>
        )}
        <section className="partidas-copias">
          <h3>{traducir("Copias")}</h3>
          {copias === null ? (
            <Girador />
          ) : copias.length === 0 ? (
            <p className="texto-tenue">{traducir("Todavía no hay copias de este juego.")}</p>
          ) : (
            <ul>
              {copias.map((c) => (
                <li key={c.archivo} data-copia={c.archivo} className={c.danada ? "partidas-copia-danada" : undefined}>
                  <span>{fecha(c.fecha)}</span>
                  <span className="texto-tenue">{formatoTamano(c.tamano)}</span>
                  <BotonFantasma data-accion="mostrar" onClick={() => mostrarCopia(c.archivo)}>
                    {traducir("Mostrar en la carpeta")}
                  </BotonFantasma>
                  <BotonFantasma data-accion="fijar" aria-pressed={c.fijada} disabled={ocupado} onClick={() => fijar(c)}>
                    {c.fijada ? traducir("Soltar") : traducir("Fijar")}
                  </BotonFantasma>
                  <BotonFantasma
                    data-accion="borrar"
                    className="boton-peligro"
                    disabled={ocupado}
                    onClick={() => setConfirmar({ tipo: "copia", copia: c })}
                  >
                    {traducir("Borrar")}
                  </BotonFantasma>
                  <BotonNeon color={VERDE} data-accion="restaurar" disabled={ocupado || c.danada} onClick={() => setRestaurar(c)}>
                    {traducir("Restaurar")}
                  </BotonNeon>
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>
      {restaurar && (
        <Dialogo
          ancho="estrecho"
          color={VERDE}
          titulo={traducir("¿Restaurar esta copia?")}
          subtitulo={fecha(restaurar.fecha)}
          alCerrar={() => setRestaurar(null)}
          pie={
            <>
              <BotonFantasma onClick={() => setRestaurar(null)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon color={VERDE} data-accion="confirmar-restaurar" onClick={confirmarRestaurar}>
                {traducir("Restaurar")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Lo que tienes ahora se guarda antes como «Antes de restaurar», por si acaso.")}</p>
        </Dialogo>
      )}
      {restaurarNube && remota && (
        <Dialogo
          ancho="estrecho"
          color={VERDE}
          titulo={traducir("¿Restaurar la copia de la nube?")}
          subtitulo={fecha(remota.fecha)}
          alCerrar={() => setRestaurarNube(false)}
          pie={
            <>
              <BotonFantasma onClick={() => setRestaurarNube(false)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon color={VERDE} data-accion="confirmar-restaurar-nube" onClick={confirmarRestaurarNube}>
                {traducir("Restaurar")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Lo que tienes ahora se guarda antes como «Antes de restaurar», por si acaso.")}</p>
        </Dialogo>
      )}
      {confirmar && (
        <Dialogo
          ancho="estrecho"
          color={ROJO}
          titulo={confirmar.tipo === "copia" ? traducir("¿Borrar esta copia?") : traducir("¿Borrar el hueco «{nombre}»?", { nombre: confirmar.hueco.nombre })}
          subtitulo={confirmar.tipo === "copia" ? fecha(confirmar.copia.fecha) : undefined}
          alCerrar={() => setConfirmar(null)}
          pie={
            <>
              <BotonFantasma onClick={() => setConfirmar(null)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon color={ROJO} data-accion="confirmar-borrar" onClick={confirmarBorrar}>
                {traducir("Borrar")}
              </BotonNeon>
            </>
          }
        >
          <p>
            {confirmar.tipo === "copia"
              ? traducir("La copia se borra del disco y no se puede recuperar.")
              : traducir("Su partida se aparta a la carpeta «Anteriores» de sus copias y se borra pasado un mes.")}
          </p>
        </Dialogo>
      )}
    </Dialogo>
  );
}
